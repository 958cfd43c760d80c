// Video samples, skip samples, audio chunks and text samples as they land
// in the file, and random units that must never make the writer leave its
// tables or buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "core/A_Function.h"
#include "core/bytes.h"
#include "movie/movie_fixture.h"
#include "movie/qt_samples.h"

namespace vistrel {
namespace {

using testing::Create_Empty;
using testing::Make_Unit;
using testing::Movie_Temp_Dir;
using testing::Read_File;
using Bytes = std::vector<uint8_t>;

// The tests hand units made by Make_Unit to Frame_Data_Adjust, then compare the writer's tables
// and the bytes it left in the file. Writer_File ties one writer to one new file; the constructor
// creates the file before it initialises the writer with the time range. Put sends a single unit
// as a group of its own, and Sample follows the position and size tables back into the file. The
// later tests push the limits: units to be dropped, a full text table, and random groups.
struct Writer_File {
    std::filesystem::path path;
    QT_Writer w;
    explicit Writer_File(const char* name, uint32_t start = 1000, uint32_t end = 5000) {
        path = Movie_Temp_Dir(name) / "f.mov";
        EXPECT_TRUE(Create_Empty(path));
        INet_BackUp_Init(w, path.c_str(), start, end, nullptr);
    }
    // The unit is taken by value, since the writer gets a pointer it may write through; a test can
    // put the same unit twice.
    int32_t Put(Bytes u) { return Frame_Data_Adjust(w, u.data(), uint32_t(u.size())); }
    Bytes Sample(uint32_t i) const {
        const Bytes file = Read_File(path);
        const uint32_t at = w.Video_Pos_Buf[i], size = w.Video_Size_Buf[i];
        return Bytes(file.begin() + at, file.begin() + at + size);
    }
};

TEST(QtSamples, VideoSampleHidesTheFrameHeadUnderOneLengthPrefix) {
    Writer_File f("vsample");
    Bytes unit = Make_Unit(kUnitKindVideo, 1000, 0, true, 16);  // 1 024 bytes
    // Copied before the unit is put, to be found again in the trailer of the sample.
    const Bytes head(unit.begin(), unit.begin() + 32);
    EXPECT_EQ(f.Put(unit), 1);  // the group's KiB
    ASSERT_EQ(f.w.QTI.frame_count, 1u);
    const Bytes s = f.Sample(0);
    // 16 blocks of 64 bytes are 1024; less the 32 of the head and plus a 64-byte trailer that
    // makes 1056. The prefix 00 00 04 1C is 1052, the sample without its own 4 length bytes, and
    // the trailer starts at 1056 - 64 = 992.
    ASSERT_EQ(s.size(), 1056u);
    EXPECT_EQ(Bytes(s.begin(), s.begin() + 5), (Bytes{0x00, 0x00, 0x04, 0x1C, 0x65}));
    EXPECT_EQ(f.w.Video_Pos_Buf[0], 48u + 58u);  // behind the file head and one text sample
    const uint8_t* trailer = s.data() + 992;
    EXPECT_EQ(Bytes(trailer, trailer + 4), (Bytes{0, 0, 0, 2}));
    EXPECT_EQ(Bytes(trailer + 4, trailer + 36), head);
    EXPECT_TRUE(std::all_of(trailer + 36, trailer + 64, [](uint8_t b) { return b == 0; }));
}

// A head that holds a start code keeps it broken by one 03; the trailer
// keeps its 64 bytes and no 00 00 01 is left in it.
TEST(QtSamples, FrameHeadTrailerNeverHoldsAStartCode) {
    struct Case {
        const char* name;
        Bytes head;
        Bytes trailer_start;  // the trailer's first bytes after 00 00 00 02
    };
    Bytes ordinary = Make_Unit(kUnitKindVideo, 1000, 0, true, 16);
    ordinary.resize(32);
    Bytes long_unit = Make_Unit(kUnitKindVideo, 1000, 0, true, 0x0101);
    long_unit.resize(32);
    Bytes escaped = long_unit;
    escaped.insert(escaped.begin() + 18, 0x03);  // 00 00 | 03 | 01 01
    const Bytes worst = [] {
        // Eleven triples make 33 bytes, cut to 32: ten whole 00 00 01 and a final 00 00. With ten
        // 03 bytes added the head takes 42, which with the 4 bytes before it still fits the 64 of
        // the trailer.
        Bytes b;
        while (b.size() < 32) b.insert(b.end(), {0, 0, 1});
        b.resize(32);
        return b;
    }();
    Bytes worst_escaped;
    for (size_t i = 0; i < 32; ++i) {
        if (worst[i] == 1) worst_escaped.push_back(3);
        worst_escaped.push_back(worst[i]);
    }
    const Case cases[] = {{"ordinary head", ordinary, ordinary},
                          {"257 blocks: len_word 00 00 01 01", long_unit, escaped},
                          {"00 00 01 over and over", worst, worst_escaped}};
    for (const Case& c : cases) {
        uint8_t t[kQtTrailerSize];
        // A fill other than zero shows up any byte at the end that Hide_Frame_Head fails to write.
        std::memset(t, 0xEE, sizeof t);
        Hide_Frame_Head(c.head.data(), t);
        EXPECT_EQ(Bytes(t, t + 4), (Bytes{0, 0, 0, 2})) << c.name;
        EXPECT_EQ(Bytes(t + 4, t + 4 + c.trailer_start.size()), c.trailer_start) << c.name;
        EXPECT_TRUE(std::all_of(t + 4 + c.trailer_start.size(), t + kQtTrailerSize, [](uint8_t b) {
            return b == 0;
        })) << c.name;
        for (uint32_t i = 0; i + 2 < kQtTrailerSize; ++i) {
            EXPECT_FALSE(t[i] == 0 && t[i + 1] == 0 && t[i + 2] == 1) << c.name << " at " << i;
        }
    }
}

TEST(QtSamples, GapOfOneSecondIsFilledWithSkipSamples) {
    Writer_File f("gap");
    f.Put(Make_Unit(kUnitKindVideo, 1000, 0, true, 4));
    f.Put(Make_Unit(kUnitKindVideo, 1001, 0, false, 4));
    // Both units are frame 0 of their second, so at 30 frames a second 29 places lie between them:
    // 1 + 29 + 1 = 31.
    ASSERT_EQ(f.w.QTI.frame_count, 31u);  // key, 29 skips, the P frame
    for (uint32_t i = 1; i <= 29; ++i) {
        ASSERT_EQ(f.w.Video_Size_Buf[i], 32u) << i;
    }
    // 704 x 480 skip sample with frame_num 1, then 2, ...
    const Bytes first = f.Sample(1);
    EXPECT_EQ(first,
              (Bytes{0, 0, 0, 0x1C, 0x41, 0x9A, 0x21, 0x85, 0x00, 0x29, 0x4C, 0, 0, 0, 0, 0,
                     0, 0, 0, 0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 0}));
    // The two bytes at 5 are 0x9A01 + 0x20 * frame_num, with frame_num counted modulo 16: 2 gives
    // 9A 41, 15 gives 9B E1, and 16 is back at 9A 01.
    EXPECT_EQ(f.Sample(2)[6], 0x41);
    EXPECT_EQ(f.Sample(15)[5], 0x9B);  // frame_num 15: 9B E1
    EXPECT_EQ(f.Sample(15)[6], 0xE1);
    EXPECT_EQ(f.Sample(16)[6], 0x01);  // and round to 0
    // The P frame after 29 skips: frame_num (1 + 29) mod 16 = 14.
    const Bytes p = f.Sample(30);
    // 0x9A01 + 0x1C0 = 0x9BC1. The skips use up frame numbers, so the number in the P frame has to
    // be rewritten to follow them.
    EXPECT_EQ(get_u16be(p.data() + 5), 0x9A01 + 0x20 * 14);
    // Text samples: one for each second.
    EXPECT_EQ(f.w.QTI.text_count, 2u);
}

TEST(QtSamples, PredictedFrameAfterThreeSkipsIsFourAboveTheKeyFrame) {
    Writer_File f("fnum");
    f.Put(Make_Unit(kUnitKindVideo, 1000, 0, true, 4));
    f.Put(Make_Unit(kUnitKindVideo, 1000, 4, false, 4));  // frames 1 to 3 missing
    ASSERT_EQ(f.w.QTI.frame_count, 5u);
    // The skips take numbers 1 to 3, so the frame carries 4, which is 9A 81.
    EXPECT_EQ(get_u16be(f.Sample(4).data() + 5), 0x9A01 + 0x20 * 4);
}

TEST(QtSamples, SkipSampleBytesForEverySize) {
    struct Case {
        uint32_t w, h;
        uint8_t b[4];
    } cases[] = {{640, 240, {0x85, 0x00, 0x4B, 0x30}}, {704, 576, {0x85, 0x00, 0x31, 0x8C}},
                 {960, 576, {0x85, 0x00, 0x10, 0xE3}}, {480, 288, {0x85, 0x00, 0x43, 0xB0}},
                 {352, 240, {0x85, 0x00, 0xA5, 0xC0}}, {640, 480, {0x83, 0x00, 0x09, 0x63}}};
    // The frame number is 3 throughout, hence 0x9A61; the four bytes after it are what changes
    // with the picture size.
    for (const Case& c : cases) {
        uint8_t s[kQtSkipSampleSize];
        Make_Skip_Sample(c.w, c.h, 3, s);
        EXPECT_EQ(get_u32be(s), 28u);
        EXPECT_EQ(s[4], 0x41);
        EXPECT_EQ(get_u16be(s + 5), 0x9A61);
        EXPECT_EQ(0, std::memcmp(s + 7, c.b, 4)) << c.w << "x" << c.h;
    }
}

TEST(QtSamples, AudioChunkIsTheHighByteWithTheOffset) {
    for (uint32_t offset : {0u, 0x80u}) {
        Writer_File f("audio");
        f.w.Audio_Offset = offset;
        f.Put(Make_Unit(kUnitKindVideo, 1000, 0, true, 4));
        // 1 088 bytes, 512 samples (64 ms): units at frames 0 and 2 follow
        // on from each other within the half frame the writer allows.
        Bytes a = Make_Unit(kUnitKindAudio, 1000, 0, false, 17);
        for (uint32_t i = 0; i < 528; ++i)
            put_u16le(a.data() + 32 + 2 * i, uint16_t(i * 0x0100 + 7));
        f.Put(a);
        put_u32le(a.data() + kFHeadKindWordAt, get_u32le(a.data() + kFHeadKindWordAt) + 2);
        f.Put(a);
        ASSERT_EQ(f.w.QTI.audio_chunks, 2u);
        EXPECT_EQ(f.w.QTI.audio_bytes, 1024u);
        EXPECT_EQ(f.w.QTI.audio_entries, 1u);  // the same chunk size needs one stsc entry
        EXPECT_EQ(f.w.Audio_Size_Buf[0].samples_per_chunk, 512u);
        const Bytes file = Read_File(f.path);
        const uint32_t at = f.w.Audio_Pos_Buf[1];
        for (uint32_t i : {0u, 1u, 200u, 511u}) {
            EXPECT_EQ(file[at + i], uint8_t(i + offset)) << i;
        }
        Bytes shorter = Make_Unit(kUnitKindAudio, 1000, 4, false, 9);
        f.Put(shorter);
        EXPECT_EQ(f.w.QTI.audio_entries, 2u);
        EXPECT_EQ(f.w.Audio_Size_Buf[1].first_chunk, 3u);
        EXPECT_EQ(f.w.Audio_Size_Buf[1].samples_per_chunk, 256u);
    }
}

// Two seconds of 25-frame pictures from 1000 frame 0, and the sound units
// of the frames listed, each 320 samples (one frame) and each after the
// picture of its frame; a sound unit listed after frame 49 comes last.
struct Sound_Case {
    const char* name;
    std::vector<uint32_t> sound_frames;
    uint32_t silence;  // samples of silence the writer adds
    uint32_t samples;  // samples of the track
};

TEST(QtSamples, SoundIsPlacedAtItsOwnPicturesTime) {
    std::vector<uint32_t> all, late_start, with_gap;
    for (uint32_t k = 0; k < 50; ++k) {
        all.push_back(k);
        if (k >= 8) late_start.push_back(k);
        if (k < 10 || k >= 30) with_gap.push_back(k);
    }
    std::vector<uint32_t> repeated = all;
    repeated.push_back(5);  // again, when the track is already past it
    const Sound_Case cases[] = {
        {"in step", all, 0, 50 * 320},
        {"first eight units lost", late_start, 8 * 320, 50 * 320},
        {"twenty frames of sound missing", with_gap, 20 * 320, 50 * 320},
        {"a unit the track is past", repeated, 0, 50 * 320},
    };
    for (const Sound_Case& c : cases) {
        Writer_File f("sound_place");
        f.w.Audio_Offset = 0x80;
        size_t next = 0;
        auto sound = [&](uint32_t k) {
            Bytes a = Make_Unit(kUnitKindAudio, 1000 + k / 25, k % 25, false, 11);
            for (uint32_t i = 0; i < 320; ++i) put_u16le(a.data() + 32 + 2 * i, 0x1000);
            f.Put(a);
        };
        for (uint32_t k = 0; k < 50; ++k) {
            f.Put(Make_Unit(kUnitKindVideo, 1000 + k / 25, k % 25, k % 25 == 0, 4, 44, 36));
            while (next < c.sound_frames.size() && c.sound_frames[next] == k)
                sound(c.sound_frames[next++]);
        }
        while (next < c.sound_frames.size()) sound(c.sound_frames[next++]);
        EXPECT_EQ(f.w.QTI.audio_silence, c.silence) << c.name;
        EXPECT_EQ(f.w.QTI.audio_bytes, c.samples) << c.name;
        EXPECT_EQ(f.w.QTI.audio_dropped, 0u) << c.name;
        // The track, chunk after chunk: silence (0x80) where sound is
        // missing, the samples (0x10 + 0x80) where it came.
        const Bytes file = Read_File(f.path);
        uint32_t entry = 0, k = 0;
        for (uint32_t chunk = 0; chunk < f.w.QTI.audio_chunks; ++chunk) {
            if (entry + 1 < f.w.QTI.audio_entries &&
                f.w.Audio_Size_Buf[entry + 1].first_chunk == chunk + 1)
                ++entry;
            const uint32_t n = f.w.Audio_Size_Buf[entry].samples_per_chunk;
            for (uint32_t i = 0; i < n; ++i, ++k) {
                const bool missing = std::find(c.sound_frames.begin(), c.sound_frames.end(),
                                               k / 320) == c.sound_frames.end();
                ASSERT_EQ(file[f.w.Audio_Pos_Buf[chunk] + i], missing ? 0x80 : 0x90)
                    << c.name << ": sample " << k;
            }
        }
        EXPECT_EQ(k, c.samples) << c.name;
    }
}

TEST(QtSamples, ASoundUnitWhoseLengthLiesKeepsWhatCameAndThePicturesGoOn) {
    Writer_File f("sound_length");
    f.Put(Make_Unit(kUnitKindVideo, 1000, 0, true, 4, 44, 36));
    Bytes a = Make_Unit(kUnitKindAudio, 1000, 0, false, 11);
    put_u32le(a.data() + kFHeadLenWordAt, 40u << 16);  // claims 40 blocks, brings 11
    EXPECT_EQ(f.Put(a), 1);                            // a KiB of group
    EXPECT_EQ(f.w.QTI.audio_bytes, 320u);
    EXPECT_EQ(f.w.QTI.audio_bad_length, 1u);
    EXPECT_EQ(f.w.QTI.wait_key, 0);
    f.Put(Make_Unit(kUnitKindVideo, 1000, 1, false, 4, 44, 36));
    EXPECT_EQ(f.w.QTI.frame_count, 2u) << "the next picture is not held for a key frame";
}

TEST(QtSamples, UnitsTheFileDoesNotTake) {
    Writer_File f("drop", 1000, 2000);
    // A dropped unit still returns 1, the same as a written one, so the result alone does not tell
    // whether a frame was taken. The refusal below returns -1 and reaching the end returns 0.
    EXPECT_EQ(f.Put(Make_Unit(kUnitKindVideo, 999, 0, true, 4)), 1);    // before the start
    EXPECT_EQ(f.Put(Make_Unit(kUnitKindVideo, 1000, 0, false, 4)), 1);  // no key frame yet
    EXPECT_EQ(f.w.QTI.header_step, 0);
    // The first key frame may have any number in its second; frames 0 to 4 before it are not
    // filled with skips.
    f.Put(Make_Unit(kUnitKindVideo, 1000, 5, true, 4));
    f.Put(Make_Unit(kUnitKindVideo, 1000, 3, false, 4));  // earlier frame in the first second
    EXPECT_EQ(f.w.QTI.frame_count, 1u);
    Bytes bad = Make_Unit(kUnitKindVideo, 1000, 6, false, 4);
    bad[0] = 0x01;  // not a frame head
    EXPECT_EQ(f.Put(bad), -1);
    // After a bad head, predicted frames are refused until the next key frame, even the one
    // numbered 7 below.
    EXPECT_EQ(f.w.QTI.wait_key, 1);
    f.Put(Make_Unit(kUnitKindVideo, 1000, 7, false, 4));  // waits for a key frame
    EXPECT_EQ(f.w.QTI.frame_count, 1u);
    f.Put(Make_Unit(kUnitKindVideo, 1000, 8, true, 4));
    // The last frame taken was 5, so 6 and 7 become skips: 1 + 2 + 1 = 4.
    EXPECT_EQ(f.w.QTI.frame_count, 4u);  // two skips, then the key frame
    // The end is exclusive: a unit stamped exactly 2000 is no longer taken.
    EXPECT_EQ(f.Put(Make_Unit(kUnitKindVideo, 2000, 0, true, 4)), 0);  // the end is reached
}

TEST(QtSamples, TextSamplesOneASecondWithTheCorrectedTime) {
    Writer_File f("text");
    const uint32_t start = Time_To_Stamp({2024, 12, 31, 23, 58, 20});
    // The writer is initialised a second time, on the same still unused file, because the captions
    // need a real date as the start.
    INet_BackUp_Init(f.w, f.path.c_str(), start, start + 200, nullptr);
    for (uint32_t s = 0; s <= 100; ++s) {
        Bytes u = Make_Unit(kUnitKindVideo, start + s, 0, s % 10 == 0, 4);
        // The correction of 3600 s is added to the stamp for the caption, so 23:58:20 on the last
        // day of the year reads 00:58:20 in the next.
        put_u32le(u.data() + kFHeadStampCorrAt, 3600);
        f.Put(u);
    }
    ASSERT_EQ(f.w.QTI.text_count, 101u);
    const Bytes file = Read_File(f.path);
    auto text = [&](uint32_t i) {
        const uint8_t* p = file.data() + f.w.Text_Pos_Buf[i];
        return std::string(reinterpret_cast<const char*>(p + 2), 22);
    };
    EXPECT_EQ(text(0), "2025/01/01 00:58:20   ");
    EXPECT_EQ(text(100), "2025/01/01 01:00:00   ");
    const uint8_t* p = file.data() + f.w.Text_Pos_Buf[7];
    EXPECT_EQ(get_u16be(p), 22u);
    // A text sample is 58 bytes: 2 of length, 22 of text, these 12, and the text again. The 0x22
    // is 34, the 12 bytes and the second text together.
    EXPECT_EQ(0, std::memcmp(p + 24, "\0\0\0\x22orig\0\0\x04\x23", 12));
    EXPECT_EQ(0, std::memcmp(p + 2, p + 36, 22));
    EXPECT_EQ(f.w.Text_Pos_Buf[8] - f.w.Text_Pos_Buf[7] > 58u, true);  // a frame between
}

TEST(QtSamples, TextTableRefusesToOverflow) {
    QT_Writer w;
    INet_BackUp_Init(w, "/nonexistent/x.mov", 0, 0, nullptr);
    // 58 is the size of a new text sample, 0 means that this second already has one, and -1 that
    // the table would overflow, with the count left as it was.
    EXPECT_EQ(Make_QT_Text_Data(w, 100, 0), 58);
    EXPECT_EQ(Make_QT_Text_Data(w, 100, 0), 0);
    EXPECT_EQ(Make_QT_Text_Data(w, 100 + kQtTextMax, 0), -1);
    EXPECT_EQ(w.QTI.text_count, 1u);
    // The count jumps from 1 to the maximum, so the seconds passed over take entries too. Second
    // 100 + kQtTextMax - 1 is thus the last that fits.
    EXPECT_EQ(Make_QT_Text_Data(w, 100 + kQtTextMax - 1, 0), 58);
    EXPECT_EQ(w.QTI.text_count, kQtTextMax);
}

// Random groups of random units, with heads that are mostly plausible:
// whatever they claim, the writer stays inside the group and its tables
// (the sanitizers watch every access).
TEST(QtSamples, RandomUnitsStayInBounds) {
    Writer_File f("fuzz", 1000, 1000 + 40000);
    // The fixed seed repeats the numbers on every run. The order in which the arguments of
    // Make_Unit draw them is up to the compiler, so another one may build other units.
    std::mt19937 rng(7);
    Bytes group(8192);
    for (int round = 0; round < 4000; ++round) {
        // A third of the rounds may be shorter than one head, down to nothing; the longest group
        // is 4095 + 32 bytes, well inside the buffer.
        const uint32_t len = rng() % 4096 + (round % 3 == 0 ? 0 : 32);
        for (uint32_t i = 0; i < len; ++i) group[i] = uint8_t(rng());
        uint32_t off = 0;
        while (off + 32 <= len) {
            Bytes u =
                Make_Unit(rng() % 3 == 0 ? kUnitKindAudio : kUnitKindVideo,
                          1000 + (rng() % 5 == 0 ? rng() % 60000 : uint32_t(round) / 4), rng() % 40,
                          rng() % 4 == 0, rng() % 24 + 1, uint8_t(rng() % 70), uint8_t(rng() % 50));
            // The low four bits become random, so types other than video and audio turn up as
            // well.
            u[kFHeadTypeByteAt] = uint8_t((u[kFHeadTypeByteAt] & 0xF0) | (rng() % 16));
            // One unit in eight claims a length word of 0, 0x10000 or 0x20000, whatever its real
            // size.
            if (rng() % 8 == 0) put_u32le(u.data() + kFHeadLenWordAt, rng() % 3 << 16);
            // Only the head is copied, so the body stays random. The last unit may claim more than
            // the group still holds.
            std::memcpy(group.data() + off, u.data(), 32);
            off += std::min<uint32_t>(uint32_t(u.size()), len - off);
        }
        const H_File_Head_rec_H h = Read_FHead_Rec(fixed_bytes<kFrameHeadSize>(group.data()));
        // Asked before the group is handed over; a negative answer starts an empty file with fresh
        // tables.
        if (check_file_size_one(f.w, h) < 0) {
            ASSERT_TRUE(Create_Empty(f.path));
            INet_BackUp_Init(f.w, f.path.c_str(), 1000, 41000, nullptr);
        }
        // The result is ignored, since random units may rightly be refused; what counts are the
        // table limits after each group.
        Frame_Data_Adjust(f.w, group.data(), len);
        ASSERT_LE(f.w.QTI.frame_count, kQtFrameMax);
        ASSERT_LE(f.w.QTI.key_count, kQtKeyFrameMax);
        ASSERT_LE(f.w.QTI.text_count, kQtTextMax);
        ASSERT_LE(f.w.QTI.audio_chunks, kQtAudioChunkMax);
        ASSERT_LE(f.w.QTI.audio_entries, kQtAudioTableMax);
    }
    EXPECT_EQ(QT_Finish_File(f.w), 0);
    EXPECT_EQ(std::filesystem::file_size(f.path) % 512, 0u);
}

}  // namespace
}  // namespace vistrel
