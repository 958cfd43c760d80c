#include "movie/backup_download.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

TEST(BackupCalibration, TheCorrectionTwoOfTheFirstThreeVideoUnitsAgreeOnWins) {
    struct Case {
        uint32_t a, b, d, want;
    } cases[] = {
        {3600, 3600, 0, 3600},     // one hour earlier
        {0, 3600, 3600, 3600},     // b and d agree
        {1, 2, 3, 3},              // no two agree: the third
        {70000, 70000, 0, 70000},  // a large value that repeats is kept
        {70000, 1, 2, 0},          // a large odd one out gives none
        {1, 70000, 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Backup_Calibration(c.a, c.b, c.d), c.want) << c.a << " " << c.b << " " << c.d;
}

TEST(BackupFiles, FurtherFilesStartASecondBeforeTheirTwentyMinutesAndAreNumbered) {
    const uint32_t start = 36000;  // 10:00:00
    EXPECT_EQ(Backup_File_Start(start, 0, 0), start);
    EXPECT_EQ(Backup_File_Start(start, 1, 0), start + 1199);  // 10:19:59
    EXPECT_EQ(Backup_File_Start(start, 2, 0), start + 2399);  // 10:39:59
    EXPECT_EQ(Backup_File_Start(start, 1, 301), start + 301) << "after a size change at 10:05:00";
    EXPECT_EQ(Backup_File_Name("/b/ch02_x.mov", 0), "/b/ch02_x.mov");
    EXPECT_EQ(Backup_File_Name("/b/ch02_x.mov", 2), "/b/ch02_x(2).mov");
    EXPECT_EQ(Backup_File_Name("/b/ch02_x", 0), "") << "no .mov: no file";
}

}  // namespace
}  // namespace vistrel
