// The backup download writes through the movie writer's seam only: a
// container of its own (here one that records what it is asked) gets the
// file to open, the units and the end, and the download keeps its outcome
// from what the container says.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/time_source.h"
#include "media/frame_head.h"
#include "movie/movie_state.h"
#include "movie/movie_writer.h"
#include "movie/qt_watermark.h"
#include "movie_fixture.h"

namespace vistrel {
namespace {

using testing::Make_Unit;

// Satisfies the Window that Movie_State takes at construction. The buffers hold 16 bytes each, so
// a test using it must not have a picture drawn.
class No_Window final : public Window {
public:
    uint8_t* Panel_Pixels() override { return panel_; }
    size_t Panel_Pixels_Size() const override { return sizeof panel_; }
    uint8_t* Video_Pixels() override { return video_; }

private:
    uint8_t panel_[16] = {};
    uint8_t video_[16] = {};
};

// A container that keeps a line for every call.
class Log_Writer final : public Movie_Writer {
public:
    // The log belongs to the fixture, so a test can read it while the download owns the writer.
    explicit Log_Writer(std::vector<std::string>& log) : log_(log) {}
    bool fail_writes = false;

    void Open(const Movie_File_Open& file) override {
        // The name doubles as the open flag: Is_Open is true from here until Close clears it.
        name_ = file.file_name;
        end_ = file.end;
        log_.push_back("open " + std::to_string(file.start) + " " + std::to_string(file.end));
    }
    void Correct_Times(uint32_t correction) override {
        end_ -= correction;
        // Logged even for a correction of 0, so a test can see that calibration ended and at which
        // point among the units.
        log_.push_back("correct " + std::to_string(correction));
    }
    // Every unit fits, so the container never asks for a second file and the log stays that of a
    // single one.
    Movie_Fit Fit(const H_File_Head_rec_H&) override { return Movie_Fit::kFits; }
    bool Picture_Fits(const H_File_Head_rec_H&) const override { return true; }
    void Note_Past_End(uint32_t stamp) override {
        log_.push_back("past end " + std::to_string(stamp));
    }
    void Set_Sound_Offset(uint32_t) override {}
    int32_t Add_Video(uint8_t* group, uint32_t) override { return Add("video", group); }
    int32_t Add_Sound(uint8_t* unit, uint32_t) override { return Add("sound", unit); }
    bool Finish() override {
        log_.push_back("finish");
        return true;
    }
    // Leaves the name set, so the writer still counts as open until Close. The reason given here
    // is the text expected inside the download's error message.
    Movie_Failed_File Fail() override {
        log_.push_back("fail");
        Movie_Failed_File f;
        f.name = name_;
        f.why = "No space left on device";
        return f;
    }
    void Close() override {
        log_.push_back("close");
        name_.clear();
    }
    bool Is_Open() const override { return !name_.empty(); }
    bool Write_Failed() const override { return failed_; }
    const std::string& File_Name() const override { return name_; }
    Movie_File_Figures Figures() const override {
        Movie_File_Figures f;
        // Both flags follow the count of pictures; a file that got only sound still reports
        // neither head nor picture.
        f.head_written = f.picture_written = pictures_ > 0;
        f.end = end_;
        return f;
    }

private:
    int32_t Add(const char* what, const uint8_t* unit) {
        // Stamp and frame number come from the unit's own head, so a log line such as "video
        // 36000.2" shows which unit arrived, not merely that one did.
        const H_File_Head_rec_H h = Read_FHead_Rec(fixed_bytes<kFrameHeadSize>(unit));
        log_.push_back(std::string(what) + " " + std::to_string(h.stamp) + "." +
                       std::to_string(FHead_Frame_No(h)));
        // The result stays 1 even on failure; the download can learn of it only through
        // Write_Failed, and the flag is not cleared again.
        if (fail_writes) failed_ = true;
        if (std::string(what) == "video") ++pictures_;
        return 1;
    }
    std::vector<std::string>& log_;
    std::string name_;
    uint32_t end_ = 0;
    int pictures_ = 0;
    bool failed_ = false;
};

// Brings a download to the point where its file is open and the next unit is awaited. The order
// matters: the writer, the times and the decode buffer are in place before INet_BackUp_Prepare,
// and the state is set by hand before the first step.
struct Seam_Fixture {
    static constexpr uint32_t kStart = 36000, kEnd = 36600;

    Seam_Fixture() {
        // mkdtemp writes the folder's final name over the X's, so this has to be a writable array.
        char pattern[] = "/tmp/vistrel-seam-XXXXXX";
        folder = mkdtemp(pattern);
        auto writer = std::make_unique<Log_Writer>(log);
        // Taken before the move, because ownership then passes to the state; the pointer lets a
        // test switch on fail_writes later.
        fake = writer.get();
        e.movie_writer = std::move(writer);
        ICMD_PIVOT_STRUCT_H& c = e.icmd.icmd_pivot[0];
        c.use_mode = kUseModeBackup;
        c.backup_block.backup_status = 1;
        c.backup_block.start_time = kStart;
        c.backup_block.end_time = kEnd;
        e.play_pivot.decode_size = 1 << 16;
        e.play_pivot.decode_buf = std::make_unique<uint8_t[]>(e.play_pivot.decode_size);
        INet_BackUp_Prepare(e, (folder + "/ch01_clip.mov").c_str());
        // The mark data has come: the file opens at the next step.
        e.ictl.Watermark_Var[4 * kWatermarkSeedWord] = 1;
        e.play_bu_pivot.state = kBackupOpenFile;
        EXPECT_EQ(INet_BackUp_Data(e, e.play_pivot), 1);
    }
    ~Seam_Fixture() { std::filesystem::remove_all(folder); }

    // Hands the download one unit as the player leaves it in the decode buffer.
    void Unit(uint32_t kind, uint32_t stamp, uint32_t frame, bool key) {
        // Four blocks make 256 bytes, well inside the 65536-byte decode buffer. A nonzero dec_len
        // marks a unit as waiting, and the download sets it back to 0 once it has taken the unit.
        const std::vector<uint8_t> u = Make_Unit(kind, stamp, frame, key, 4);
        std::copy(u.begin(), u.end(), e.play_pivot.decode_buf.get());
        e.play_pivot.dec_len = static_cast<uint32_t>(u.size());
        INet_BackUp_Data(e, e.play_pivot);
        EXPECT_EQ(e.play_pivot.dec_len, 0u) << "the unit was taken";
    }
    void Step_Until_Idle() {
        // The limit of four steps makes a download that never becomes idle fail the checks after
        // it instead of hanging the test.
        for (int i = 0; i < 4 && e.play_bu_pivot.state != kBackupIdle; ++i)
            INet_BackUp_Data(e, e.play_pivot);
    }

    ManualTimeSource time;
    No_Window window;
    Movie_State e{time, window};
    std::vector<std::string> log;
    Log_Writer* fake = nullptr;
    std::string folder;
};

TEST(MovieWriterSeam, AnotherContainerGetsTheFileTheUnitsAndTheEndInOrder) {
    Seam_Fixture f;
    // Three pictures calibrate the stamps (the sound among them is held and
    // written after them); then the units go in as they come.
    f.Unit(kUnitKindVideo, 36000, 0, true);
    // Arrives second but is expected in the log after picture 36000.2, the third picture, which
    // ends the calibration.
    f.Unit(kUnitKindAudio, 36000, 1, false);
    f.Unit(kUnitKindVideo, 36000, 1, false);
    f.Unit(kUnitKindVideo, 36000, 2, false);
    f.Unit(kUnitKindAudio, 36000, 3, false);
    f.Unit(kUnitKindVideo, 36000, 3, false);
    // Only requests the end; the finish and the close happen in the steps that follow.
    INet_Backup_State_Change(f.e, &f.e.play_pivot, kBackupFinishFile);  // the panel's Stop
    f.Step_Until_Idle();
    const std::vector<std::string> want = {
        "open 36000 36600", "correct 0",     "video 36000.0", "video 36000.1", "video 36000.2",
        "sound 36000.1",    "sound 36000.3", "video 36000.3", "finish",        "close"};
    EXPECT_EQ(f.log, want);
    ASSERT_EQ(f.e.backup_outcome.files.size(), 1u);
    EXPECT_EQ(f.e.backup_outcome.files[0], f.folder + "/ch01_clip.mov")
        << "the file takes its complete name once finished";
    // Log_Writer never touches the disk, so the file found here was created and given its final
    // name by the download itself.
    EXPECT_TRUE(std::filesystem::exists(f.folder + "/ch01_clip.mov"));
    EXPECT_TRUE(f.e.backup_outcome.error.empty());
}

TEST(MovieWriterSeam, AFailedWriteIsTheContainersToFinishAndTheDownloadEnds) {
    Seam_Fixture f;
    f.fake->fail_writes = true;
    // Three pictures are needed because units reach the container only once calibration is over; a
    // single one would leave the failure untouched.
    f.Unit(kUnitKindVideo, 36000, 0, true);
    f.Unit(kUnitKindVideo, 36000, 1, false);
    f.Unit(kUnitKindVideo, 36000, 2, false);
    f.Step_Until_Idle();
    EXPECT_EQ(f.log.back(), "close");
    // The container must be told of the failure before it is closed, since Fail still needs the
    // file's name and Close clears it.
    EXPECT_EQ(f.log.end()[-2], "fail");
    EXPECT_EQ(f.e.play_bu_pivot.state, kBackupIdle);
    EXPECT_TRUE(f.e.backup_outcome.files.empty()) << "no complete file";
    // The movie carries this name while it is being written. Without a successful finish it keeps
    // it, and the error text has to point the user to it.
    const std::string partial = f.folder + "/ch01_clip.partial.mov";
    EXPECT_EQ(f.e.backup_outcome.partial_file, partial);
    EXPECT_EQ(f.e.backup_outcome.error,
              "could not write " + partial +
                  ": No space left on device; the incomplete file was left as " + partial +
                  " (vistrel-cli repair makes it play once there is room)");
}

}  // namespace
}  // namespace vistrel
