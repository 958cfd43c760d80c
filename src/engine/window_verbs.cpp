#include "engine/window_verbs.h"

#include <algorithm>

#include "engine/engine.h"
#include "media/Trumpet.h"
#include "media/mobile_service.h"
#include "media/play_service.h"
#include "services/icmd_command_service.h"
#include "skin/Month.h"
#include "skin/playback_jump.h"

namespace vistrel {

static_assert(kDayHalfHours == kDayBarCells);

namespace {

Shown_Mode Mode_Of(uint32_t use_mode) {
    switch (use_mode) {
        case kUseLive:
            return Shown_Mode::Live;
        case kUsePlayback:
            return Shown_Mode::Playback;
        case kUseBackup:
            return Shown_Mode::Backup;
        default:
            return Shown_Mode::Other;
    }
}

}  // namespace

void Read_View_Shown(const Engine& e, View_Shown& out) {
    const UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    out.mode = Mode_Of(e.icmd.icmd_pivot[0].use_mode);
    out.page = d.IE_Page2;
    out.layout = d.IE_DOING;
    out.channels = d.IE_M_CH;
    out.time = e.nowPlay_Time_Stamp;
    out.has_time = out.time.year != 0;
    out.time_stamp = out.has_time ? Time_To_Stamp(out.time) : 0;
    out.control = d.IE_Key_Bytes[kKeyByteControl];
    std::copy(d.IE_Data, d.IE_Data + kDayHalfHours, out.day_flags);
    out.day_midnight = Day_Flags_Midnight(e);
    out.picture_w = e.draw_image.pic_w;
    out.picture_h = e.draw_image.pic_h;
    out.frame_w = e.draw_image.frame_w;
    out.frame_h = e.draw_image.frame_h;
    out.wall_ms = e.time.wall_us() / 1000;
}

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

Speaker_Shown Read_Speaker(Engine& e) {
    const int32_t hovered = e.audio_pivot.image_visible_state;
    const int32_t state = hovered != kTrumpetNone ? hovered : Trumpet_Switchable(e);
    Speaker_Shown out;
    out.icon = state == kTrumpetOn    ? Speaker_Icon::On
               : state == kTrumpetOff ? Speaker_Icon::Off
                                      : Speaker_Icon::None;
    out.hovered = hovered != kTrumpetNone;
    return out;
}

void Speaker_Pointer_Moved(Engine& e, bool over_icon) {
    Trumpet_Pointer_Moved(e, over_icon);
}

Jump_Result Jump_Recording(Engine& e, int dir, uint32_t& to) {
    if (e.icmd.icmd_pivot[0].use_mode != kUsePlayback || e.nowPlay_Time_Stamp.year == 0)
        return Jump_Result::Not_In_Playback;
    const uint32_t now = Time_To_Stamp(e.nowPlay_Time_Stamp);
    if (!Recording_Jump(e.UI_Main_Doing.IE_Data, Day_Flags_Midnight(e), now, dir, to))
        return Jump_Result::None_That_Way;
    return IE_Play_From(e, to) ? Jump_Result::Playing : Jump_Result::Refused;
}

bool Play_From(Engine& e, uint32_t stamp) {
    return IE_Play_From(e, stamp);
}

}  // namespace vistrel
