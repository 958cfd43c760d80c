#include "services/services_state.h"

namespace vistrel {

void Services_Connected(Services_State& e, ILAN_PIVOT_STRUCT_H& connection, int32_t channels,
                        int32_t logo, int32_t video_std) {
    const Services_Hooks& h = e.services_hooks;
    if (h.connected != nullptr) h.connected(h.context, connection, channels, logo, video_std);
}

void Services_View_Changed(Services_State& e, int32_t split_mode, int32_t split_first,
                           int32_t channel) {
    const Services_Hooks& h = e.services_hooks;
    if (h.view_changed != nullptr) h.view_changed(h.context, split_mode, split_first, channel);
}

void Services_Times_Shown(Services_State& e, const Panel_Times_Notice& notice) {
    if (Panel_Times_Kept* kept = e.panel_times_kept) {
        Panel_Times_Notice& k = kept->notice;
        if (notice.play_start) k.play_start = notice.play_start;
        if (notice.backup_start) k.backup_start = notice.backup_start;
        if (notice.backup_end) k.backup_end = notice.backup_end;
        k.force = notice.force;
        kept->any = true;
        return;
    }
    const Services_Hooks& h = e.services_hooks;
    if (h.times_shown != nullptr) h.times_shown(h.context, notice);
}

uint32_t Services_Shown_Backup_End(Services_State& e) {
    const Services_Hooks& h = e.services_hooks;
    return h.shown_backup_end == nullptr ? 0 : h.shown_backup_end(h.context);
}

void Services_Player_Free(Services_State& e, PLAY_PIVOT_STRUCT_H& player, uint32_t channel) {
    const Services_Hooks& h = e.services_hooks;
    if (h.player_free != nullptr) h.player_free(h.context, player, channel);
}

void Services_Command_Received(Services_State& e, ILAN_PIVOT_STRUCT_H& connection,
                               uint32_t sequence) {
    const Services_Hooks& h = e.services_hooks;
    if (h.command_received != nullptr) h.command_received(h.context, connection, sequence);
}

void Services_Video_Cache_Clear(Services_State& e, ILAN_PIVOT_STRUCT_H& connection) {
    const Services_Hooks& h = e.services_hooks;
    if (h.video_cache_clear != nullptr) h.video_cache_clear(h.context, connection);
}

void Services_Backup_State_Change(Services_State& e, PLAY_PIVOT_STRUCT_H* player, int32_t state) {
    const Services_Hooks& h = e.services_hooks;
    if (h.backup_state_change != nullptr) h.backup_state_change(h.context, player, state);
}

void Services_Backup_Prepare(Services_State& e, const char* path) {
    const Services_Hooks& h = e.services_hooks;
    if (h.backup_prepare != nullptr) h.backup_prepare(h.context, path);
}

void Services_Bar_Flags(Services_State& e, uint32_t kind, const int32_t* flags, int32_t count) {
    const Services_Hooks& h = e.services_hooks;
    if (h.bar_flags != nullptr) h.bar_flags(h.context, kind, flags, count);
}

void Services_Audio_Key_Reset(Services_State& e) {
    const Services_Hooks& h = e.services_hooks;
    if (h.audio_key_reset != nullptr) h.audio_key_reset(h.context);
}

void Services_Close_Display_Avout(Services_State& e, int32_t value) {
    const Services_Hooks& h = e.services_hooks;
    if (h.close_display_avout != nullptr) h.close_display_avout(h.context, value);
}

void Services_Trumpet_Status_Change(Services_State& e, int32_t shown, int32_t present, int32_t on,
                                    int32_t on_last) {
    const Services_Hooks& h = e.services_hooks;
    if (h.trumpet_status_change != nullptr) {
        h.trumpet_status_change(h.context, shown, present, on, on_last);
    }
}

}  // namespace vistrel
