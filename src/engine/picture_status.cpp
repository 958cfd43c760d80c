/*
 * Turns the engine's raw records into one flat snapshot for a front end. Read_Picture_Status
 * clears the caller's struct, then fills it from the command state, the panel's variables, the
 * drawing records, the decoder's counters and the audio state. The helpers above it map raw codes
 * to enums and fall back to a default for a code they do not know, so a stray value still yields a
 * usable status.
 */
#include "engine/picture_status.h"

#include <algorithm>

#include "engine/engine.h"
#include "media/Trumpet.h"
#include "media/mobile_service.h"
#include "services/icmd_command_service.h"
#include "skin/IE_COM.h"
#include "skin/playback_jump.h"

namespace vistrel {

namespace {

// Live has no case of its own: it is what every code outside these four reads as.
Use_Mode Mode_Of(uint32_t use_mode) {
    switch (use_mode) {
        case kUsePlayback:
            return Use_Mode::Playback;
        case kUseBackup:
            return Use_Mode::Backup;
        case kUseSetup:
            return Use_Mode::Setup;
        case kUsePlayer:
            return Use_Mode::Player;
        default:
            return Use_Mode::Live;
    }
}

// The tab is read from the panel and the mode from the command state, so the two can differ in one
// snapshot.
Use_Mode Page_Of(int32_t page) {
    switch (page) {
        case kPagePlayback:
            return Use_Mode::Playback;
        case kPageBackup:
            return Use_Mode::Backup;
        case kPageSetup:
            return Use_Mode::Setup;
        default:
            return Use_Mode::Live;
    }
}

Play_Speed Speed_Of(uint8_t control) {
    // The control byte indexes this table, so its order is fixed: 0 gives Reverse, 3 gives Play,
    // and 5 or more gives Stop instead of reading past the end.
    constexpr Play_Speed kSpeeds[] = {Play_Speed::Reverse, Play_Speed::Stop, Play_Speed::Pause,
                                      Play_Speed::Play, Play_Speed::Fast_Forward};
    return control < std::size(kSpeeds) ? kSpeeds[control] : Play_Speed::Stop;
}

Live_View View_Of(const ICMD_LIVE_BLOCK_STRUCT_H& live) {
    constexpr int32_t kSplits[] = {1, 4, 9, 16};
    // Modes 1, 2 and 3 give pages of 4, 9 and 16 starting at split_first; 0 or anything from 4 up
    // shows the single camera in channel.
    if (live.split_mode == 0 || live.split_mode >= std::size(kSplits)) {
        return Live_View::Camera(static_cast<int32_t>(live.channel));
    }
    return Live_View::Split(kSplits[live.split_mode], static_cast<int32_t>(live.split_first));
}

// The picture drawn last, at its decoded size, centred in the frame and clipped to it: a picture
// is drawn only when that is the size its frame head claims.
Picture_Rect Composed_Picture(const DRAW_IMAGE_STRUCT_H& d, const PICTURE_SIZE_CHECK_STRUCT_H& c) {
    Picture_Rect r;
    r.w = std::min(c.drawn_w, kVideoFrameWidth);
    r.h = std::min(c.drawn_h, kVideoFrameHeight);
    // Compared before subtracting, since a negative difference would wrap in the unsigned offset.
    // A picture 352 wide in a frame 704 wide lands at x 176.
    r.x = d.frame_w > r.w ? (d.frame_w - r.w) / 2 : 0;
    r.y = d.frame_h > r.h ? (d.frame_h - r.h) / 2 : 0;
    // The offset comes from the drawing's own frame size, so the picture is cut again to what the
    // fixed frame still has beyond it.
    r.w = std::min(r.w, kVideoFrameWidth - r.x);
    r.h = std::min(r.h, kVideoFrameHeight - r.y);
    return r;
}

}  // namespace

void Read_Picture_Status(const Engine& e, Picture_Status& status) {
    // Needed when the caller reuses its struct: pictures_decoded is added to below and would
    // otherwise grow with each read.
    status = Picture_Status{};
    const UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    const ICMD_PIVOT_STRUCT_H& command = e.icmd.icmd_pivot[0];
    status.mode = Mode_Of(command.use_mode);
    status.page = Page_Of(d.IE_Page2);
    status.cameras = d.IE_M_CH;
    status.view = View_Of(command.live_block);
    status.layout = d.IE_DOING;
    status.playback_camera = static_cast<int32_t>(command.playback_block.channel);
    status.speed = Speed_Of(d.IE_Key_Bytes[kKeyByteControl]);
    status.direction = command.playback_block.direction;

    status.time = e.nowPlay_Time_Stamp;
    status.has_time = status.time.year != 0;
    status.stamp = status.has_time ? Time_To_Stamp(status.time) : 0;

    const DRAW_IMAGE_STRUCT_H& draw = e.draw_image;
    const PICTURE_SIZE_CHECK_STRUCT_H& check = e.picture_check;
    status.frame_w = draw.frame_w;
    status.frame_h = draw.frame_h;
    status.frame_stride = kVideoFrameStride;
    status.picture = Composed_Picture(draw, check);
    status.announced_w = draw.pic_w;
    status.announced_h = draw.pic_h;
    status.native = draw.native == 1;
    status.drawn_this_tick = e.sheetSec;
    status.size_settled = check.drawn_w == draw.pic_w && check.drawn_h == draw.pic_h;
    for (uint64_t n : e.inet_decoder.pictures_out) status.pictures_decoded += n;

    status.size_mismatches = check.mismatches;
    status.decoded_w = check.decoded_w;
    status.decoded_h = check.decoded_h;
    status.claimed_w = check.claimed_w;
    status.claimed_h = check.claimed_h;
    status.pictures_damaged = e.inet_decoder.pictures_damaged[0];

    const AUDIO_PIVOT_STRUCT_H& audio = e.audio_pivot;
    status.sound_present = audio.present != 0;
    status.sound_on = audio.on != 0;
    status.loudspeaker = audio.image_visible_state;
    status.loudspeaker_switchable = Trumpet_Switchable(e);
    status.sound_unavailable = audio.output.unavailable_said;

    status.day_midnight = Day_Flags_Midnight(e);
    // Entry n is the half hour starting n * 30 minutes after day_midnight, so entry 17 is 08:30.
    std::copy(d.IE_Data, d.IE_Data + kDayHalfHours, status.day_half_hours.begin());
}

}  // namespace vistrel
