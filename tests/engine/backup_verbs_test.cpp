/*
 * Drives the backup calls on an engine whose recorder records are queued instead of sent, so each
 * test can count and read what a call would tell the recorder. A test sets up the panel's backup
 * block or the download's state by hand, calls start, stop or close, and then compares that state
 * with the snapshot Read_Backup_Status gives. No download runs here: the states a running one
 * would pass through are assigned directly. The last test needs no engine and checks only that
 * repairing a missing file fails with a reason.
 */
#include "engine/backup_verbs.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/backup_status.h"
#include "services/services_fixture.h"

namespace vistrel {
namespace {

using testing::ServicesTest;

class BackupVerbsTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        PLAY_Init(f.e);
        // Cameras are 0-based, so 3 is the last one accepted and 4 the first refused.
        f.e.max_channels = 4;
    }
    Backup_Status Status() {
        Backup_Status s;
        Read_Backup_Status(f.e, s);
        return s;
    }
    // Bound once to the engine inside the fixture, so it stays valid when a test calls SetUp
    // again.
    ICMD_PIVOT_STRUCT_H& state = f.e.icmd.icmd_pivot[0];
};

TEST_F(BackupVerbsTest, AStartSaysWhyItWasRefusedAndTellsTheRecorderAsThePanelDoes) {
    struct Case {
        const char* name;
        bool connected;
        uint32_t camera, from, to;
        size_t folder_length;
        Backup_Start outcome;
        size_t records;  // told to the recorder
    };
    // The record counts show how far a refused start gets: a missing camera or connection queues
    // nothing, while an empty range or an overlong path is refused with one record already queued.
    const Case cases[] = {
        {"started", true, 1, 100000, 100600, 8, Backup_Start::kStarted, 1},
        {"the last camera", true, 3, 100000, 100600, 8, Backup_Start::kStarted, 1},
        {"a camera the recorder lacks", true, 4, 100000, 100600, 8, Backup_Start::kNoSuchCamera, 0},
        {"an end at the start", true, 1, 100000, 100000, 8, Backup_Start::kEmptyRange, 1},
        {"an end before the start", true, 1, 100600, 100000, 8, Backup_Start::kEmptyRange, 1},
        {"a folder too long", true, 1, 100000, 100600, 1100, Backup_Start::kPathTooLong, 1},
        {"no connection", false, 1, 100000, 100600, 8, Backup_Start::kNotConnected, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // gtest runs SetUp once per test, not per table row, so each case repeats it.
        SetUp();
        if (!c.connected) state.connection = nullptr;
        // The slash counts towards the length: 8 gives "/fffffff".
        const std::string folder = "/" + std::string(c.folder_length - 1, 'f');
        const Backup_Start_Result r = Start_Backup(f.e, c.camera, c.from, c.to, folder);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.cameras, 4);
        EXPECT_EQ(Take_Queued().size(), c.records);
        if (c.outcome != Backup_Start::kStarted) continue;
        EXPECT_EQ(state.use_mode, kUseBackup);
        const Backup_Status s = Status();
        EXPECT_EQ(s.camera, c.camera);
        EXPECT_EQ(s.from, c.from);
        EXPECT_EQ(s.to, c.to);
        EXPECT_TRUE(s.running);
        EXPECT_FALSE(s.writing) << "no file is open before the mark data came";
        // "chNN_YYYYMMDD_HHMMSS_NNNNNNNNN.mov", named after the camera number.
        EXPECT_EQ(r.name.substr(0, 5), "ch0" + std::to_string(c.camera + 1) + "_");
        // 5 for "chNN_", 8 for the date, 1, 6 for the time, 1, 9 digits and 4 for ".mov" make 34.
        EXPECT_EQ(r.name.size(), 34u) << r.name;
        EXPECT_EQ(r.path, folder + "/" + r.name);
        EXPECT_EQ(std::string(f.e.play_bu_pivot.path), r.path);
    }
}

TEST_F(BackupVerbsTest, AStartFromTheBackupPageKeepsTheRangeThePanelChose) {
    state.use_mode = kUseBackup;
    state.backup_block.channel = 2;
    state.backup_block.start_time = 5000;
    state.backup_block.end_time = 5300;
    // In backup mode the status reports the block's own camera and range, so passing them back
    // must leave the block as it was.
    const Backup_Status chosen = Status();
    EXPECT_EQ(Start_Backup(f.e, chosen.camera, chosen.from, chosen.to, "/b").outcome,
              Backup_Start::kStarted);
    EXPECT_EQ(state.backup_block.channel, 2u);
    EXPECT_EQ(state.backup_block.start_time, 5000u);
    EXPECT_EQ(state.backup_block.end_time, 5300u);
    EXPECT_EQ(state.backup_block.backup_status, 1u);
    const auto records = Take_Queued();
    ASSERT_EQ(records.size(), 1u) << "only the start, no change of mode";
    // The mode is a little-endian 32-bit value at byte 40 of the record.
    EXPECT_EQ(get_u32le(&records[0][40]), kModeBackup);
}

TEST_F(BackupVerbsTest, StopFinishesTheOpenFileAndEndsADownloadWithoutOneAtOnce) {
    ASSERT_EQ(Start_Backup(f.e, 0, 100000, 100600, "/b").outcome, Backup_Start::kStarted);
    f.e.play_bu_pivot.state = kBackupWriting;
    // Starts above zero so that the check below proves Stop cleared it.
    f.e.play_bu_pivot.file_counter = 2;
    EXPECT_TRUE(Status().writing);
    Stop_Backup(f.e);
    EXPECT_EQ(f.e.play_bu_pivot.state, kBackupFinishFile);
    EXPECT_EQ(f.e.play_bu_pivot.file_counter, 0) << "no file after this one";
    EXPECT_FALSE(Status().writing);

    // With no file open there is nothing to finish, so the finishing state is skipped.
    f.e.play_bu_pivot.state = kBackupOpenFile;
    Stop_Backup(f.e);
    EXPECT_EQ(f.e.play_bu_pivot.state, kBackupAfterFile);
}

TEST_F(BackupVerbsTest, CloseEndsTheDownloadAtOnceAndCountsItEnded) {
    ASSERT_EQ(Start_Backup(f.e, 0, 100000, 100600, "/b").outcome, Backup_Start::kStarted);
    f.e.play_bu_pivot.state = kBackupWriting;
    // Read before closing, because the test checks the increase and not an absolute count.
    const int32_t ended = Status().downloads_ended;
    Close_Backup(f.e);
    const Backup_Status s = Status();
    EXPECT_FALSE(s.running);
    EXPECT_EQ(s.downloads_ended, ended + 1);
}

TEST_F(BackupVerbsTest, TheStatusCarriesTheOutcomeAndItsFaultsInOneLine) {
    Backup_Outcome& o = f.e.backup_outcome;
    o.files = {"/b/a.mov", "/b/a(1).mov"};
    o.ended_early = "the recorder sent nothing for 15 s";
    o.recording_end = 4242;
    o.pictures_undecodable = 2;
    o.sound_lost = 3;
    f.e.UI_Main_Doing.IE_percentage = 37;
    Backup_Status s = Status();
    EXPECT_EQ(s.files, o.files);
    EXPECT_EQ(s.ended_early, o.ended_early);
    EXPECT_EQ(s.recording_end, 4242u);
    EXPECT_EQ(s.percent, 37);
    EXPECT_EQ(s.faults, "2 key frames could not be decoded; 3 sound units were lost");
    // A fresh outcome has zero counts, and a zero count adds no text to the line.
    o = Backup_Outcome{};
    EXPECT_EQ(Status().faults, "");
}

TEST(BackupRepairer, AFileThatIsNotThereIsSaidAndNotRepaired) {
    Backup_Repairer repairer;
    Backup_Repair_Result r;
    EXPECT_FALSE(repairer.Repair("/nonexistent-folder-of-vistrel/x.mov", r));
    EXPECT_FALSE(r.problem.empty());
    EXPECT_FALSE(r.complete_already);
}

}  // namespace
}  // namespace vistrel
