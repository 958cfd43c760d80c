/*
 * Keeps the loudspeaker's on/off switch and decides which icon shows over the video. A pointer
 * movement or a switch marks the icon shown and stamps the time; Trumpet_Service, run repeatedly,
 * hides it once that stamp is too old. Icon_State turns these fields and the view on screen into
 * the icon code, which is stored in the audio state for others to read.
 */
#include "media/Trumpet.h"

#include "media/audio_service.h"
#include "media/media_state.h"
#include "media/play_service.h"
#include "services/icmd_command_service.h"

namespace vistrel {

namespace {

uint32_t Slot1_Clock(Media_State& e) {
    // Slot 1 in 1/100 ms: the icon's timing needs no finer grain than that.
    return Show_Clock_Time(Stop_C_Time(e.clocks, e.time, 1));
}

void Recompute(Media_State& e) {
    AUDIO_PIVOT_STRUCT_H& a = e.audio_pivot;
    Trumpet_Status_Change(e, a.icon_shown, a.present, a.on, a.on_last);
}

}  // namespace

void Trumpet_Init(Media_State& e) {
    AUDIO_PIVOT_STRUCT_H& a = e.audio_pivot;
    // move_time needs no reset: it is read only while icon_shown is set, and the code here that
    // sets icon_shown stamps it too.
    a.present = 0;
    a.icon_shown = 0;
    a.icon_shown_last = 0;
    a.on = 0;
    a.on_last = 0;
    a.image_visible_state = kTrumpetNone;
}

namespace {

int32_t Icon_State(const Media_State& e, int32_t shown, int32_t present, int32_t on) {
    int32_t state = kTrumpetNone;
    const ICMD_PIVOT_STRUCT_H* icmd = e.ilan_pivot[0].icmd_pivot;
    if (shown != 0 && present != 0 && icmd != nullptr) {
        int32_t channel = -1;
        // A split live page leaves channel at -1, so it has no icon.
        if (icmd->use_mode == kUseModeLive && icmd->live_block.split_mode == 0) {
            channel = static_cast<int32_t>(icmd->live_block.channel);
        } else if (icmd->use_mode == kUseModePlayback) {
            channel = static_cast<int32_t>(icmd->playback_block.channel);
        }
        // Channels count from 0, so only the first two cameras get an icon.
        if (channel == 0 || channel == 1) state = on == 1 ? kTrumpetOn : kTrumpetOff;
    }
    return state;
}

}  // namespace

void Trumpet_Status_Change(Media_State& e, int32_t shown, int32_t present, int32_t on,
                           int32_t /*on_last*/) {
    e.audio_pivot.image_visible_state = Icon_State(e, shown, present, on);
}

int32_t Trumpet_Switchable(const Media_State& e) {
    const AUDIO_PIVOT_STRUCT_H& a = e.audio_pivot;
    // Passing 1 for shown gives the icon's state even after the icon has timed out.
    return Icon_State(e, 1, a.present, a.on);
}

void Trumpet_Status_Switch(Media_State& e) {
    AUDIO_PIVOT_STRUCT_H& a = e.audio_pivot;
    a.on = a.on == 0 ? 1 : 0;
    a.move_time = Slot1_Clock(e);
    // Set before Recompute, which would otherwise give no icon while it is hidden.
    a.icon_shown = 1;
    Recompute(e);
    a.on_last = a.on;
}

void Trumpet_Service(Media_State& e) {
    AUDIO_PIVOT_STRUCT_H& a = e.audio_pivot;
    // Both times are in 1/100 ms; an age exactly equal to the limit still shows the icon.
    if (a.icon_shown != 0 && Slot1_Clock(e) - a.move_time > kTrumpetHideAfter) a.icon_shown = 0;
    if (a.icon_shown != a.icon_shown_last) {
        a.icon_shown_last = a.icon_shown;
        Recompute(e);
    }
}

void Trumpet_Pointer_Moved(Media_State& e, bool over_icon) {
    AUDIO_PIVOT_STRUCT_H& a = e.audio_pivot;
    // Without sound present, a movement over the video neither shows the icon nor renews its time.
    if (!over_icon && a.present == 0) return;
    a.icon_shown = 1;
    a.move_time = Slot1_Clock(e);
    // A movement after the icon hid shows it again at the next tick; one that
    // keeps it shown follows a sound switch or a view change at once.
    if (a.icon_shown_last == 1) Recompute(e);
}

}  // namespace vistrel
