// The 32-byte frame head that travels in front of every stream unit, written
// from the recorder's side. All fields little-endian at the offsets below.
//
//   0x00 marker       00 00 00 03
//   0x04 stamp        seconds since 2000-01-01 (recorder wall time)
//   0x08 kind_word    bits 30-31 kind (1 video, 2 audio), 8-16 group KiB, 0-7 frame in second
//   0x0c height_mb    0x0d width_mb
//   0x0e cam_byte     bits 4-7 camera, 2-3 pixel-aspect code
//   0x0f type_byte    bits 4-5 picture type (0 key), 0-3 further units in the group
//   0x10 len_word     bits 16-31 unit length in 64-byte blocks (head included), 0-7 mark byte
//   0x14 stream_word  bits 29-30 stream kind (0 live, 1 playback/backup, 3 player)
//   0x18 rate_word    bits 5-21 rate code r (interval 20000 / r ms), 22-31 serial mod 1024
//   0x1c stamp_corr   seconds to add to stamp for display
#pragma once

#include <cstddef>
#include <cstdint>

namespace vistrel::sim {

constexpr size_t kFrameHeadBytes = 32;
constexpr uint32_t kFrameHeadMarker = 0x03000000;
constexpr size_t kUnitBlockBytes = 64;

enum class Unit_Kind : uint8_t { Video = 1, Audio = 2 };
enum class Stream_Kind : uint8_t { Live = 0, Playback = 1, Player = 3 };

struct Frame_Head {
    uint32_t stamp = 0;
    Unit_Kind kind = Unit_Kind::Video;
    uint32_t group_kib = 0;  // 0 = not given; at most 511
    uint8_t frame_no = 0;    // frame number within the second
    uint8_t height_mb = 0;
    uint8_t width_mb = 0;
    uint8_t camera = 0;        // 0..15
    uint8_t aspect_code = 0;   // 0..3
    uint8_t picture_type = 0;  // 0 key frame, 1 predicted
    uint8_t units_follow = 0;  // further units in the same group, 0..15
    uint32_t blocks = 0;       // unit length in 64-byte blocks, head included
    uint8_t mark_byte = 0;
    Stream_Kind stream = Stream_Kind::Live;
    uint32_t rate_code = 0;  // 17 bits; 0 is read by the client as 200 (100 ms)
    uint32_t serial = 0;     // counts modulo 1024
    uint32_t stamp_corr = 0;
};

// Writes the 32 bytes of h at out.
void Write_Frame_Head(uint8_t* out, const Frame_Head& h);
// Reads 32 bytes at in; false when the marker is wrong. Fields wider than
// their bit ranges are not representable, so a write/read round trip is exact
// for every value within range.
bool Read_Frame_Head(const uint8_t* in, Frame_Head* out);

// The rate code the head carries for a frame rate: the interval is 20000 / r
// milliseconds, so r = 20 x fps (500 at 25 fps, 600 at 30 fps).
constexpr uint32_t Rate_Code_For_Fps(int fps) {
    return static_cast<uint32_t>(fps) * 20;
}

}  // namespace vistrel::sim
