// Repair of movies left without their moov: a file written by the writer and
// then cut where an interrupted download leaves it must come back with the
// same samples a finished one lists (and the same mark), whatever its
// content; a file cut inside a sample keeps the samples before the cut.
#include "movie/qt_repair.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/A_Function.h"
#include "core/bytes.h"
#include "movie/movie_fixture.h"

namespace vistrel {
namespace {

using namespace vistrel::testing;

// Each packet becomes one line of text, so comparing two files' strings compares the times, sizes,
// file positions and key flags of all their packets at once. Positions match only if the media
// data has not moved.
std::string Packets(const std::filesystem::path& f) {
    return testing::Run(
               "ffprobe -v error -show_entries packet=stream_index,pts,dts,duration,size,"
               "pos,flags -of csv=p=0 '" +
               f.string() + "'")
        .output;
}

// Writes only the first n bytes and replaces what was there, so a smaller n makes a cut copy. n
// must not exceed bytes.size().
void Write_Bytes(const std::filesystem::path& f, const std::vector<uint8_t>& bytes, size_t n) {
    std::ofstream out(f, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(n));
}

// A finished movie of `r`, its bytes, and where its media data ends (before
// the diagnostic block): where an interrupted download leaves the file.
struct Finished {
    std::filesystem::path path;
    std::vector<uint8_t> bytes;
    size_t media_end = 0;
    // Counts samples in the video table, so skip samples filling a gap are included.
    uint32_t frames = 0;
};

// The writer is local, so what the tests need later is copied out of it. The movie is given an
// hour's span, so a recording has to be shorter than that.
Finished Write_Finished(const std::string& name, Recording r, const uint8_t* mark) {
    Finished f;
    f.path = Movie_Temp_Dir(name) / "whole.mov";
    EXPECT_TRUE(Create_Empty(f.path));
    QT_Writer w;
    // Zero means the case chose no start. r is a copy, so filling it in leaves the caller's case
    // alone.
    if (r.start == 0) r.start = Time_To_Stamp({2024, 5, 6, 10, 0, 0});
    INet_BackUp_Init(w, f.path.c_str(), r.start, r.start + 3600, mark);
    EXPECT_EQ(Write_Recording(w, r), 0);
    EXPECT_EQ(w.write_failed, 0);
    f.bytes = Read_File(f.path);
    // The atom's size, big-endian in its first four bytes, counts from the atom's own start.
    // Position plus size is therefore its end, and the diagnostic block is its last part.
    f.media_end = kQtMdatAt + get_u32be(f.bytes.data() + kQtMdatAt) - kQtDiagnosticSize;
    f.frames = w.QTI.frame_count;
    return f;
}

// The name serves as both temporary directory and test name suffix, so it must be unique and hold
// only letters, digits and underscores, as GoogleTest requires.
struct Repair_Case {
    const char* name;
    Recording r;
};

class QtRepair : public ::testing::TestWithParam<Repair_Case> {};

TEST_P(QtRepair, AFileCutAfterItsMediaDataComesBackWithTheSamplesAndMarkOfAFinishedOne) {
    const Repair_Case& c = GetParam();
    uint8_t mark[kQtMarkSize];
    // Steps of 7 modulo 256 give 1, 8, 15 and so on, with 253 followed by 4. No value returns
    // within 256 bytes, so a shifted or partly copied mark shows up.
    for (uint32_t i = 0; i < kQtMarkSize; ++i) mark[i] = static_cast<uint8_t>(i * 7 + 1);
    const Finished whole = Write_Finished(c.name, c.r, mark);
    const auto cut = whole.path.parent_path() / "cut.partial.mov";
    Write_Bytes(cut, whole.bytes, whole.media_end);

    QT_Writer w;
    QT_Repair_Result r;
    // The cut removed the mark along with the moov, so the caller has to hand the same record in
    // again.
    ASSERT_EQ(QT_Repair_File(w, cut.string(), mark, r), 0) << r.problem;
    EXPECT_FALSE(r.complete_already);
    const auto repaired = whole.path.parent_path() / "cut.mov";
    EXPECT_EQ(r.file, repaired.string()) << "a partial file takes its complete name";
    EXPECT_FALSE(std::filesystem::exists(cut));
    EXPECT_EQ(r.video_samples, whole.frames);
    // The cut falls exactly behind the last sample, so there is no partial sample to drop.
    EXPECT_EQ(r.cut_bytes, 0u);

    const std::vector<uint8_t> bytes = Read_File(repaired);
    // This has to stop the test on a mismatch, because the mark comparison below uses offsets from
    // the whole file in both buffers.
    ASSERT_EQ(bytes.size(), whole.bytes.size());
    EXPECT_EQ(Packets(repaired), Packets(whole.path));
    // The mark is the last 160 bytes before the padding: the same record,
    // the same checksum of the same samples.
    const size_t mark_at = whole.media_end + kQtDiagnosticSize +
                           (get_u32be(whole.bytes.data() + whole.media_end + kQtDiagnosticSize));
    // mark_at is the first byte behind the moov: the moov starts after the diagnostic block, and
    // its own size field gives the distance. A moov of 3000 bytes puts the mark 3000 bytes past
    // its start.
    EXPECT_TRUE(std::equal(bytes.begin() + static_cast<long>(mark_at),
                           bytes.begin() + static_cast<long>(mark_at + kQtMarkSize),
                           whole.bytes.begin() + static_cast<long>(mark_at)));
    const Run_Result decode =
        testing::Run("ffmpeg -nostdin -v error -i '" + repaired.string() + "' -f null -");
    EXPECT_EQ(decode.status, 0);
    // ffmpeg can report broken pictures and still exit with 0, so silence is checked as well as
    // the status.
    EXPECT_EQ(decode.output, "");
}

Recording Rec(int w, int h, int fps, uint32_t seconds) {
    Recording r;
    r.width = w, r.height = h, r.fps = fps, r.seconds = seconds;
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    Movies, QtRepair,
    ::testing::Values(Repair_Case{"ntsc", Rec(704, 480, 30, 4)},
                      Repair_Case{"pal_audio_gap",
                                  [] {
                                      Recording r = Rec(704, 576, 25, 6);
                                      r.audio = true, r.gap_from = 2, r.gap_to = 4;
                                      return r;
                                  }()},
                      // Frame heads holding 00 00 01, kept behind an emulation byte.
                      Repair_Case{"start_code_in_head",
                                  [] {
                                      Recording r = Rec(352, 288, 25, 3);
                                      // 0x0101 is 257 blocks. The length word 257 << 16 is
                                      // 0x01010000, stored little-endian as 00 00 01 01, which
                                      // contains the start code.
                                      r.pad_blocks = 0x0101, r.audio = true;
                                      return r;
                                  }()},
                      // Stamps whose low byte is 01 follow the head's marker
                      // 00 00 00 03: 00 00 03 01 as it stands, no emulation.
                      Repair_Case{
                          "stamp_after_marker",
                          [] {
                              Recording r = Rec(352, 288, 25, 3);
                              // Clearing the low byte and adding 0x101 moves to second 1 of the
                              // next 256-second block: a stamp ending in 0x1234 becomes 0x1301.
                              // The result is 2 to 257 seconds later, and only the recording's
                              // first second has the low byte 01.
                              r.start = (Time_To_Stamp({2024, 5, 6, 10, 0, 0}) & ~0xFFu) + 0x101;
                              return r;
                          }()}),
    [](const ::testing::TestParamInfo<Repair_Case>& i) { return std::string(i.param.name); });

TEST(QtRepairCut, AFileCutInsideASampleKeepsTheWholeSamplesBeforeTheCut) {
    Recording rec = Rec(704, 576, 25, 4);
    rec.audio = true;
    const Finished whole = Write_Finished("cut_inside", rec, nullptr);
    const auto cut = whole.path.parent_path() / "cut.mov";
    // Halfway through the media data: inside a picture, most likely.
    const size_t at = whole.media_end / 2 + 123;
    Write_Bytes(cut, whole.bytes, at);
    QT_Writer w;
    QT_Repair_Result r;
    ASSERT_EQ(QT_Repair_File(w, cut.string(), nullptr, r), 0) << r.problem;
    EXPECT_EQ(r.file, cut.string());
    // Four seconds at 25 pictures make about 100 samples, and the cut leaves roughly half. The
    // bounds are loose because the exact count depends on the picture sizes.
    EXPECT_GT(r.video_samples, 10u);
    EXPECT_LT(r.video_samples, whole.frames);
    EXPECT_GT(r.cut_bytes, 0u);
    // The file is cut back to its last whole sample and then gets its tables, so its end must
    // again be padded to a full unit.
    EXPECT_EQ(Read_File(cut).size() % kQtPadUnit, 0u);
    const Run_Result decode =
        testing::Run("ffmpeg -nostdin -v error -i '" + cut.string() + "' -f null -");
    EXPECT_EQ(decode.status, 0);
    EXPECT_EQ(decode.output, "");
    const Run_Result count = testing::Run(
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=nb_read_frames -of csv=p=0 '" +
        cut.string() + "'");
    // ffprobe decodes to count, so a listed sample that yields no picture would make the two
    // numbers differ.
    EXPECT_EQ(count.output, std::to_string(r.video_samples) + "\n");
}

TEST(QtRepairCut, CompleteForeignAndEmptyFilesAreNotTouched) {
    const Finished whole = Write_Finished("untouched", Rec(352, 288, 25, 2), nullptr);
    const auto dir = whole.path.parent_path();
    QT_Writer w;
    QT_Repair_Result r;
    // A complete movie counts as success, not as an error; only complete_already tells it from a
    // repaired one.
    ASSERT_EQ(QT_Repair_File(w, whole.path.string(), nullptr, r), 0);
    EXPECT_TRUE(r.complete_already);
    EXPECT_EQ(Read_File(whole.path), whole.bytes);

    // The files fail at different depths: 4096 bytes of the letter A are long enough but have no
    // movie head, 48 bytes end right behind the head, and 20 bytes end inside it.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* problem;
    } cases[] = {
        {"foreign.mov", std::vector<uint8_t>(4096, 0x41), "not a backup movie of this client"},
        {"head_only.mov", std::vector<uint8_t>(whole.bytes.begin(), whole.bytes.begin() + 48),
         "it holds no whole picture"},
        {"short.mov", std::vector<uint8_t>(whole.bytes.begin(), whole.bytes.begin() + 20),
         "too short to hold a movie"},
    };
    for (const Case& c : cases) {
        Write_Bytes(dir / c.name, c.bytes, c.bytes.size());
        // w and r are reused from call to call, so every refusal must set its own problem text,
        // and nothing left from the previous file may show through.
        EXPECT_EQ(QT_Repair_File(w, (dir / c.name).string(), nullptr, r), -1) << c.name;
        EXPECT_EQ(r.problem, c.problem) << c.name;
        EXPECT_EQ(Read_File(dir / c.name), c.bytes) << c.name << " was changed";
    }
    // A path that does not exist must be refused too; only the return value is checked here.
    EXPECT_EQ(QT_Repair_File(w, (dir / "missing.mov").string(), nullptr, r), -1);
}

}  // namespace
}  // namespace vistrel
