/*
 * Gives the window around the panel its access to the engine: most calls pass straight on to the
 * playback, panel and loudspeaker code or set one field of the engine. Speaker_Of alone decides
 * something, choosing the icon from a picture status without touching the engine.
 */
#include "engine/window_verbs.h"

#include "engine/engine.h"
#include "media/Trumpet.h"
#include "media/mobile_service.h"
#include "media/play_service.h"
#include "skin/IE_COM.h"
#include "skin/playback_jump.h"

namespace vistrel {

// Speaker_Of compares the status with the kTrumpet codes, so these checks stop the build if the
// two numberings drift apart.
static_assert(static_cast<int32_t>(Speaker_Icon::None) == kTrumpetNone);
static_assert(static_cast<int32_t>(Speaker_Icon::On) == kTrumpetOn);
static_assert(static_cast<int32_t>(Speaker_Icon::Off) == kTrumpetOff);

void Set_Video_Pixels(Engine& e, uint8_t* rgb) {
    e.draw_image.rgb = rgb;
}

void Reset_Video_Frame(Engine& e) {
    e.draw_image.frame_w = kVideoFrameWidth;
    e.draw_image.frame_h = kVideoFrameHeight;
}

int64_t Shown_Picture_Due_In_Ms(Engine& e) {
    return Shown_Frame_Due_In_Ms(e);
}

Speaker_Shown Speaker_Of(const Picture_Status& status) {
    const int32_t hovered = status.loudspeaker;
    // The icon under the pointer wins. With none there and a switchable state of Off, the result
    // is the Off icon with hovered false.
    const int32_t state = hovered != kTrumpetNone ? hovered : status.loudspeaker_switchable;
    Speaker_Shown out;
    out.icon = state == kTrumpetOn    ? Speaker_Icon::On
               : state == kTrumpetOff ? Speaker_Icon::Off
                                      : Speaker_Icon::None;
    out.hovered = hovered != kTrumpetNone;
    return out;
}

void Set_Present_Ahead_Ms(Engine& e, uint32_t ms) {
    e.present_ahead_ms = ms;
}

bool Show_Live_Layout(Engine& e, int32_t layout) {
    return IE_Choose_Live_View(e, layout);
}

void Speaker_Pointer_Moved(Engine& e, bool over_icon) {
    Trumpet_Pointer_Moved(e, over_icon);
}

bool Play_From(Engine& e, uint32_t stamp) {
    return IE_Play_From(e, stamp);
}

uint64_t Wall_Ms(Engine& e) {
    return e.time.wall_us() / 1000;
}

}  // namespace vistrel
