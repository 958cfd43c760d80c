#include "engine/engine.h"

#include "media/Trumpet.h"
#include "media/audio_service.h"
#include "media/play_links.h"
#include "media/play_pb_clock.h"
#include "movie/backup_download.h"

namespace vistrel {

namespace {

Engine& Owner(void* context) {
    return *static_cast<Engine*>(context);
}

// The transport's events go to the session and video data services.
void Wire_Net_Hooks(Engine& e) {
    Net_Hooks& h = e.net_hooks;
    h.context = &e;
    h.logged_in = [](void* c, uint32_t session) {
        INET_Command(Owner(c), session, kInetFirstConnect);
    };
    h.about_to_poll = [](void* c, ILAN_PIVOT_STRUCT_H& record) {
        // The stream request takes the place of one info report.
        if (Play_Qvrt_Poll(Owner(c), record)) return;
        VIDO_Poll_Report(Owner(c), record);
    };
    h.stream_in = [](void* c, const uint8_t* bytes, uint32_t length) {
        play_stream_data_in(Owner(c), bytes, length);
    };
}

// The services' follow-ups go to the media pipeline and the panel.
void Wire_Services_Hooks(Engine& e) {
    Services_Hooks& h = e.services_hooks;
    h.context = &e;
    h.connected = [](void* c, ILAN_PIVOT_STRUCT_H& connection, int32_t channels, int32_t logo,
                     int32_t video_std) {
        Engine& owner = Owner(c);
        // Bodies of the new session are numbered afresh.
        connection.rcv_cache->last_delivered = 0;
        IE_UI_Conn_Init(owner, channels, logo, 0);
        Set_Mach_Channels(owner, channels, video_std);
    };
    h.view_changed = [](void* c, int32_t split_mode, int32_t split_first, int32_t channel) {
        IE_DOING_Set(Owner(c), split_mode, split_first, channel);
    };
    h.time_shown = [](void* c, int32_t force) { Refresh_YUV2(Owner(c), force); };
    h.panel_variable = [](void* c, const char* name) { return Get_Var_Address(Owner(c), name); };
    h.player_free = [](void* c, PLAY_PIVOT_STRUCT_H& player, uint32_t channel) {
        PLAY_Packet_Free(Owner(c), player, channel);
    };
    h.player_time = [](void*, PLAY_PIVOT_STRUCT_H& player) { return player.cur_time; };
    h.set_player_time = [](void*, PLAY_PIVOT_STRUCT_H& player, uint32_t stamp) {
        player.cur_time = stamp;
    };
    h.command_received = [](void*, ILAN_PIVOT_STRUCT_H& connection, uint32_t sequence) {
        if (connection.vido_pivot != nullptr) connection.vido_pivot->icmd_seq = sequence;
    };
    h.video_cache_clear = [](void*, ILAN_PIVOT_STRUCT_H& connection) {
        Clear_Cache_Rcv(connection);
    };
    h.audio_key_reset = [](void* c) { Audio_Key_Reset(Owner(c)); };
    h.close_display_avout = [](void* c, int32_t value) {
        Owner(c).audio_pivot.close_display_avout = value;
    };
    h.trumpet_status_change = [](void* c, int32_t shown, int32_t present, int32_t on,
                                 int32_t on_last) {
        Engine& owner = Owner(c);
        Trumpet_Status_Change(owner, shown, present, on, on_last);
        // The key's change of mode and view is complete: the audio step may
        // go on with the new view.
        Audio_Publish_View(owner);
    };
    h.bar_flags = [](void* c, uint32_t kind, const int32_t* flags, int32_t count) {
        Month_Bar_Flags(Owner(c), kind, flags, count);
    };
    h.backup_state_change = [](void* c, PLAY_PIVOT_STRUCT_H* player, int32_t state) {
        INet_Backup_State_Change(Owner(c), player, state);
    };
    h.backup_prepare = [](void* c, const char* path) { INet_BackUp_Prepare(Owner(c), path); };
}

// The playback clock reads the calendar's request values.
void Wire_Media_Hooks(Engine& e) {
    Media_Hooks& h = e.media_hooks;
    h.context = &e;
    h.calendar_request = [](void* c, uint32_t control) -> uint32_t {
        const UI_MAIN_DOING_STRUCT_H& d = Owner(c).UI_Main_Doing;
        if (control == kPbBarMonth) return static_cast<uint32_t>(d.Mon_PB_Month);
        if (control == kPbBarDay) return static_cast<uint32_t>(d.Mon_PB_Day);
        return 0;
    };
}

}  // namespace

Engine::Engine(TimeSource& time_source, Window& window_in) : Skin_State(time_source, window_in) {
    Wire_Net_Hooks(*this);
    Wire_Services_Hooks(*this);
    Wire_Media_Hooks(*this);
}

}  // namespace vistrel
