// The recorder's setup records: kept in a file across restarts, refused
// files, and the e-mail test request that is logged, never stored.
#include "sim/setup_store.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace vistrel::sim {
namespace {

// The process id keeps two test processes that run at once from sharing a file, and `name` keeps
// the tests of one process apart.
std::string Temp_Path(const char* name) {
    return ::testing::TempDir() + name + std::to_string(getpid());
}

// An e-mail record of `use` (9 settings, 0x10 test) from twelve texts.
std::vector<uint8_t> Mail(uint8_t use, const std::vector<std::string>& texts) {
    std::vector<uint8_t> r(256, 0);
    r[0] = 0x14;
    r[1] = use;
    size_t at = 2;
    for (const std::string& t : texts) {
        std::memcpy(&r[at], t.data(), t.size());
        // The extra one steps over a zero byte left from the fill, which ends the text. The first
        // text "1" lies at 2, its end at 3 and the next text starts at 4; an empty text takes just
        // one zero byte. All twelve must end before byte 254.
        at += t.size() + 1;
    }
    // The expected line below shows this byte as "test 3".
    r[254] = 3;
    return r;
}

TEST(SimSetupStore, StartsAtBitrateNineAndKeepsChangesAcrossARestart) {
    const std::string path = Temp_Path("settings");
    // A file left from an earlier run would hide the missing-file case that Load is to meet below.
    std::remove(path.c_str());
    {
        // This store is gone at the end of the block, so what `again` reads can only have come
        // through the file.
        SetupStore store;
        EXPECT_EQ(store.Record(1), (std::vector<uint8_t>{9, 0, 0, 0}));
        EXPECT_EQ(store.Record(4), std::vector<uint8_t>(116, 0));
        EXPECT_TRUE(store.Record(32).empty());
        std::string why;
        ASSERT_TRUE(store.Load(path, &why)) << "a missing file keeps the defaults";
        const uint8_t level[4] = {3, 0, 0, 0};
        // No save call follows: after Load has named the path, a stored record must reach the file
        // without one.
        ASSERT_TRUE(store.Store(1, level, 4));
        EXPECT_FALSE(store.Store(1, level, 3)) << "a record of the wrong length";
        std::vector<uint8_t> ddns(116, 0);
        // The 15 characters are copied without an end mark; the zero fill supplies it for the
        // string read further down.
        std::memcpy(&ddns[68], "cam.example.net", 15);
        ASSERT_TRUE(store.Store(4, ddns.data(), ddns.size()));
    }
    SetupStore again;
    std::string why;
    ASSERT_TRUE(again.Load(path, &why)) << why;
    EXPECT_EQ(again.Record(1), (std::vector<uint8_t>{3, 0, 0, 0}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&again.Record(4)[68])), "cam.example.net");
    std::remove(path.c_str());
}

TEST(SimSetupStore, AFileWithABadLineIsRefusedWithItsLineNumber) {
    const std::string path = Temp_Path("bad_settings");
    for (const char* text : {"1 09000000\n2 00\n", "1 0900000g\n", "7 09000000\n", "junk\n"}) {
        // The unnamed stream closes at the end of the statement, so the text is on file before
        // Load opens it, and each round truncates the text of the last.
        std::ofstream(path) << text;
        SetupStore store;
        std::string why;
        EXPECT_FALSE(store.Load(path, &why)) << text;
        EXPECT_NE(why.find(path + ":"), std::string::npos) << why;
    }
    std::remove(path.c_str());
}

TEST(SimSetupStore, AMailTestIsDescribedWithoutItsCredentials) {
    const std::vector<std::string> texts = {"1",
                                            "smtp.example.org",
                                            "",
                                            "mailuser",
                                            "Hush42",
                                            "1",
                                            "dvr@example.org",
                                            "a@example.org",
                                            "",
                                            "b@example.org",
                                            "Alarm",
                                            "Gate"};
    const std::string line = Mail_Test_Line(Mail(0x10, texts));
    // The empty third text comes out as port 25, and the empty text between the two recipients is
    // left out of the list.
    EXPECT_EQ(line,
              "mail test requested: to a@example.org, b@example.org from dvr@example.org via "
              "smtp.example.org:25, test 3");
    EXPECT_EQ(line.find("Hush42"), std::string::npos);
    EXPECT_EQ(line.find("mailuser"), std::string::npos);
    EXPECT_TRUE(Mail_Test_Line(Mail(9, texts)).empty()) << "a settings record is no test";
}

}  // namespace
}  // namespace vistrel::sim
