// What a front end reads of the picture: what is shown (live or playback, camera or split page),
// the playback control, the time of the picture on screen, where the last picture sits in the
// composed frame, why pictures were left out, and the sound.
#pragma once

#include <array>
#include <cstdint>

#include "core/A_Function.h"  // Time_Struct_HEADER, exposed as a value type
#include "engine/view_verbs.h"

namespace vistrel {

struct Engine;

// What the recorder is asked to stream (the command state), or the panel's tab.
enum class Use_Mode {
    Live,
    Playback,
    Backup,
    Setup,
    Player,  // the recorder's player mode: live only
};

// A picture's place in the composed frame, in pixels.
struct Picture_Rect {
    uint32_t x = 0, y = 0, w = 0, h = 0;
};

constexpr int kDayHalfHours = 48;

struct Picture_Status {
    Use_Mode mode = Use_Mode::Live;  // what the recorder streams
    Use_Mode page = Use_Mode::Live;  // the panel's tab
    int32_t cameras = 0;             // the cameras the panel offers; 0 before the recorder is known
    Live_View view;                  // the live view asked for
    int32_t layout = 0;           // the panel's view key: a camera 0 to 15, or split pages 16 to 22
    int32_t playback_camera = 0;  // 0-based
    Play_Speed speed = Play_Speed::Stop;  // the playback control the panel has sent
    int32_t direction = 0;                // playback: -1 reverse, 0 still, 1 forward

    // The time of the picture on screen; year 0 (and `has_time` false) before the first.
    bool has_time = false;
    Time_Struct_HEADER time{0, 0, 0, 0, 0, 0};
    uint32_t stamp = 0;

    // The composed frame the window holds (RGB24, `frame_stride` bytes a row) and the last picture
    // drawn into it, at its decoded size, centred.
    uint32_t frame_w = 0, frame_h = 0, frame_stride = 0;
    Picture_Rect picture;
    uint32_t announced_w = 0, announced_h = 0;  // the picture size the player announced last
    bool native = false;  // pictures at their own size (else fitted into the standard frame)
    int32_t drawn_this_tick = 0;  // pictures drawn in the last tick
    bool size_settled = false;    // the last picture drawn has the size the player announced
    uint64_t pictures_decoded = 0;

    // Pictures left out: decoded at a size their frame head does not claim (the last such sizes),
    // or reported damaged by the decoder.
    uint32_t size_mismatches = 0;
    uint32_t decoded_w = 0, decoded_h = 0, claimed_w = 0, claimed_h = 0;
    uint64_t pictures_damaged = 0;

    // The sound: units arriving for the view, switched on, the loudspeaker icon shown (0 none,
    // 1 sound on, 2 sound off) and the one it would show under the pointer, and whether the
    // machine has no sound device.
    bool sound_present = false;
    bool sound_on = false;
    int32_t loudspeaker = 0;
    int32_t loudspeaker_switchable = 0;
    bool sound_unavailable = false;

    // The playback page's day bar: which half hours of the day from `day_midnight` hold
    // recordings of the camera played.
    uint32_t day_midnight = 0;
    std::array<int32_t, kDayHalfHours> day_half_hours{};
};

// Fills `status` from the engine's records.
void Read_Picture_Status(const Engine& e, Picture_Status& status);

}  // namespace vistrel
