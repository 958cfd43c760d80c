// The list file as the command-line client reads it (Read_Dvr_Entries) and the key of an
// entry's password, which the window and the command-line client share.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "core/dvr_list_file.h"

namespace vistrel {
namespace {

class DvrListEntries : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/vistrel_dvr_entries_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder_ = name;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string Write(const std::string& file, const uint8_t* bytes, size_t size) {
        const std::string path = folder_ + "/" + file;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f == nullptr) return path;
        EXPECT_EQ(std::fwrite(bytes, 1, size, f), size);
        std::fclose(f);
        return path;
    }
    std::string Write_List(const DVR_SETUP_ALL_STRUCT_H& list, size_t size = kDvrListBytes) {
        return Write("Dvr.ini", list.bytes, size);
    }

    std::string folder_;
};

DVR_Entry Entry(const std::string& name, const std::string& address, uint32_t port,
                const std::string& user, const std::string& password = "") {
    return DVR_Entry{name, address, port, user, password};
}

TEST_F(DvrListEntries, AListReadsInItsOrderWithoutPasswords) {
    auto list = std::make_unique<DVR_SETUP_ALL_STRUCT_H>();
    Empty_Dvr_List(*list);
    Put_Dvr_Entry(*list, 0, Entry("Shop", "10.0.0.7", 9600, "admin", "in-the-clear"));
    Put_Dvr_Entry(*list, 1, Entry("Yard", "yard.example", 80, "guest"));
    Set_Dvr_Count_Word(*list, 4);
    std::string error = "stale";
    const std::vector<DVR_Entry> entries = Read_Dvr_Entries(Write_List(*list), error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], Entry("Shop", "10.0.0.7", 9600, "admin"));
    EXPECT_EQ(entries[1], Entry("Yard", "yard.example", 80, "guest"));
}

TEST_F(DvrListEntries, TheLeadingLocalDiskEntryIsNoRecorder) {
    auto list = std::make_unique<DVR_SETUP_ALL_STRUCT_H>();
    Empty_Dvr_List(*list);
    put_u32le(list->bytes + kDvrOffMarker, kDvrMarkerLocalDisk);
    Put_Dvr_Entry(*list, 0,
                  Entry(kLocalDiskName, kLocalDiskAddress, 0, kLocalDiskName, kLocalDiskMarker));
    Put_Dvr_Entry(*list, 1, Entry("Shop", "10.0.0.7", 9600, "admin"));
    Set_Dvr_Count_Word(*list, 4);
    std::string error;
    const std::vector<DVR_Entry> entries = Read_Dvr_Entries(Write_List(*list), error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "Shop");
}

TEST_F(DvrListEntries, ACountWordPastTheTableReadsTheWholeTableOnly) {
    auto list = std::make_unique<DVR_SETUP_ALL_STRUCT_H>();
    Empty_Dvr_List(*list);
    Put_Dvr_Entry(*list, kDvrMaxEntries - 1, Entry("Last", "10.0.0.9", 1, "u"));
    Set_Dvr_Count_Word(*list, 0x7FFFFFFF);
    std::string error;
    const std::vector<DVR_Entry> entries = Read_Dvr_Entries(Write_List(*list), error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(entries.size(), static_cast<size_t>(kDvrMaxEntries));
    EXPECT_EQ(entries.back().name, "Last");
}

TEST_F(DvrListEntries, AFileThatIsNoListSaysWhy) {
    auto list = std::make_unique<DVR_SETUP_ALL_STRUCT_H>();
    Empty_Dvr_List(*list);
    const std::string short_file = Write_List(*list, 100);
    put_u32le(list->bytes + kDvrOffMarker, 0x12345678);
    const std::string foreign = Write("Foreign.ini", list->bytes, kDvrListBytes);
    const std::string missing = folder_ + "/none.ini";
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {missing, "cannot read " + missing + ": No such file or directory"},
        {short_file, short_file + " is not a DVR list (100 bytes, not 50320)"},
        {foreign, foreign + " is not a DVR list (unknown marker)"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_TRUE(Read_Dvr_Entries(c.path, error).empty()) << c.path;
        EXPECT_EQ(error, c.error);
    }
}

TEST(CredentialKey, NamesTheUserTheRecorderAndTheEntry) {
    EXPECT_EQ(Credential_Key(Entry("Shop", "10.0.0.7", 9600, "admin", "pw")),
              "admin@10.0.0.7:9600/Shop");
    // The password is no part of the key: changing it keeps the key.
    EXPECT_EQ(Credential_Key(Entry("Shop", "10.0.0.7", 9600, "admin", "other")),
              Credential_Key(Entry("Shop", "10.0.0.7", 9600, "admin", "")));
}

}  // namespace
}  // namespace vistrel
