// The secondary-channel stream: units lie in the video stream buffer one
// after another without VIDO heads, and are found by their frame-head marker.
#include <gtest/gtest.h>

#include <vector>

#include "play_fixture.h"

namespace vistrel {
namespace {

using testing::PlayFixture;
using testing::Unit_Fields;

// A unit as the secondary channel delivers it: frame head and data only.
std::vector<uint8_t> Unit(const Unit_Fields& s) {
    std::vector<uint8_t> body = testing::Body(s);
    // Drops the VIDO head. With the default 64-byte payload, 32 + 64 = 96 bytes remain; the head
    // rounds this up to two blocks, so 32 zero bytes are added to make 128.
    std::vector<uint8_t> unit(body.begin() + kVidoHeadSize, body.end());
    // The recorder pads a unit to its length in 64-byte blocks.
    unit.resize(FHead_Unit_Len(Read_FHead_Rec(fixed_bytes<kFrameHeadSize>(unit.data()))), 0);
    return unit;
}

// Each case puts bytes in a fresh stream buffer and checks it once. The expected results are 1 for
// a complete unit at the front, -1 for an empty buffer, -3 for a unit whose end has not arrived,
// and -2 when bytes had to be skipped.
TEST(PlayQvrtTest, HeadCheckFindsCompleteUnitsAndSkipsNoise) {
    struct Case {
        const char* what;
        std::vector<uint8_t> (*bytes)();
        int result;
        uint32_t left;  // bytes left in the buffer afterwards
    };
    // Static, so that the lambdas can use it without a capture; a lambda with a capture would not
    // convert to the plain function pointer in Case.
    static const std::vector<uint8_t> unit = Unit(Unit_Fields{});
    const Case cases[] = {
        {"empty", [] { return std::vector<uint8_t>{}; }, -1, 0},
        {"a complete unit", [] { return unit; }, 1, uint32_t(unit.size())},
        {"a unit still arriving",
         [] { return std::vector<uint8_t>(unit.begin(), unit.end() - 10); }, -3,
         uint32_t(unit.size() - 10)},
        {"noise before a unit",
         [] {
             // After these six bytes are dropped the unit is at the front, but this call still
             // answers -2; finding the unit is left to the next call.
             const uint8_t noise[] = {1, 2, 3, 0, 0, 0};
             std::vector<uint8_t> b(sizeof noise + unit.size());
             std::copy(noise, noise + sizeof noise, b.begin());
             std::copy(unit.begin(), unit.end(), b.begin() + sizeof noise);
             return b;
         },
         -2, uint32_t(unit.size())},
        {"noise only", [] { return std::vector<uint8_t>(100, 7); }, -2, 0},
        {"a marker whose length cannot hold its head",
         [] {
             std::vector<uint8_t> b = unit;
             // Offset 0x10 holds the length in blocks. Zero blocks cannot even hold the 32-byte
             // head, so the marker is treated as noise and the buffer ends up empty.
             put_u32le(b.data() + 0x10, 0);  // zero blocks
             return b;
         },
         -2, 0},
    };
    for (const Case& c : cases) {
        PlayFixture f;
        const std::vector<uint8_t> b = c.bytes();
        if (!b.empty()) f.Push(b);
        EXPECT_EQ(check_qvrt_data_stream(f.Player().video), c.result) << c.what;
        EXPECT_EQ(f.Video_Stored(), c.left) << c.what;
    }
}

TEST(PlayQvrtTest, UnitsGetABuiltHeadAndAudioGoesToTheAudioBuffer) {
    PlayFixture f;
    Unit_Fields audio;
    audio.unit_kind = kUnitKindAudio;
    // The audio unit is expected in the audio buffer below, with the player marked as started
    // before it arrives.
    f.Player().started = 1;
    f.Push(Unit(audio));
    Unit_Fields video;
    // Frame_Head_Of shifts rate_code left by 5, so bit 17 lands on bit 22 of the rate word. The
    // serial therefore fills the top ten bits, above the rate itself.
    video.rate_code = 500 | (8u << 17);  // serial 8 after serial 0: a gap
    const std::vector<uint8_t> v = Unit(video);
    f.Push(v);

    VIDO_HEAD_STRUCT_H head;
    // The audio unit is moved out of the video buffer in this call, which brings the video unit to
    // the front for the next one.
    EXPECT_EQ(Play_Qvrt_Unit(f.e, f.Player(), head), 0) << "audio is handled whole";
    const PLAY_LOOP_BUF_STRUCT_H& a = f.Player().audio;
    EXPECT_EQ(get_Loop_Buf_Len(a.write, a.read, a.size), Unit(audio).size());
    EXPECT_EQ(f.e.audio_pivot.present, 1);

    EXPECT_EQ(Play_Qvrt_Unit(f.e, f.Player(), head), kQvrtUnitReady);
    // The stream carries no VIDO head, so this length was worked out from the unit: 128 + 128 =
    // 256 bytes.
    EXPECT_EQ(head.body_len, kVidoHeadSize + v.size());
    EXPECT_EQ(f.Video_Stored(), v.size()) << "the video unit stays for the player to take";
    EXPECT_EQ(f.e.cover_display_vout, 0) << "a serial gap stops drawing until the next key frame";
}

TEST(PlayQvrtTest, OnlyAGapInTheSerialsStopsDrawing) {
    struct Case {
        const char* what;
        uint32_t serials[3];
        int display;
    };
    // Serials have ten bits, so 0 is the proper follower of 1023, and a repeated serial does not
    // count as a loss.
    const Case cases[] = {
        {"serials in a row", {1, 2, 3}, 1},
        {"wrapping at 1024", {1022, 1023, 0}, 1},
        {"a unit put back and seen again", {1, 1, 2}, 1},
        {"a unit missing", {1, 3, 4}, 0},
    };
    for (const Case& c : cases) {
        PlayFixture f;
        // Pretends the unit before the first one was seen, so the first serial of a row is never a
        // gap itself.
        f.Player().qvrt_serial = c.serials[0] - 1;
        for (uint32_t serial : c.serials) {
            Unit_Fields video;
            video.rate_code = 500 | (serial << 17);
            f.Push(Unit(video));
            VIDO_HEAD_STRUCT_H head;
            ASSERT_EQ(Play_Qvrt_Unit(f.e, f.Player(), head), kQvrtUnitReady) << c.what;
            // The player takes the unit; a put-back one stays where it is.
            f.Player().video.read = f.Player().video.write;
        }
        // Looked at after the whole row: in the last case 4 follows 3 correctly, yet drawing stays
        // off because of the earlier jump from 1 to 3.
        EXPECT_EQ(f.e.cover_display_vout, c.display) << c.what;
    }
}

}  // namespace
}  // namespace vistrel
