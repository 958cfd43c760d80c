// Bit-level H.264 syntax of the recorder's slice rewrite: Exp-Golomb codes,
// bit copies at any alignment, and emulation prevention.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/video/bit_stream.h"
#include "video_client_decoder.h"

namespace vistrel::sim {
namespace {

using test::Bits_Of;

struct Code_Case {
    bool is_signed;
    int64_t value;
    const char* bits;
};

// The codes of the standard's Exp-Golomb tables, including the ones the
// recorder's slice headers carry (slice_type 5 and 7, picture widths).
const Code_Case kCodes[] = {
    {false, 0, "1"},
    {false, 1, "010"},
    {false, 2, "011"},
    {false, 3, "00100"},
    {false, 4, "00101"},
    {false, 5, "00110"},
    {false, 7, "0001000"},
    {false, 43, "00000101100"},
    {true, 0, "1"},
    {true, 1, "010"},
    {true, -1, "011"},
    {true, 2, "00100"},
    {true, -2, "00101"},
    {true, -26, "00000110101"},
    {false, 0xFFFFFFFE, "0000000000000000000000000000000 11111111111111111111111111111111"},
};

TEST(VideoBitStream, ExpGolombCodesAreWrittenAndReadAsTheTablesGive) {
    for (const Code_Case& c : kCodes) {
        SCOPED_TRACE(std::to_string(c.value));
        uint8_t buf[16] = {};
        Bit_Writer w(buf, sizeof buf);
        if (c.is_signed) {
            w.Se(static_cast<int32_t>(c.value));
        } else {
            w.Ue(static_cast<uint32_t>(c.value));
        }
        const std::vector<uint8_t> want = Bits_Of(c.bits);
        ASSERT_TRUE(w.Ok());
        EXPECT_EQ(std::vector<uint8_t>(buf, buf + w.Bytes()), want);

        Bit_Reader r(want.data(), want.size());
        const int64_t got = c.is_signed ? int64_t{r.Se()} : int64_t{r.Ue()};
        EXPECT_EQ(got, c.value);
        EXPECT_TRUE(r.Ok());
    }
}

TEST(VideoBitStream, ReaderFlagsReadsPastTheEnd) {
    const uint8_t one[1] = {0x00};
    Bit_Reader r(one, 1);
    EXPECT_EQ(r.Ue(), 0u);  // eight zeros and no one bit: an unfinished code
    EXPECT_FALSE(r.Ok());

    const uint8_t b[1] = {0xA5};
    Bit_Reader r2(b, 1);
    EXPECT_EQ(r2.Bits(8), 0xA5u);
    EXPECT_TRUE(r2.Ok());
    EXPECT_EQ(r2.Bits(1), 0u);
    EXPECT_FALSE(r2.Ok());
}

TEST(VideoBitStream, WriterRefusesToPassItsCapacity) {
    uint8_t buf[2] = {0xEE, 0xEE};
    Bit_Writer w(buf, 1);
    w.Bits(0x7F, 7);
    EXPECT_TRUE(w.Ok());
    w.Bits(0x3, 2);  // one bit too many
    EXPECT_FALSE(w.Ok());
    EXPECT_EQ(buf[1], 0xEE);  // nothing written past the capacity
}

// Copying a bit range lands the same bits at any source and target
// alignment, as the rewrite needs when it moves slice data by a header of
// another length.
TEST(VideoBitStream, CopyMovesBitRangesAtAnyAlignment) {
    uint8_t src[40];
    for (int i = 0; i < 40; ++i) src[i] = static_cast<uint8_t>(i * 37 + 11);
    for (int head = 0; head < 8; ++head) {
        for (size_t from : {0u, 3u, 8u, 13u}) {
            const size_t to = 300 - from % 5;
            uint8_t out[48] = {};
            Bit_Writer w(out, sizeof out);
            w.Bits(0x55, head);
            w.Copy(src, from, to);
            ASSERT_TRUE(w.Ok());
            Bit_Reader got(out, sizeof out), want(src, sizeof src);
            got.Bits(head);
            want.Bits(static_cast<int>(from));
            for (size_t i = from; i < to; ++i)
                ASSERT_EQ(got.Bit(), want.Bit())
                    << "head " << head << " from " << from << " bit " << i;
        }
    }
}

struct Emulation_Case {
    std::vector<uint8_t> rbsp, nal;
};

TEST(VideoBitStream, EmulationPreventionBytesAreInsertedAndRemoved) {
    const Emulation_Case cases[] = {
        {{0x00, 0x00, 0x00}, {0x00, 0x00, 0x03, 0x00}},
        {{0x00, 0x00, 0x01}, {0x00, 0x00, 0x03, 0x01}},
        {{0x00, 0x00, 0x02}, {0x00, 0x00, 0x03, 0x02}},
        {{0x00, 0x00, 0x03}, {0x00, 0x00, 0x03, 0x03}},
        {{0x00, 0x00, 0x04}, {0x00, 0x00, 0x04}},
        {{0x00, 0x00, 0x00, 0x00, 0x01}, {0x00, 0x00, 0x03, 0x00, 0x00, 0x03, 0x01}},
        {{0x00, 0x01, 0x00, 0x00, 0x80}, {0x00, 0x01, 0x00, 0x00, 0x80}},
        {{0x41, 0x9A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80},
         {0x41, 0x9A, 0x00, 0x00, 0x03, 0x00, 0x00, 0x03, 0x00, 0x80}},
    };
    for (const Emulation_Case& c : cases) {
        uint8_t buf[32];
        const size_t n = Rbsp_To_Nal(c.rbsp.data(), c.rbsp.size(), buf, sizeof buf);
        EXPECT_EQ(std::vector<uint8_t>(buf, buf + n), c.nal);
        const size_t m = Nal_To_Rbsp(c.nal.data(), c.nal.size(), buf, sizeof buf);
        EXPECT_EQ(std::vector<uint8_t>(buf, buf + m), c.rbsp);
    }
    // Either direction reports a result that does not fit.
    const uint8_t zeros[3] = {0, 0, 0};
    uint8_t small[3];
    EXPECT_EQ(Rbsp_To_Nal(zeros, 3, small, sizeof small), 0u);
    const uint8_t four[4] = {1, 2, 3, 4};
    EXPECT_EQ(Nal_To_Rbsp(four, 4, small, sizeof small), 0u);
}

TEST(VideoBitStream, StopBitIsTheLastOneBit) {
    const uint8_t a[] = {0x12, 0x80};
    EXPECT_EQ(Rbsp_Stop_Bit(a, 2), 8u);
    const uint8_t b[] = {0x12, 0x34, 0x00, 0x00};
    EXPECT_EQ(Rbsp_Stop_Bit(b, 4), 13u);
    const uint8_t c[] = {0x00, 0x00};
    EXPECT_EQ(Rbsp_Stop_Bit(c, 2), 16u);
}

}  // namespace
}  // namespace vistrel::sim
