#include "movie/backup_download.h"

#include <gtest/gtest.h>

#include "core/A_Function.h"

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

TEST(BackupFiles, EachFileIsNamedAfterItsOwnStartInsideTheFolderNamed) {
    const uint32_t at_1020 = Time_To_Stamp({2027, 1, 4, 10, 20, 0});
    struct Case {
        const char* path;
        int32_t counter;
        uint32_t start;
        const char* want;
    } cases[] = {
        // A name of the download's own form takes the file's start.
        {"/b/ch02_20270104_100000_852341386.mov", 1, at_1020,
         "/b/ch02_20270104_102000_852341386(1).mov"},
        {"/b/ch02_20270104_100000_852341386.mov", 0, 0, "/b/ch02_20270104_100000_852341386.mov"},
        {"/b/ch16_20270104_100000_852341386.mov", 2, at_1020,
         "/b/ch16_20270104_102000_852341386(2).mov"},
        // Any other name is kept as it stands.
        {"/b/clip.mov", 1, at_1020, "/b/clip(1).mov"},
        {"/b/ch2_20270104_100000_1.mov", 1, at_1020, "/b/ch2_20270104_100000_1(1).mov"},
        // A ".mov" in a folder's name is the folder's, never the file's.
        {"/b/clips.mov.d/ch02_20270104_100000_852341386.mov", 0, 0,
         "/b/clips.mov.d/ch02_20270104_100000_852341386.mov"},
        {"/b/clips.mov.d/x", 0, 0, ""},
        {"/b/clips.mov/", 0, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Backup_File_Name(c.path, c.counter, c.start), c.want) << c.path;
}

}  // namespace
}  // namespace vistrel
