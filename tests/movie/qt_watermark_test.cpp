// The backup mark: codes, rotation, word sum, the seed and the checksum of
// the video samples.
#include <gtest/gtest.h>

#include <cstring>

#include "core/bytes.h"
#include "movie/movie_fixture.h"
#include "movie/qt_samples.h"
#include "movie/qt_watermark.h"

namespace vistrel {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(QtWatermark, KeyPairFitsSixteenBitsAndInverts) {
    RSA_Var_STRUCT_H rsa;
    RSA_init(rsa);
    EXPECT_LT(rsa.n, 65536u);
    EXPECT_NE(rsa.e % 3, 0u);
    EXPECT_EQ(uint64_t(rsa.e) * rsa.d % rsa.totient, 1u);
    RSA_Var_STRUCT_H inverse = rsa;
    inverse.e = rsa.d;
    for (uint32_t x : {0u, 1u, 2u, 77u, 255u}) {
        const uint32_t code = RSA_encode(rsa, x);
        EXPECT_LT(code, 65536u);
        EXPECT_EQ(RSA_encode(inverse, code), x);
    }
    EXPECT_EQ(RSA_encode(RSA_Var_STRUCT_H{}, 5), 0u);
}

TEST(QtWatermark, FinishingCodesRotatesAndSums) {
    uint8_t r[kQtMarkSize];
    for (uint32_t i = 0; i < kQtMarkSize; ++i) r[i] = uint8_t(i * 7 + 1);
    put_u32le(r, 1);
    put_u32le(r + 4, 0x00000100);
    const uint32_t word20 = get_u32le(r + 80);
    Watermark_Checksum(r, 1);
    EXPECT_EQ(Bytes(r + 0x88, r + 0x90), (Bytes{2, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Bytes(r + 0x90, r + 0x98), (Bytes{0, 0, 2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(get_u32le(r), 0u);
    EXPECT_EQ(get_u32le(r + 4), 0u);
    EXPECT_EQ(get_u32le(r + 80), (word20 << 1) | (word20 >> 31));
    uint32_t sum = 0;
    for (uint32_t i = 0; i < 39; ++i) sum += get_u32le(r + 4 * i);
    EXPECT_EQ(get_u32le(r + 156), sum);
}

TEST(QtWatermark, SeedFirstKeyFrameAndChecksumOfLaterSamples) {
    const auto path = testing::Movie_Temp_Dir("mark") / "f.mov";
    ASSERT_TRUE(testing::Create_Empty(path));
    uint8_t record[kQtMarkSize] = {};
    put_u32le(record + 36, 0x11223344);
    put_u32le(record + 100, 0x800000AB);
    QT_Writer w;
    INet_BackUp_Init(w, path.c_str(), 1000, 2000, record);
    Bytes key = testing::Make_Unit(kUnitKindVideo, 1000, 0, true, 4, 44, 30);
    key[kFHeadCamByteAt] = 0x50;  // camera 5
    key[kFHeadLenWordAt] = 0x9C;  // the mark byte
    Frame_Data_Adjust(w, key.data(), uint32_t(key.size()));
    EXPECT_EQ(get_u32le(w.Watermark_Var), 0x11223344u);  // the first sample is not summed
    EXPECT_EQ(get_u32le(w.Watermark_Var + 4), 0x11223344u);
    EXPECT_EQ(Bytes(w.Watermark_Var + 8, w.Watermark_Var + 12), (Bytes{0x9C, 5, 30, 44}));
    Bytes p = testing::Make_Unit(kUnitKindVideo, 1000, 1, false, 4, 44, 30);
    Frame_Data_Adjust(w, p.data(), uint32_t(p.size()));
    const Bytes file = testing::Read_File(path);
    uint32_t sum = 0x11223344;
    for (uint32_t i = 0; i < w.Video_Size_Buf[1]; i += 4)
        sum += get_u32le(file.data() + w.Video_Pos_Buf[1] + i);
    EXPECT_EQ(get_u32le(w.Watermark_Var), sum);
    ASSERT_EQ(QT_Finish_File(w), 0);
    // The mark sits right before the padding and closes with its word sum.
    const Bytes out = testing::Read_File(path);
    const uint32_t mdat = get_u32be(out.data() + 40);
    const uint32_t moov = get_u32be(out.data() + 40 + mdat);
    const uint8_t* mark = out.data() + 40 + mdat + moov;
    EXPECT_EQ(get_u32le(mark + 100), 0x00000157u);  // carried through, rotated
    uint32_t words = 0;
    for (uint32_t i = 0; i < 39; ++i) words += get_u32le(mark + 4 * i);
    EXPECT_EQ(get_u32le(mark + 156), words);
    EXPECT_EQ(get_u32le(mark + 36), (0x11223344u << 1) | (0x11223344u >> 31));
    // The record as delivered is left for the next file of the download.
    EXPECT_EQ(get_u32le(record + 36), 0x11223344u);
}

}  // namespace
}  // namespace vistrel
