// The movie header fields players read, checked by walking the written file
// with a reader of our own: the recording's dates, the volume, the track
// IDs, the handler names, the avcC record, the text track on the movie's
// clock, and the sound track as long as its sound.
#include <gtest/gtest.h>

#include <cctype>

#include "core/A_Function.h"
#include "core/bytes.h"
#include "movie/movie_boxes.h"
#include "movie/movie_fixture.h"
#include "movie/qt_format.h"
#include "movie/qt_samples.h"
#include "movie/qt_watermark.h"

namespace vistrel {
namespace {

using testing::Box;
using testing::Boxes;
using testing::Make_Unit;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kFps = 25;
constexpr uint32_t kSamplesPerFrame = 8000 / kFps;  // 320, 11 blocks a unit
constexpr uint32_t kCorrection = 3600;

// 2024-02-29 23:59:58 (recorder stamps) and four seconds of 704 x 576
// pictures from frame 3 of it, a key frame a second; with `audio`, each
// picture's sound after it. Every unit carries a stamp correction of an
// hour, so the pictures show 2024-03-01 00:59:58 to 01:00:01. The sound
// stops 10 pictures before the end.
struct Header_File {
    std::filesystem::path path;
    QT_Writer w;
    Bytes file;
    uint32_t first = 0;

    Header_File(const char* name, bool audio, const uint8_t* mark = nullptr) {
        path = testing::Movie_Temp_Dir(name) / "f.mov";
        EXPECT_TRUE(testing::Create_Empty(path));
        first = Time_To_Stamp({2024, 2, 29, 23, 59, 58});
        INet_BackUp_Init(w, path.c_str(), first, first + 60, mark);
        for (uint32_t s = 0; s < 4; ++s) {
            for (uint32_t f = s == 0 ? 3 : 0; f < kFps; ++f) {
                Bytes v = Make_Unit(kUnitKindVideo, first + s, f, f == 0 || s == 0, 4, 44, 36);
                put_u32le(v.data() + kFHeadStampCorrAt, kCorrection);
                EXPECT_GT(Frame_Data_Adjust(w, v.data(), uint32_t(v.size())), 0);
                if (!audio || (s == 3 && f >= kFps - 10)) continue;
                Bytes a = Make_Unit(kUnitKindAudio, first + s, f, false, 11);
                EXPECT_GT(Frame_Data_Adjust(w, a.data(), uint32_t(a.size())), 0);
            }
        }
        EXPECT_EQ(QT_Finish_File(w), 0);
        file = testing::Read_File(path);
    }
};

// Seconds from 1904-01-01 of the pictures' first and last second, worked
// out apart from the writer.
constexpr uint32_t kCreated = 3792099598u;  // 2024-03-01 00:59:58
constexpr uint32_t kModified = kCreated + 3;

std::vector<Box> Traks(const Boxes& b, const Box& moov) {
    std::vector<Box> out;
    for (const Box& c : b.Children(moov))
        if (c.type == "trak") out.push_back(c);
    return out;
}

std::string Handler(const Boxes& b, const Box& trak) {
    return b.bytes(b.Path(trak, "mdia/hdlr").at + 16, 4).empty()
               ? ""
               : std::string(reinterpret_cast<const char*>(
                                 b.bytes(b.Path(trak, "mdia/hdlr").at + 16, 4).data()),
                             4);
}

TEST(QtHeaderFields, DatesVolumeAndTrackIdsAreTheRecordingsOwn) {
    for (const bool audio : {false, true}) {
        Header_File f(audio ? "fields_audio" : "fields", audio);
        const Boxes b(f.file);
        const Box moov = b.Top("moov");
        ASSERT_TRUE(moov.valid());
        const Box mvhd = b.Child(moov, "mvhd");
        ASSERT_EQ(mvhd.size, 108u);
        EXPECT_EQ(b.u32(mvhd.at + 12), kCreated) << "creation: the first picture's real time";
        EXPECT_EQ(b.u32(mvhd.at + 16), kModified) << "modification: the last picture's";
        EXPECT_EQ(b.u32(mvhd.at + 20), 500u);
        const uint32_t d = b.u32(mvhd.at + 24);
        EXPECT_EQ(d, f.w.QTI.frame_count * 20);
        EXPECT_EQ(b.u16(mvhd.at + 32), 0x0100u) << "volume 1.0";
        const uint32_t next_id = b.u32(mvhd.at + 104);

        const std::vector<Box> traks = Traks(b, moov);
        ASSERT_EQ(traks.size(), audio ? 3u : 2u);
        std::vector<uint32_t> ids;
        for (const Box& t : traks) {
            const Box tkhd = b.Child(t, "tkhd");
            const Box mdhd = b.Path(t, "mdia/mdhd");
            ASSERT_TRUE(tkhd.valid() && mdhd.valid());
            const std::string kind = Handler(b, t);
            for (size_t at : {tkhd.at + 12, mdhd.at + 12}) EXPECT_EQ(b.u32(at), kCreated) << kind;
            for (size_t at : {tkhd.at + 16, mdhd.at + 16}) EXPECT_EQ(b.u32(at), kModified) << kind;
            ids.push_back(b.u32(tkhd.at + 20));
            EXPECT_LT(ids.back(), next_id) << kind << ": next_track_ID above every track's";
            // One edit over the whole track, at rate 1.0.
            const Box elst = b.Path(t, "edts/elst");
            EXPECT_EQ(b.u32(elst.at + 12), 1u) << kind;
            EXPECT_EQ(b.u32(elst.at + 16), b.u32(tkhd.at + 28)) << kind;
            EXPECT_EQ(b.u32(elst.at + 20), 0u) << kind;
            EXPECT_EQ(b.u32(elst.at + 24), 0x00010000u) << kind;
        }
        EXPECT_EQ(next_id, audio ? 4u : 3u);
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "distinct track IDs";
    }
}

TEST(QtHeaderFields, HandlerNamesAreCountedAsciiStrings) {
    Header_File f("names", true);
    const Boxes b(f.file);
    const Box moov = b.Top("moov");
    std::vector<std::string> names;
    for (const Box& t : Traks(b, moov)) {
        for (const Box& h : {b.Path(t, "mdia/hdlr"), b.Path(t, "mdia/minf/hdlr")}) {
            ASSERT_TRUE(h.valid());
            const uint8_t n = b.u8(h.at + 32);
            EXPECT_EQ(size_t(n) + 33, h.size) << "the length byte counts the rest of the atom";
            const Bytes text = b.bytes(h.at + 33, n);
            for (uint8_t c : text) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << int(c);
            names.emplace_back(text.begin(), text.end());
        }
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"Apple Video Media Handler", "Apple Alias Data Handler",
                                        "Apple Sound Media Handler", "Apple Alias Data Handler",
                                        "Apple Text Media Handler", "Apple Alias Data Handler"}));
}

TEST(QtHeaderFields, AvcCCarriesTheSpsProfileAndLevelAndNothingAfterThePps) {
    Header_File f("avcc", false);
    const Boxes b(f.file);
    const Box stsd = b.Path(Traks(b, b.Top("moov"))[0], "mdia/minf/stbl/stsd");
    const Box avcc = b.Path(stsd, "avc1/avcC");
    ASSERT_TRUE(avcc.valid());
    const size_t p = avcc.at + 8;
    const uint32_t sps_len = b.u16(p + 6);
    const Bytes sps = b.bytes(p + 8, sps_len);
    ASSERT_EQ(sps.size(), sps_len);
    EXPECT_EQ(sps[0], 0x67);
    EXPECT_EQ(b.u8(p), 1u) << "configuration version";
    EXPECT_EQ(b.u8(p + 1), sps[1]) << "profile";
    EXPECT_EQ(b.u8(p + 2), sps[2]) << "compatibility";
    EXPECT_EQ(b.u8(p + 3), sps[3]) << "level";
    EXPECT_EQ(Bytes(sps.begin() + 1, sps.begin() + 4), (Bytes{66, 0, 30}));
    EXPECT_EQ(b.u8(p + 4), 0xFFu) << "reserved bits, four-byte lengths";
    EXPECT_EQ(b.u8(p + 5), 0xE1u) << "reserved bits, one SPS";
    const size_t pps_at = p + 8 + sps_len;
    EXPECT_EQ(b.u8(pps_at), 1u) << "one PPS";
    const uint32_t pps_len = b.u16(pps_at + 1);
    EXPECT_EQ(b.bytes(pps_at + 3, pps_len), (Bytes{0x68, 0xC9, 0x08, 0x38, 0x80}));
    EXPECT_EQ(pps_at + 3 + pps_len, avcc.at + avcc.size) << "no bytes after the PPS";
}

TEST(QtHeaderFields, TextSamplesRunOnTheMovieClockOneASecond) {
    Header_File f("text", false);
    const Boxes b(f.file);
    const Box moov = b.Top("moov");
    const Box trak = Traks(b, moov)[1];
    ASSERT_EQ(Handler(b, trak), "text");
    const uint32_t d = b.u32(b.Child(moov, "mvhd").at + 24);
    const Box mdhd = b.Path(trak, "mdia/mdhd");
    EXPECT_EQ(b.u32(mdhd.at + 20), 500u) << "the movie's time scale";
    EXPECT_EQ(b.u32(mdhd.at + 24), d);
    // Sample durations: the first second from frame 3, two whole seconds,
    // the last one to the end of the video (one frame of 01:00:01 and the
    // rest of it: frames 0 to 24).
    const Box stts = b.Path(trak, "mdia/minf/stbl/stts");
    std::vector<uint32_t> durations;
    for (uint32_t i = 0, n = b.u32(stts.at + 12); i < n; ++i) {
        for (uint32_t k = 0; k < b.u32(stts.at + 16 + 8 * i); ++k)
            durations.push_back(b.u32(stts.at + 20 + 8 * i));
    }
    EXPECT_EQ(durations, (std::vector<uint32_t>{22 * 20, 500, 500, 500}));
    uint32_t sum = 0;
    for (uint32_t x : durations) sum += x;
    EXPECT_EQ(sum, d);
    // What the samples say, unchanged: the corrected time, three blanks.
    const Box stco = b.Path(trak, "mdia/minf/stbl/stco");
    ASSERT_EQ(b.u32(stco.at + 12), 4u);
    const Bytes first = b.bytes(b.u32(stco.at + 16), kQtTextSampleSize);
    ASSERT_EQ(first.size(), kQtTextSampleSize);
    EXPECT_EQ(std::string(first.begin() + 2, first.begin() + 24), "2024/03/01 00:59:58   ");
    const Bytes last = b.bytes(b.u32(stco.at + 16 + 12), kQtTextSampleSize);
    EXPECT_EQ(std::string(last.begin() + 2, last.begin() + 21), "2024/03/01 01:00:01");
}

TEST(QtHeaderFields, SoundTrackLastsAsLongAsItsSound) {
    Header_File f("sound", true);
    const Boxes b(f.file);
    const Box trak = Traks(b, b.Top("moov"))[1];
    ASSERT_EQ(Handler(b, trak), "soun");
    const Box mdhd = b.Path(trak, "mdia/mdhd");
    EXPECT_EQ(b.u32(mdhd.at + 20), 8000u);
    const uint32_t samples = b.u32(mdhd.at + 24);
    EXPECT_EQ(samples, (f.w.QTI.frame_count - 10) * kSamplesPerFrame)
        << "a frame's sound a picture";
    const uint32_t track = b.u32(b.Child(trak, "tkhd").at + 28);
    EXPECT_EQ(track, (samples * 500 + 4000) / 8000);
}

// The mark after the moov still verifies in a file with every header field
// mended and sound placed with silence: word 39 is the sum of the rotated
// words, and the codes of the running checksum turn back, with the key's
// inverse, into the seed plus every video sample's words but the first
// sample's.
TEST(QtHeaderFields, TheMarkStillVerifiesAgainstTheVideoSamples) {
    uint8_t record[kQtMarkSize] = {};
    for (uint32_t i = 0; i < kQtMarkSize; ++i) record[i] = uint8_t(i * 13 + 5);
    const uint32_t seed = 0x5EED0002;
    put_u32le(record + 4 * kWatermarkSeedWord, seed);
    Header_File f("mark", true, record);
    const Boxes b(f.file);
    const Box moov = b.Top("moov");
    ASSERT_TRUE(moov.valid());
    const size_t mark = moov.at + moov.size;
    ASSERT_LE(mark + kQtMarkSize, f.file.size());
    auto word = [&](uint32_t k) { return get_u32le(f.file.data() + mark + 4 * k); };
    uint32_t sum = 0;
    for (uint32_t k = 0; k < 39; ++k) sum += word(k);
    EXPECT_EQ(word(39), sum) << "word 39";
    // The checksum the writer ran, from the file's own tables.
    const Box stbl = b.Path(Traks(b, moov)[0], "mdia/minf/stbl");
    const Box stsz = b.Child(stbl, "stsz"), stco = b.Child(stbl, "stco");
    const uint32_t count = b.u32(stsz.at + 16);
    ASSERT_EQ(count, b.u32(stco.at + 12));
    uint32_t checksum = seed;
    for (uint32_t i = 1; i < count; ++i) {
        const uint32_t size = b.u32(stsz.at + 20 + 4 * i), at = b.u32(stco.at + 16 + 4 * i);
        for (uint32_t k = 0; k + 4 <= size; k += 4) checksum += get_u32le(f.file.data() + at + k);
    }
    RSA_Var_STRUCT_H rsa;
    RSA_init(rsa, Watermark_Key{});
    auto decode = [&](uint32_t code) {
        uint64_t x = 1;
        for (uint32_t i = 0; i < rsa.d; ++i) x = x * code % rsa.n;
        return uint32_t(x);
    };
    uint32_t decoded = 0, decoded_seed = 0;
    for (uint32_t k = 0; k < 4; ++k) {
        // The codes sit in words 34 to 37, rotated left by one bit.
        const uint32_t w0 = word(34 + k / 2), w1 = word(36 + k / 2);
        const uint32_t r0 = (w0 >> 1) | (w0 << 31), r1 = (w1 >> 1) | (w1 << 31);
        decoded |= decode((k % 2 ? r0 >> 16 : r0) & 0xFFFF) << (8 * k);
        decoded_seed |= decode((k % 2 ? r1 >> 16 : r1) & 0xFFFF) << (8 * k);
    }
    EXPECT_EQ(decoded, checksum) << "the running checksum of the video samples";
    EXPECT_EQ(decoded_seed, seed);
    // Bytes 8 to 11: the first key frame's mark byte, camera, height, width.
    const uint32_t w2 = word(2);
    EXPECT_EQ(((w2 >> 1) | (w2 << 31)) >> 16, (44u << 8) | 36u);
}

}  // namespace
}  // namespace vistrel
