#include "engine/engine.h"

#include "media/Trumpet.h"
#include "media/audio_service.h"
#include "media/play_links.h"
#include "media/play_pb_clock.h"
#include "movie/backup_download.h"
#include "skin/panel_notices.h"

namespace vistrel {

namespace {

// The cast is valid only because every table's context is set to the engine itself; a context of
// another type would be read as an engine.
Engine& Owner(void* context) {
    return *static_cast<Engine*>(context);
}

// The transport's events go to the session and video data services.
void Wire_Net_Hooks(Engine& e) {
    Net_Hooks& h = e.net_hooks;
    // The table keeps the engine's address, so the callbacks may run only while the engine exists
    // at that place.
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

// What the services ask of the media pipeline and the backup download, in
// the order the notice lists it.
void Take_Pipeline_Notice(Engine& e, const Pipeline_Notice& n) {
    if (n.audio_key_reset) Audio_Key_Reset(e);
    if (n.backup_path != nullptr) INet_BackUp_Prepare(e, n.backup_path);
    if (n.backup_state) INet_Backup_State_Change(e, n.player, *n.backup_state);
    if (n.close_display_avout) e.audio_pivot.close_display_avout = *n.close_display_avout;
    if (n.free_player_channel && n.player != nullptr) {
        PLAY_Packet_Free(e, *n.player, *n.free_player_channel);
    }
    if (n.clear_video_cache && n.connection != nullptr) Clear_Cache_Rcv(*n.connection);
    if (n.key_change_done) {
        Trumpet_Status_Change(e, 0, 0, 0, 0);
        // The key's change of mode and view is complete: the audio step may
        // go on with the new view.
        Audio_Publish_View(e);
    }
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
    h.times_shown = [](void* c, const Panel_Times_Notice& notice) {
        Panel_Take_Times(Owner(c), notice);
    };
    h.shown_backup_end = [](void* c) {
        return static_cast<uint32_t>(Owner(c).UI_Main_Doing.Mon_B_T_T);
    };
    h.bar_flags = [](void* c, uint32_t kind, const int32_t* flags, int32_t count) {
        Month_Bar_Flags(Owner(c), kind, flags, count);
    };
    h.pipeline = [](void* c, const Pipeline_Notice& n) { Take_Pipeline_Notice(Owner(c), n); };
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

// The backup download's notices go to the panel.
void Wire_Movie_Hooks(Engine& e) {
    Movie_Hooks& h = e.movie_hooks;
    h.context = &e;
    h.backup_panel = [](void* c, const Backup_Panel_Notice& notice) {
        Panel_Take_Backup(Owner(c), notice);
    };
}

}  // namespace

Engine::Engine(TimeSource& time_source, Window& window_in) : Skin_State(time_source, window_in) {
    Wire_Net_Hooks(*this);
    Wire_Services_Hooks(*this);
    Wire_Media_Hooks(*this);
    Wire_Movie_Hooks(*this);
}

}  // namespace vistrel
