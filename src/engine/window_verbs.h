// The engine's verbs for the window around the panel, beside the picture
// status and the view verbs: the buffers the pictures are composed into, when
// the next picture is due, the pointer over the video for the loudspeaker
// icons, playing from a time on the day's timeline, and the engine's clock.
#pragma once

#include <cstdint>

#include "engine/picture_status.h"
// Exposed as value types: the video frame buffer's size (kVideoFrameWidth,
// kVideoFrameHeight, kVideoFrameStride) and the panel's layout, page and
// playback control codes (kLayoutFirstSplit ... kLayoutSplit16, kPageLive ...).
#include "media/video_frame.h"
#include "skin/panel_codes.h"
// Exposed as an interface: what the engine asks of the window it runs in
// (the pixel buffers, the window's steps inside the tick), which a window
// implements.
#include "media/window.h"

namespace vistrel {

struct Engine;

// The buffer the next pictures are composed into (the 24-bit frame; null:
// none composed).
void Set_Video_Pixels(Engine& e, uint8_t* rgb);
// The frame the pictures are centred in back to the whole buffer (the view
// was cleared).
void Reset_Video_Frame(Engine& e);
// How long until the picture just composed is due on screen (0: now).
int64_t Shown_Picture_Due_In_Ms(Engine& e);
// How far ahead of its due time the tick may decode a picture: a window that
// shows each picture when it is due takes one tick.
void Set_Present_Ahead_Ms(Engine& e, uint32_t ms);

// The live page's camera or split key by its layout code (Picture_Status.layout:
// a camera 0 to 15 below the camera count, or kLayoutFirstSplit to
// kLayoutSplit16), as the window's shortcuts, its double click and the wall's
// menu choose them: the panel lights the key and the recorder is asked for it.
// False, nothing sent, off the live page, before the recorder is known or for
// a camera it does not have.
bool Show_Live_Layout(Engine& e, int32_t layout);

// The loudspeaker icon as Picture_Status carries it (`loudspeaker`,
// `loudspeaker_switchable`).
enum class Speaker_Icon : int32_t { None = 0, On = 1, Off = 2 };
// The icon to show: the one under the pointer while it moved lately
// (`hovered`), else, dimmed, the one of a sound that can be switched.
struct Speaker_Shown {
    Speaker_Icon icon = Speaker_Icon::None;
    bool hovered = false;
};
Speaker_Shown Speaker_Of(const Picture_Status& status);
// The pointer moved over the video, or over the icon itself.
void Speaker_Pointer_Moved(Engine& e, bool over_icon);

// Plays from `stamp` on the playback page, as the calendar's OK does (a click
// on the day's timeline); false, nothing sent, off the playback page.
bool Play_From(Engine& e, uint32_t stamp);

// The engine's wall clock in milliseconds (the time source tests drive).
uint64_t Wall_Ms(Engine& e);

}  // namespace vistrel
