// The engine's verbs for the window around the panel: what the video view and
// its overlays show (the mode, the layout, the picture's time, the day's
// recordings), the buffers the pictures are composed into, when the next
// picture is due, the loudspeaker icons, and jumping between recordings.
#pragma once

#include <cstdint>

#include "core/A_Function.h"
#include "engine/view_verbs.h"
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

// What the recorder is asked to show.
enum class Shown_Mode { Other, Live, Playback, Backup };

constexpr int kDayHalfHours = 48;

// What the video view shows, read after a tick.
struct View_Shown {
    Shown_Mode mode = Shown_Mode::Other;
    int32_t page = kPageLive;  // the panel's page
    int32_t layout = 0;        // a camera index, or a split layout code
    int32_t channels = 0;      // the recorder's cameras, 0 before it is known
    // The time of the picture on screen; `has_time` false before the first.
    bool has_time = false;
    Time_Struct_HEADER time{};
    uint32_t time_stamp = 0;
    // The playback control the panel sends (0 reverse, 1 stop, 2 pause,
    // kControlPlay, kControlFastForward).
    int32_t control = 0;
    // The day the calendar asked the recorder about: its half hours with
    // recordings and its midnight.
    int32_t day_flags[kDayHalfHours] = {};
    uint32_t day_midnight = 0;
    // The last picture's size and the frame it is centred in.
    uint32_t picture_w = 0;
    uint32_t picture_h = 0;
    uint32_t frame_w = kVideoFrameWidth;
    uint32_t frame_h = kVideoFrameHeight;
    // The engine's wall clock when read, in milliseconds.
    uint64_t wall_ms = 0;
};

void Read_View_Shown(const Engine& e, View_Shown& out);

// The buffers the next pictures are composed into: the 24-bit frame buffer
// (null: none composed) and, once a picture size is known, the frame it is
// centred in goes back to the whole buffer.
void Set_Video_Pixels(Engine& e, uint8_t* rgb);
void Reset_Video_Frame(Engine& e);
// How long until the picture just composed is due on screen (0: now).
int64_t Shown_Picture_Due_In_Ms(Engine& e);

// The loudspeaker icon to show: none, the sound-on or the sound-off icon, and
// whether the pointer moved over the video lately (else it is dimmed).
enum class Speaker_Icon { None, On, Off };
struct Speaker_Shown {
    Speaker_Icon icon = Speaker_Icon::None;
    bool hovered = false;
};
Speaker_Shown Read_Speaker(Engine& e);
// The pointer moved over the video, or over the icon itself.
void Speaker_Pointer_Moved(Engine& e, bool over_icon);

// In playback, plays from the start of the next (dir 1) or previous (dir -1)
// recording of the day, as the calendar's OK does; `to` is that start.
enum class Jump_Result { Playing, Not_In_Playback, None_That_Way, Refused };
Jump_Result Jump_Recording(Engine& e, int dir, uint32_t& to);
// Plays from `stamp` on the playback page, as the calendar's OK does; false,
// nothing done, off the playback page.
bool Play_From(Engine& e, uint32_t stamp);

}  // namespace vistrel
