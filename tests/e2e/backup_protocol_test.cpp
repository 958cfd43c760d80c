// A backup download between the engine and the simulated recorder while the
// recorder writes modes of its own: whatever it sends, the download ends
// within its limits with a finished file, never stuck with an unfinished one.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "movie/backup_download.h"
#include "protocol_fixture.h"
#include "services/icmd_command_service.h"
#include "services/inet_control.h"

namespace vistrel {
namespace {

using testing::ProtocolTest;

class BackupProtocolTest : public ProtocolTest {
protected:
    void TearDown() override {
        ProtocolTest::TearDown();  // the recorder stops first
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    // Starts a download of camera 2 of `seconds` of yesterday's recording.
    void Start_Download(uint32_t seconds) {
        options.live_video = true;  // the recorder's H.264, not placeholder units
        options.width = 352, options.height = 288;
        Connect_And_Complete();
        char pattern[] = "/tmp/vistrel-backup-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        const uint32_t from = recorder->Now_Stamp() - 86400 - 3600;
        INet_Use_Mode_Change(f.e, icmd, kUseBackup);
        icmd.backup_block.channel = 1;
        icmd.backup_block.start_time = from;
        icmd.backup_block.end_time = from + seconds;
        const std::string path = dir + "/ch02_test.mov";
        ASSERT_EQ(INet_BackUp_Status_Change(f.e, icmd, 1, path.c_str()), 1);
        ended = f.e.backup_outcome.downloads_ended;
        ASSERT_TRUE(Tick_Until([this] { return f.e.play_bu_pivot.state == kBackupWriting; }))
            << "state " << f.e.play_bu_pivot.state << ", use mode " << icmd.use_mode << ", "
            << f.e.backup_outcome.error << f.e.backup_outcome.ended_early;
    }

    bool Download_Ended(int ticks) {
        return Tick_Until([this] { return f.e.backup_outcome.downloads_ended != ended; }, ticks);
    }

    std::string dir;
    int32_t ended = 0;
};

TEST_F(BackupProtocolTest, ALiveWriteOfTheRecorderNeitherStopsNorStrandsTheDownload) {
    Start_Download(20);
    sim::LiveBlock block;
    block.channel = 3;
    // The recorder says it is in live view and streams live pictures, which
    // a download does not take: the download stays a download and ends by
    // its silence limit, the file finished.
    ASSERT_TRUE(recorder->Send_Live_Write(block, 0));
    ASSERT_TRUE(Download_Ended(1000)) << "state " << f.e.play_bu_pivot.state;
    const Backup_Outcome& o = f.e.backup_outcome;
    EXPECT_EQ(o.error, "");
    ASSERT_EQ(o.files.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(o.files[0]));
    EXPECT_EQ(o.files[0].find(".partial"), std::string::npos);
    EXPECT_NE(o.ended_early, "");
}

TEST_F(BackupProtocolTest, AWriteThatLeavesTheBackupModeLetsTheDownloadRunToItsEnd) {
    Start_Download(10);
    sim::LiveBlock block;
    ASSERT_TRUE(recorder->Send_Live_Write(block, kUseBackup));
    ASSERT_TRUE(Download_Ended(3000));
    const Backup_Outcome& o = f.e.backup_outcome;
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.ended_early, "");
    EXPECT_EQ(o.files.size(), 1u);
    EXPECT_EQ(icmd.use_mode, kUseBackup);
}

TEST_F(BackupProtocolTest, AStopDuringTheDownloadIsHonouredAfterARecorderWrite) {
    Start_Download(600);
    sim::LiveBlock block;
    ASSERT_TRUE(recorder->Send_Live_Write(block, 0));
    for (int i = 0; i < 20; ++i) Tick();
    INet_Backup_State_Change(f.e, &f.e.play_pivot, kBackupFinishFile);
    ASSERT_TRUE(Download_Ended(50));
    EXPECT_EQ(f.e.backup_outcome.files.size(), 1u);
}

}  // namespace
}  // namespace vistrel
