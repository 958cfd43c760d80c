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

// The tests go from the arithmetic up to the finished file: RSA_init derives a pair from a key,
// RSA_encode turns one byte into a code, and Watermark_Checksum uses these codes to finish a mark
// record. RSA_init has to run first, as the other two work on the pair it fills. Key settings are
// parsed as text, with the option ahead of the environment. The last test follows a record through
// a QT_Writer, which sums samples while writing and places the mark in QT_Finish_File.
TEST(QtWatermark, TheDefaultKeyIsTheTextbookPairFitsSixteenBitsAndInverts) {
    RSA_Var_STRUCT_H rsa;
    RSA_init(rsa, Watermark_Key{});
    EXPECT_EQ(rsa.n, 251u * 241u);
    EXPECT_EQ(rsa.totient, 250u * 240u);
    EXPECT_EQ(rsa.e, 7u);
    EXPECT_EQ(rsa.d, 17143u);
    RSA_Var_STRUCT_H inverse = rsa;
    // With d as the exponent the same function decodes, because 7 * 17143 = 120001 is 1 modulo the
    // totient 60 000. Inputs must stay below n.
    inverse.e = rsa.d;
    for (uint32_t x : {0u, 1u, 2u, 77u, 255u}) {
        const uint32_t code = RSA_encode(rsa, x);
        // n is 60491, so a code always fits the 16 bits it has in the mark.
        EXPECT_LT(code, 65536u);
        EXPECT_EQ(RSA_encode(inverse, code), x);
    }
    // The codes every file has carried so far.
    EXPECT_EQ(RSA_encode(rsa, 77), 8679u);
    EXPECT_EQ(RSA_encode(rsa, 200), 34884u);
    // A pair that RSA_init has not filled gives 0 for any input such as this 5, rather than a
    // division by n.
    EXPECT_EQ(RSA_encode(RSA_Var_STRUCT_H{}, 5), 0u);
    // An exponent with the factor 3 has no inverse: it is moved on by 2.
    RSA_init(rsa, Watermark_Key{251, 241, 9});
    // 60 000 is made of the factors 2, 3 and 5 only, so 9 fails and 11 is the next odd number that
    // has an inverse.
    EXPECT_EQ(rsa.e, 11u);
    EXPECT_EQ(uint64_t(rsa.e) * rsa.d % rsa.totient, 1u);
}

TEST(QtWatermark, KeySettingsAreCheckedAndTakenFromTheOptionThenTheEnvironment) {
    struct Case {
        const char* text;
        const char* error;  // part of the reason; null when the key is taken
    } const cases[] = {
        {"251,241,7", nullptr},
        {"257,251,7", nullptr},
        {"251,241,9", nullptr},  // taken as 11, as RSA_init does
        {"251,241", "expected P,Q,E"},
        {"251,241,7,1", "expected P,Q,E"},
        {"251,,7", "expected P,Q,E"},
        {"251,241,-7", "expected P,Q,E"},
        {" 251,241,7", "expected P,Q,E"},
        {"251,241,1234567890", "expected P,Q,E"},
        {"250,241,7", "two different primes"},
        {"251,251,7", "two different primes"},
        {"257,263,7", "from 256 to 65536, not 67591"},
        {"7,11,7", "from 256 to 65536, not 77"},
        {"251,241,5", "an inverse"},  // the totient 60 000 holds the factor 5
        {"251,241,1", "above 1"},
    };
    for (const Case& c : cases) {
        // Values no valid key has, so a refused text that still wrote into the key would be
        // noticed.
        Watermark_Key key{1, 2, 3};
        std::string error;
        const bool ok = Parse_Watermark_Key(c.text, key, error);
        EXPECT_EQ(ok, c.error == nullptr) << c.text << ": " << error;
        if (c.error != nullptr) {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
            EXPECT_EQ(key.p, 1u) << "a refused text leaves the key as it was";
        }
    }

    Watermark_Key key;
    std::string error;
    // Neither source is set, so the default pair stays: 251 * 241 = 60491.
    ASSERT_TRUE(Watermark_Key_Setting("", nullptr, key, error));
    EXPECT_EQ(key.p * key.q, 60491u);
    ASSERT_TRUE(Watermark_Key_Setting("", "257,251,7", key, error));
    EXPECT_EQ(key.p, 257u);
    ASSERT_TRUE(Watermark_Key_Setting("251,241,7", "257,251,7", key, error));
    EXPECT_EQ(key.p, 251u) << "the option wins over the environment";
    EXPECT_FALSE(Watermark_Key_Setting("", "1,2,3", key, error));
    // rfind with position 0 tests for a prefix; the reason must open with the name of the setting
    // that was wrong.
    EXPECT_EQ(error.rfind("VISTREL_WATERMARK_KEY: ", 0), 0u) << error;
    EXPECT_FALSE(Watermark_Key_Setting("1,2,3", nullptr, key, error));
    EXPECT_EQ(error.rfind("--watermark-key: ", 0), 0u) << error;
}

TEST(QtWatermark, AnotherKeyChangesTheCodesAndTheWordSumOnly) {
    uint8_t a[kQtMarkSize], b[kQtMarkSize];
    for (uint32_t i = 0; i < kQtMarkSize; ++i) a[i] = uint8_t(i * 13 + 5);
    put_u32le(a, 0x00C84D02);      // bytes 2, 77, 200, 0
    // 0 and 1 raised to any power stay themselves, so the codes at 0x90 agree for both keys, as
    // checked below.
    put_u32le(a + 4, 0x00000100);  // bytes 0, 1, 0, 0: the same codes with any key
    std::memcpy(b, a, sizeof a);
    RSA_Var_STRUCT_H usual, other;
    RSA_init(usual, Watermark_Key{});
    RSA_init(other, Watermark_Key{257, 251, 7});
    Watermark_Checksum(a, 1, usual);
    Watermark_Checksum(b, 1, other);
    // Codes 128, 8679, 34884 and 0 against 128, 2655, 62996 and 0, rotated.
    EXPECT_EQ(get_u16le(a + 0x88 + 2), uint16_t(8679 << 1));
    // Bytes 0 to 3 become four 16-bit codes from 0x88 on, and each 32-bit word is then rotated
    // left by one. The second code is the upper half of its word, and the code 128 below it passes
    // no bit up, so it is simply doubled: 2655 becomes 5310.
    EXPECT_EQ(get_u16le(b + 0x88 + 2), uint16_t(2655 << 1));
    EXPECT_EQ(Bytes(a, a + 0x88), Bytes(b, b + 0x88));
    EXPECT_NE(Bytes(a + 0x88, a + 0x90), Bytes(b + 0x88, b + 0x90));
    EXPECT_EQ(Bytes(a + 0x90, a + 156), Bytes(b + 0x90, b + 156));
    // The closing sum covers the code words, so it has to differ as well.
    EXPECT_NE(get_u32le(a + 156), get_u32le(b + 156));
}

TEST(QtWatermark, FinishingCodesRotatesAndSums) {
    uint8_t r[kQtMarkSize];
    for (uint32_t i = 0; i < kQtMarkSize; ++i) r[i] = uint8_t(i * 7 + 1);
    put_u32le(r, 1);
    put_u32le(r + 4, 0x00000100);
    const uint32_t word20 = get_u32le(r + 80);
    RSA_Var_STRUCT_H rsa;
    RSA_init(rsa, Watermark_Key{});
    Watermark_Checksum(r, 1, rsa);
    EXPECT_EQ(Bytes(r + 0x88, r + 0x90), (Bytes{2, 0, 0, 0, 0, 0, 0, 0}));
    // Bytes 0, 1, 0, 0 give the codes 0 and 1 in the first word, 0x00010000, which rotates to
    // 0x00020000.
    EXPECT_EQ(Bytes(r + 0x90, r + 0x98), (Bytes{0, 0, 2, 0, 0, 0, 0, 0}));
    // The eight source bytes are cleared once their codes are stored.
    EXPECT_EQ(get_u32le(r), 0u);
    EXPECT_EQ(get_u32le(r + 4), 0u);
    EXPECT_EQ(get_u32le(r + 80), (word20 << 1) | (word20 >> 31));
    uint32_t sum = 0;
    // The sum runs over the 39 words before offset 156 as they stand after the rotation, modulo
    // 2^32.
    for (uint32_t i = 0; i < 39; ++i) sum += get_u32le(r + 4 * i);
    EXPECT_EQ(get_u32le(r + 156), sum);
}

TEST(QtWatermark, SeedFirstKeyFrameAndChecksumOfLaterSamples) {
    const auto path = testing::Movie_Temp_Dir("mark") / "f.mov";
    ASSERT_TRUE(testing::Create_Empty(path));
    uint8_t record[kQtMarkSize] = {};
    // The word at 36 seeds the running checksum. The one at 100 has its top bit set, so the
    // rotation must bring that bit round to the bottom: 0x156 + 1.
    put_u32le(record + 36, 0x11223344);
    put_u32le(record + 100, 0x800000AB);
    QT_Writer w;
    INet_BackUp_Init(w, path.c_str(), 1000, 2000, record);
    Bytes key = testing::Make_Unit(kUnitKindVideo, 1000, 0, true, 4, 44, 30);
    // The camera number is the upper half of this byte, so 0x50 appears as 5 in the writer's
    // record.
    key[kFHeadCamByteAt] = 0x50;  // camera 5
    key[kFHeadLenWordAt] = 0x9C;  // the mark byte
    Frame_Data_Adjust(w, key.data(), uint32_t(key.size()));
    EXPECT_EQ(get_u32le(w.Watermark_Var), 0x11223344u);  // the first sample is not summed
    EXPECT_EQ(get_u32le(w.Watermark_Var + 4), 0x11223344u);
    EXPECT_EQ(Bytes(w.Watermark_Var + 8, w.Watermark_Var + 12), (Bytes{0x9C, 5, 30, 44}));
    Bytes p = testing::Make_Unit(kUnitKindVideo, 1000, 1, false, 4, 44, 30);
    Frame_Data_Adjust(w, p.data(), uint32_t(p.size()));
    const Bytes file = testing::Read_File(path);
    // The sum starts from the seed and adds the second sample as it stands in the file, length
    // prefix and trailer included. Its size is 256 - 32 + 64 = 288, a multiple of 4, so the loop
    // stays inside it.
    uint32_t sum = 0x11223344;
    for (uint32_t i = 0; i < w.Video_Size_Buf[1]; i += 4)
        sum += get_u32le(file.data() + w.Video_Pos_Buf[1] + i);
    EXPECT_EQ(get_u32le(w.Watermark_Var), sum);
    ASSERT_EQ(QT_Finish_File(w), 0);
    // The mark sits right before the padding and closes with its word sum.
    const Bytes out = testing::Read_File(path);
    // The size fields are big-endian and count their own header, so adding them up from offset 40
    // leads over mdat and moov to the mark.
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
