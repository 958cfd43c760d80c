// The 32-byte frame head as the recorder writes it, and the frame units of
// the live stream: their heads, their length-prefixed NAL units and padding,
// and the slice header bytes the client's movie writer relies on.
#include <gtest/gtest.h>

#include <vector>

#include "sim/video/frame_head.h"
#include "sim/video/live_video.h"

namespace vistrel::sim {
namespace {

constexpr uint32_t kStamp = 847'000'000;

uint32_t Be32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

TEST(VideoFrameHead, FieldsLandAtTheirOffsetsAndBits) {
    Frame_Head h;
    h.stamp = 0x11223344;
    h.kind = Unit_Kind::Video;
    h.group_kib = 0x1AB;  // 9 bits
    h.frame_no = 24;
    h.height_mb = 36;
    h.width_mb = 44;
    h.camera = 13;
    h.aspect_code = 2;
    h.picture_type = 1;
    h.units_follow = 3;
    h.blocks = 0x1234;
    h.mark_byte = 0x5A;
    h.stream = Stream_Kind::Player;
    h.rate_code = 500;
    h.serial = 1023;
    h.stamp_corr = 3600;
    uint8_t b[kFrameHeadBytes];
    Write_Frame_Head(b, h);
    const std::vector<uint8_t> want = {
        0x00, 0x00, 0x00, 0x03,  // marker
        0x44, 0x33, 0x22, 0x11,  // stamp
        0x18, 0xAB, 0x01, 0x40,  // kind 1 << 30 | 0x1AB << 8 | 24
        36,   44,                // height_mb, width_mb
        0xD8,                    // camera 13 << 4 | aspect 2 << 2
        0x13,                    // predicted << 4 | 3 units follow
        0x5A, 0x00, 0x34, 0x12,  // 0x1234 blocks << 16 | mark byte
        0x00, 0x00, 0x00, 0x60,  // stream kind 3 << 29
        0x80, 0x3E, 0xC0, 0xFF,  // serial 1023 << 22 | rate 500 << 5
        0x10, 0x0E, 0x00, 0x00,  // stamp_corr
    };
    EXPECT_EQ(std::vector<uint8_t>(b, b + kFrameHeadBytes), want);

    Frame_Head back;
    ASSERT_TRUE(Read_Frame_Head(b, &back));
    EXPECT_EQ(back.group_kib, h.group_kib);
    EXPECT_EQ(back.camera, h.camera);
    EXPECT_EQ(back.aspect_code, h.aspect_code);
    EXPECT_EQ(back.units_follow, h.units_follow);
    EXPECT_EQ(back.blocks, h.blocks);
    EXPECT_EQ(back.stream, h.stream);
    EXPECT_EQ(back.serial, h.serial);
    EXPECT_EQ(back.rate_code, h.rate_code);

    b[3] = 0x04;  // not the marker
    EXPECT_FALSE(Read_Frame_Head(b, &back));
}

TEST(VideoFrameHead, AudioHeadsAndRateCodes) {
    Frame_Head h;
    h.kind = Unit_Kind::Audio;
    h.stream = Stream_Kind::Playback;
    uint8_t b[kFrameHeadBytes];
    Write_Frame_Head(b, h);
    EXPECT_EQ(b[0x0b], 0x80);                // kind 2 in bits 30-31
    EXPECT_EQ(b[0x17], 0x20);                // stream kind 1 in bits 29-30
    EXPECT_EQ(Rate_Code_For_Fps(25), 500u);  // 20000 / 500 = 40 ms
    EXPECT_EQ(Rate_Code_For_Fps(30), 600u);  // 20000 / 600 = 33 ms
}

// The NAL units of a unit: each behind a 4-byte big-endian length, then
// zero padding to the unit's end. Fails the test on a broken chain.
std::vector<std::vector<uint8_t>> Nal_Units(const std::vector<uint8_t>& unit) {
    std::vector<std::vector<uint8_t>> nals;
    size_t pos = kFrameHeadBytes;
    while (pos + 4 <= unit.size()) {
        const uint32_t n = Be32(&unit[pos]);
        if (n == 0) break;
        EXPECT_LE(pos + 4 + n, unit.size()) << "a length runs past the unit";
        if (pos + 4 + n > unit.size()) break;
        nals.emplace_back(unit.begin() + static_cast<ptrdiff_t>(pos + 4),
                          unit.begin() + static_cast<ptrdiff_t>(pos + 4 + n));
        pos += 4 + n;
    }
    EXPECT_LT(unit.size() - pos, kUnitBlockBytes) << "more padding than one block";
    for (size_t i = pos; i < unit.size(); ++i) EXPECT_EQ(unit[i], 0) << "padding at " << i;
    return nals;
}

// A stream of two and a half key intervals: every unit's head, and the form
// of its NAL units.
TEST(VideoUnits, HeadsAndNalUnitsOfALiveStream) {
    Live_Video video(16, 704, 576, 25, 25);
    ASSERT_TRUE(video.Ok()) << video.Error();
    video.Set_View(0, 0, 6);
    for (int i = 0; i < 62; ++i) {
        SCOPED_TRACE(i);
        const std::vector<uint8_t>& unit = video.Next_Unit(kStamp + i / 25, i % 25);
        ASSERT_FALSE(unit.empty()) << video.Error();
        Frame_Head h;
        ASSERT_TRUE(Read_Frame_Head(unit.data(), &h));
        EXPECT_EQ(unit.size() % kUnitBlockBytes, 0u);
        EXPECT_EQ(h.blocks * kUnitBlockBytes, unit.size());
        EXPECT_EQ(h.group_kib, (unit.size() + 1023) / 1024);
        EXPECT_EQ(h.stamp, kStamp + i / 25);
        EXPECT_EQ(h.frame_no, i % 25);
        EXPECT_EQ(h.kind, Unit_Kind::Video);
        EXPECT_EQ(h.width_mb, 44);
        EXPECT_EQ(h.height_mb, 36);
        EXPECT_EQ(h.camera, 6);
        EXPECT_EQ(h.picture_type, i % 25 == 0 ? 0 : 1);  // a key frame every 25
        EXPECT_EQ(h.units_follow, 0);
        EXPECT_EQ(h.stream, Stream_Kind::Live);
        EXPECT_EQ(h.rate_code, 500u);
        EXPECT_EQ(h.serial, static_cast<uint32_t>(i));
        EXPECT_EQ(h.stamp_corr, 0u);
        EXPECT_LE(unit.size(), kMaxUnitBytes);

        const auto nals = Nal_Units(unit);
        ASSERT_EQ(nals.size(), 1u) << "one slice per picture, no SPS, PPS or SEI";
        EXPECT_EQ(nals[0][0], h.picture_type == 0 ? 0x65 : 0x41);
    }
}

// P slices begin with the bytes the movie writer rewrites to renumber
// frames: 41, then 0x9A01 + 0x20 x frame_num (first_mb 0, slice_type 5,
// pps 0, frame_num, POC lsb 0, override flag 1), frame_num counting the
// pictures since the key frame modulo 16; IDR slices begin 65 88 8x
// (first_mb 0, slice_type 7, pps 0, frame_num 0).
TEST(VideoUnits, SliceHeadersBeginAsTheMovieWriterExpects) {
    Live_Video video(16, 704, 576, 25, 40);
    ASSERT_TRUE(video.Ok()) << video.Error();
    int since_key = 0;
    for (int i = 0; i < 48; ++i) {
        if (i == 45) video.Set_View(2, 0, 0);  // restarts the count with a key frame
        const std::vector<uint8_t>& unit = video.Next_Unit(kStamp + i / 25, i % 25);
        ASSERT_FALSE(unit.empty()) << video.Error();
        const auto nals = Nal_Units(unit);
        ASSERT_EQ(nals.size(), 1u);
        const std::vector<uint8_t>& nal = nals[0];
        const bool key = i == 0 || i == 40 || i == 45;
        ASSERT_EQ(video.Last_Was_Key(), key) << i;
        if (key) {
            since_key = 0;
            EXPECT_EQ(nal[0], 0x65) << i;
            EXPECT_EQ(nal[1], 0x88) << i;
            EXPECT_EQ(nal[2] >> 3, 0x10) << i;  // pps 0 ('1'), frame_num 0000
        } else {
            ++since_key;
            const uint32_t want = 0x9A01 + 0x20 * static_cast<uint32_t>(since_key % 16);
            EXPECT_EQ(nal[0], 0x41) << i;
            EXPECT_EQ(uint32_t{nal[1]} << 8 | nal[2], want) << i;
            EXPECT_EQ(nal[3] >> 7, 1) << i;  // num_ref_idx_l0_active_minus1 ue(0): one reference
        }
    }
}

// A view change makes the next unit a key frame of the new view; the camera
// byte names the camera shown, or the first camera of a split page.
TEST(VideoUnits, ViewChangeGivesAKeyFrameOfTheNewView) {
    Live_Video video(16, 704, 576, 25, 25);
    ASSERT_TRUE(video.Ok()) << video.Error();
    struct Step {
        int split_mode, split_first, channel;
        uint8_t camera;
    };
    const Step steps[] = {{0, 0, 3, 3}, {1, 8, 3, 8}, {2, 9, 0, 9}, {3, 0, 15, 0}, {0, 0, 15, 15}};
    int n = 0;
    for (const Step& s : steps) {
        video.Set_View(s.split_mode, s.split_first, s.channel);
        for (int i = 0; i < 3; ++i, ++n) {
            const std::vector<uint8_t>& unit = video.Next_Unit(kStamp, static_cast<uint32_t>(n));
            ASSERT_FALSE(unit.empty()) << video.Error();
            Frame_Head h;
            ASSERT_TRUE(Read_Frame_Head(unit.data(), &h));
            EXPECT_EQ(h.picture_type, i == 0 ? 0 : 1) << n;
            EXPECT_EQ(h.camera, s.camera) << n;
            EXPECT_EQ(video.Last_Strip().split_mode, s.split_mode);
            EXPECT_EQ(video.Last_Strip().camera, s.camera);
        }
    }
    video.Force_Key_Frame();  // the same view again from a key frame
    ASSERT_FALSE(video.Next_Unit(kStamp + 1, 0).empty());
    EXPECT_TRUE(video.Last_Was_Key());
    EXPECT_EQ(video.Last_Strip().camera, 15);
    ASSERT_FALSE(video.Next_Unit(kStamp + 1, 1).empty());
    EXPECT_FALSE(video.Last_Was_Key());
}

// The other standards and the options that reach the head.
TEST(VideoUnits, FormatAndOptionsReachTheHead) {
    Live_Video_Options o;
    o.format = kFormat_704x480_30;
    o.stream = Stream_Kind::Playback;
    o.aspect_code = 2;
    o.channels = 4;
    Live_Video video(o);
    ASSERT_TRUE(video.Ok()) << video.Error();
    const std::vector<uint8_t>& unit = video.Next_Unit(kStamp, 29);
    ASSERT_FALSE(unit.empty()) << video.Error();
    Frame_Head h;
    ASSERT_TRUE(Read_Frame_Head(unit.data(), &h));
    EXPECT_EQ(h.width_mb, 44);
    EXPECT_EQ(h.height_mb, 30);
    EXPECT_EQ(h.rate_code, 600u);
    EXPECT_EQ(h.frame_no, 29);
    EXPECT_EQ(h.stream, Stream_Kind::Playback);
    EXPECT_EQ(h.aspect_code, 2);

    Live_Video cif(4, 352, 288, 25, 0);  // 0: a key frame every second
    ASSERT_TRUE(cif.Ok()) << cif.Error();
    for (int i = 0; i < 26; ++i) {
        const std::vector<uint8_t>& u = cif.Next_Unit(kStamp, static_cast<uint32_t>(i % 25));
        ASSERT_TRUE(Read_Frame_Head(u.data(), &h));
        EXPECT_EQ(h.width_mb, 22);
        EXPECT_EQ(h.height_mb, 18);
        EXPECT_EQ(h.picture_type == 0, i == 0 || i == 25) << i;
    }
}

// A picture too large for one VIDO body is refused with a reason, never
// written past the unit's capacity.
TEST(VideoUnits, APictureTooLargeForABodyIsRefused) {
    Live_Video_Options o;
    o.format = Video_Format{1280, 720, 25};
    o.crf = 1;                   // near-lossless pictures of a grainy scene:
    o.max_picture_kbit = 20000;  // far more than a body holds, and no VBV cap to stop it
    Live_Video video(o);
    ASSERT_TRUE(video.Ok()) << video.Error();
    EXPECT_TRUE(video.Next_Unit(kStamp, 0).empty());
    EXPECT_NE(video.Error().find("too large"), std::string::npos) << video.Error();
}

TEST(VideoUnits, BadSettingsAreRefusedWithAReason) {
    struct Case {
        int channels, width, height, fps;
    };
    const Case cases[] = {{16, 700, 576, 25}, {16, 704, 570, 25}, {0, 704, 576, 25},
                          {17, 704, 576, 25}, {16, 704, 576, 0},  {16, 0, 0, 25}};
    for (const Case& c : cases) {
        Live_Video video(c.channels, c.width, c.height, c.fps, 25);
        EXPECT_FALSE(video.Ok());
        EXPECT_FALSE(video.Error().empty());
        EXPECT_TRUE(video.Next_Unit(kStamp, 0).empty());
    }
    for (int crf : {0, 52}) {  // 0 would be lossless coding, which the client cannot decode
        Live_Video_Options o;
        o.crf = crf;
        EXPECT_FALSE(Live_Video(o).Ok()) << crf;
    }
}

}  // namespace
}  // namespace vistrel::sim
