/*
 * Checks the H.264 parameter sets that the client builds itself: an SPS made from a picture size
 * in macroblocks, a fixed PPS, and two layouts that join them. Known bytes pin down one size,
 * while a small bit reader parses the SPS of many other sizes back into fields. The last test
 * covers refused sizes and output buffers that are too short.
 */
#include "media/h264_header.h"

#include <gtest/gtest.h>

#include <vector>

namespace vistrel {
namespace {

using Bytes = std::vector<uint8_t>;

// A refusal by get_NAL becomes an empty vector, which callers can test for.
Bytes Sps(int w_mb, int h_mb) {
    uint8_t out[kH264SpsMaxSize];
    const int32_t n = get_NAL(out, kH264SpsMaxSize, w_mb, h_mb);
    return n < 0 ? Bytes{} : Bytes(out, out + n);
}

// Reads the SPS back: the Exp-Golomb fields the decoder sees.
struct Sps_Fields {
    uint32_t width_mb_minus1 = 0, height_mb_minus1 = 0, num_ref_frames = 0;
    bool ok = false;
};

// Parsing stops at the first fixed field with an unexpected value and leaves ok false, so the
// sizes count only when ok is true.
Sps_Fields Parse_Sps(const Bytes& nal) {
    Bytes rbsp;
    for (size_t i = 0; i < nal.size(); ++i) {  // drop emulation-prevention bytes
        if (i >= 2 && nal[i] == 3 && nal[i - 1] == 0 && nal[i - 2] == 0) continue;
        rbsp.push_back(nal[i]);
    }
    // The first four bytes, the NAL header, profile, constraint flags and level, are skipped.
    size_t bit = 32;
    auto read = [&](int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++bit) v = (v << 1) | ((rbsp[bit / 8] >> (7 - bit % 8)) & 1);
        return v;
    };
    // Exp-Golomb: n leading zeros, a 1, then n more bits give 2^n - 1 plus those bits. For
    // example, 00101 is 3 + 1 = 4.
    auto ue = [&] {
        int zeros = 0;
        while (read(1) == 0) ++zeros;
        return (1u << zeros) - 1 + read(zeros);
    };
    Sps_Fields f;
    if (ue() != 0 || ue() != 0 || ue() != 0 || ue() != 0) return f;
    f.num_ref_frames = ue();
    if (read(1) != 0) return f;
    // A width of 44 is coded as 00000101100: five zeros give 31 and the bits 01100 add 12, which
    // makes 43.
    f.width_mb_minus1 = ue();
    f.height_mb_minus1 = ue();
    if (read(4) != 0b1100 || read(1) != 1)
        return f;  // frame_mbs_only, direct_8x8, no crop, no VUI, stop
    f.ok = true;
    return f;
}

TEST(ClientParameterSets, KnownSizesGiveTheKnownBytes) {
    EXPECT_EQ(Sps(44, 30), (Bytes{0x67, 0x42, 0x00, 0x1E, 0xF2, 0x81, 0x60, 0x7B, 0x20}));
    EXPECT_EQ(Bytes(kH264Pps, kH264Pps + kH264PpsSize), (Bytes{0x68, 0xC9, 0x08, 0x38, 0x80}));
}

TEST(ClientParameterSets, EverySizeReadsBackAndNeedsNoMoreRoomThanPromised) {
    for (int w = 1; w <= 255; ++w) {
        // Heights 127 and 128 lie on either side of a change in code length: 126 takes 13 bits,
        // 127 takes 15.
        for (int h : {1, 2, 18, 30, 36, 127, 128, 255}) {
            const Bytes sps = Sps(w, h);
            ASSERT_FALSE(sps.empty()) << w << "x" << h;
            ASSERT_LE(sps.size(), size_t(kH264SpsMaxSize));
            const Sps_Fields f = Parse_Sps(sps);
            ASSERT_TRUE(f.ok) << w << "x" << h;
            EXPECT_EQ(f.width_mb_minus1, uint32_t(w - 1));
            EXPECT_EQ(f.height_mb_minus1, uint32_t(h - 1));
            EXPECT_EQ(f.num_ref_frames, 4u);
        }
    }
}

TEST(ClientParameterSets, LengthPrefixedAndAvcCForms) {
    uint8_t out[64];
    const Bytes sps = Sps(44, 36);
    const int32_t n = Make_H264_Data_Header(out, sizeof out, 44, 36);
    Bytes expected{0, 0, 0, uint8_t(sps.size())};
    expected.insert(expected.end(), sps.begin(), sps.end());
    expected.insert(expected.end(), {0, 0, 0, 5, 0x68, 0xC9, 0x08, 0x38, 0x80});
    EXPECT_EQ(Bytes(out, out + n), expected);

    const int32_t m = MakeHeader(out, sizeof out, 44, 36);
    // Lengths take two bytes here instead of four, and the count of PPS stands between the two
    // sets.
    Bytes avcc{0, uint8_t(sps.size())};
    avcc.insert(avcc.end(), sps.begin(), sps.end());
    avcc.insert(avcc.end(), {0x01, 0, 5, 0x68, 0xC9, 0x08, 0x38, 0x80, 0, 0, 0, 0});
    EXPECT_EQ(Bytes(out, out + m), avcc);
}

TEST(ClientParameterSets, RefusesZeroSizesAndShortRoom) {
    uint8_t out[64];
    EXPECT_EQ(get_NAL(out, sizeof out, 0, 36), -1);
    EXPECT_EQ(get_NAL(out, sizeof out, 44, 0), -1);
    EXPECT_EQ(get_NAL(out, 8, 44, 30), -1);  // the SPS needs 9 bytes
    EXPECT_EQ(Make_H264_Data_Header(out, 21, 44, 30), -1);
    // The exact need is 4 + 9 + 4 + 5 = 22 bytes. MakeHeader needs 23, so the same room is one
    // short for it.
    EXPECT_EQ(Make_H264_Data_Header(out, 22, 44, 30), 22);
    EXPECT_EQ(MakeHeader(out, 22, 44, 30), -1);
    EXPECT_EQ(MakeHeader(nullptr, 64, 44, 30), -1);
}

}  // namespace
}  // namespace vistrel
