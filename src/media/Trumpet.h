// The loudspeaker icon over the video: shown after pointer movement while
// sound is possible (one camera, 1 or 2, live or playback, audio arriving),
// hidden 2 s after the pointer stops; a click switches the sound on and off.
// Main thread only.
#pragma once

#include <cstdint>

namespace vistrel {

struct Media_State;

constexpr uint32_t kTrumpetHideAfter = 200000;  // 2 s in slot-1 clock units (1/100 ms)
constexpr int32_t kTrumpetNone = 0;
constexpr int32_t kTrumpetOn = 1;   // the icon for sound on
constexpr int32_t kTrumpetOff = 2;  // the icon for sound off

// When the channel count arrives: present, shown, on and on_last 0; no icon.
void Trumpet_Init(Media_State& e);
// The icon state for these values and the current view.
void Trumpet_Status_Change(Media_State& e, int32_t shown, int32_t present, int32_t on,
                           int32_t on_last);
// The icon the view would have with the pointer over it: 1 or 2 while sound
// can be switched (audio arriving for camera 1 or 2 alone, live or
// playback), 0 otherwise. The window keeps it in sight, dimmed, between
// pointer movements.
int32_t Trumpet_Switchable(const Media_State& e);
// A click on an icon: the sound toggles.
void Trumpet_Status_Switch(Media_State& e);
// Each tick: the icon hides 2 s after the last pointer movement.
void Trumpet_Service(Media_State& e);
// The pointer moved over the video (`over_icon`: over one of the icons);
// over the video it counts only while audio is present.
void Trumpet_Pointer_Moved(Media_State& e, bool over_icon);

}  // namespace vistrel
