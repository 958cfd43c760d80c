/*
 * Passes service events up to the layers above through the function pointers in `services_hooks`,
 * synchronously on the caller's thread. An unset hook makes the call a no-op, or 0 where a value
 * is returned. Only the panel times can be held back instead of delivered.
 */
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
        // Tests presence, not value, so a given time of 0 still overwrites. Keeping play_start
        // 100, then backup_end 200, then play_start 150 leaves 150 and 200.
        if (notice.play_start) k.play_start = notice.play_start;
        if (notice.backup_start) k.backup_start = notice.backup_start;
        if (notice.backup_end) k.backup_end = notice.backup_end;
        // Set even when the notice gave no time.
        kept->any = true;
        return;
    }
    const Services_Hooks& h = e.services_hooks;
    if (h.times_shown != nullptr) h.times_shown(h.context, notice);
}

uint32_t Services_Shown_Backup_End(Services_State& e) {
    const Services_Hooks& h = e.services_hooks;
    // A caller can't tell this 0 from a hook that returned 0.
    return h.shown_backup_end == nullptr ? 0 : h.shown_backup_end(h.context);
}

void Services_Bar_Flags(Services_State& e, uint32_t kind, const int32_t* flags, int32_t count) {
    const Services_Hooks& h = e.services_hooks;
    if (h.bar_flags != nullptr) h.bar_flags(h.context, kind, flags, count);
}

void Services_Pipeline(Services_State& e, const Pipeline_Notice& notice) {
    const Services_Hooks& h = e.services_hooks;
    if (h.pipeline != nullptr) h.pipeline(h.context, notice);
}

}  // namespace vistrel
