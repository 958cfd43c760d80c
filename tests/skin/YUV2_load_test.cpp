// The skin file loader: format refusals, linking of keys to images and
// parents, the control list, and re-reading a file that changed on disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "skin_fixture.h"

namespace vistrel {
namespace {

using testing::Image_Def;
using testing::Key_Def;
using testing::Luma;
using testing::Panel_Skin;
using testing::Skin_Writer;
using testing::SkinFixture;

// One file the loader must refuse. The bytes come from a function, so each file is built only when
// its case runs; message_part is text the one diagnostic must contain, which ties the refusal to
// its intended reason.
struct Refusal_Case {
    const char* what;
    std::function<std::vector<uint8_t>()> bytes;
    const char* message_part;
};

// The sound file that several cases then spoil in a single respect, so nothing else in it can
// cause the refusal.
std::vector<uint8_t> Valid_Bytes() {
    return Panel_Skin(64, 48, 0x40).Bytes();
}

TEST(SkinLoader, RefusesFilesOutsideTheFormatWithADiagnosticAndLeavesThePanelEmpty) {
    const Refusal_Case cases[] = {
        {"larger than the skin buffer",
         [] {
             std::vector<uint8_t> b = Valid_Bytes();
             // One byte over the limit. The front is still a valid panel, so only the size can be
             // at fault.
             b.resize(kZipTempSize + 1, 0xFF);
             return b;
         },
         "skin buffer"},
        {"narrower than 512 pixels",
         [] {
             // 510 is one macropixel (two pixels) short of the least width. The image and the root
             // key are added so that the width is the only thing wrong.
             Skin_Writer s(510, 200);
             s.Add_Image({"BK", 64, 48, 0, 22});
             s.Add_Key({"Root", "BK"});
             return s.Bytes();
         },
         "narrower"},
        {"shorter than the resource rows",
         [] {
             std::vector<uint8_t> b = Valid_Bytes();
             // The header takes 16 bytes and a row of 512 pixels takes 1,024. This leaves 21 whole
             // rows and 1,000 bytes of the next, 24 bytes short of the 22 rows that lie above the
             // pictures.
             b.resize(16 + 21 * 1024 + 1000);
             return b;
         },
         "resource rows"},
        {"shorter than its header", [] { return std::vector<uint8_t>(10, 0); }, "header"},
        {"65 images",
         [] {
             Skin_Writer s = Panel_Skin(64, 48, 0x40);
             // Changes only the counts in the header; no records are added. 65 is one more than
             // the image names that fit before the first key name, at index 64.
             s.Set_Counts(65, 1);
             return s.Bytes();
         },
         "images"},
        {"97 keys",
         [] {
             Skin_Writer s = Panel_Skin(64, 48, 0x40);
             s.Set_Counts(1, 97);
             return s.Bytes();
         },
         "keys"},
    };
    for (const Refusal_Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkinFixture t;
        const std::string path = t.Temp_Path();
        const std::vector<uint8_t> bytes = c.bytes();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        Load_YUV2(t.e, path.c_str());
        // Must be an ASSERT: the lines below index the first diagnostic, which would not exist if
        // the file had been accepted.
        ASSERT_EQ(t.diagnostics.size(), 1u);
        EXPECT_NE(t.diagnostics[0].find(c.message_part), std::string::npos) << t.diagnostics[0];
        EXPECT_NE(t.diagnostics[0].find(path), std::string::npos);
        EXPECT_EQ(t.e.yuv2.Ctrl_YUV2.slots, 0);
        EXPECT_EQ(t.e.yuv2.Ctrl_YUV2.total, 0);
        EXPECT_EQ(t.El(0).instances, 0);
        // Nothing to paint, nothing to hit.
        t.Paint();
        EXPECT_EQ(t.e.yuv2_paint.paints, 0);
        // The point would lie inside the 64 x 48 panel, so a hit here would mean that something of
        // the refused file had stayed behind. Element -1 means no key.
        EXPECT_EQ(Get_Cur(t.e, 10, 10, nullptr).element, -1);
    }
}

TEST(SkinLoader, AValidFileLoadsOneListNamedAfterTheShippedSkin) {
    SkinFixture t;
    Skin_Writer s = Panel_Skin(64, 48, 0x40);
    // The image becomes record 1, after the background that Panel_Skin puts in record 0. Its last
    // value is the click level, which the key's element takes over below.
    s.Add_Image({"Sheet", 8, 8, 100, 22, 2, 1, 1, 9000, 0, 1});
    Key_Def k{"Key", "Sheet", "Root", 4, -2, 3};
    k.grid_cols = 3;
    s.Add_Key(k);
    t.Load(s);
    EXPECT_TRUE(t.diagnostics.empty());
    const Ctrl_YUV2_STRUCT_H& c = t.e.yuv2.Ctrl_YUV2;
    ASSERT_EQ(c.slots, 1);
    EXPECT_EQ(c.total, 2);
    const Add_YUV2_list_STRUCT_H& l = c.list[0];
    EXPECT_EQ(l.active, 1);
    EXPECT_STREQ(l.name, "IE_KeyForm.YUV2");
    EXPECT_EQ(l.kind, 3);
    EXPECT_EQ(l.kind_code, 0);
    EXPECT_EQ(l.width, 64);
    EXPECT_EQ(l.height, 48);
    // The list is placed around its own centre: -64 / 2 = -32 across and -48 / 2 = -24 down.
    EXPECT_EQ(l.left, -32);
    EXPECT_EQ(l.top, -24);
    EXPECT_EQ(l.base, 0);
    EXPECT_EQ(l.count, 2);
    // The end is one past the last element: base 0 + count 2.
    EXPECT_EQ(l.end, 2);
    // The largest instance count of a key, not the sum: the root has 1 and the key 3, which gives
    // 3 and not 4.
    EXPECT_EQ(l.layers, 3);
    // The child took its parent's centre plus its offset.
    EXPECT_EQ(t.El(1).parent_cx, 32);
    EXPECT_EQ(t.El(1).parent_cy, 24);
    // The root's centre is (32, 24), half its size, so the key's is 32 + 4 = 36 and 24 - 2 = 22.
    // The size of the cell plays no part, because both positions are centres.
    EXPECT_EQ(t.El(1).cx, 36);
    EXPECT_EQ(t.El(1).cy, 22);
    EXPECT_EQ(t.El(1).click_level, 1);
    EXPECT_EQ(t.El(1).sheet_x, 100);
}

TEST(SkinLoader, LayersCountEveryKeyPositionEvenPastTheKeyCount) {
    SkinFixture t;
    Skin_Writer s = Panel_Skin(64, 48, 0x40);
    for (int i = 0; i < 4; ++i) s.Add_Key({"Unlinked" + std::to_string(i), "Nothing", "Root"});
    s.key(4).instances = 7;  // a record the header does not count
    s.Set_Counts(1, 1);
    t.Load(s);
    // The scan for the largest instance count runs over the key positions whatever the header
    // says, so record 4 counts with its 7 although it is neither linked nor within the count of 1.
    EXPECT_EQ(t.e.yuv2.Ctrl_YUV2.list[0].layers, 7);
    EXPECT_EQ(t.e.yuv2.Ctrl_YUV2.list[0].count, 1);
}

TEST(SkinLoader, ARootOnAnImageOtherThanRecordZeroIsNotLinked) {
    SkinFixture t;
    Skin_Writer s(512, 100);
    s.Add_Image({"BK", 64, 48, 0, 22});
    s.Add_Image({"Other", 64, 48, 0, 22});
    // "Other" has the same size and sheet position as "BK", so only its record number, 1 instead
    // of 0, can keep the root from linking.
    s.Add_Key({"Root", "Other"});
    s.Add_Key({"Child", "BK", "Root", 3, 3});
    t.Load(s);
    EXPECT_EQ(t.El(0).instances, 0);
    EXPECT_EQ(t.El(0).visible, 0);  // the root's slot is empty
    // The child still links (its parent key exists by name) onto the empty root.
    EXPECT_EQ(t.El(1).visible, 1);
    EXPECT_EQ(t.El(1).parent_visible, 0);
    // Counts the keys that linked, not the highest slot used: the child alone counts, yet it stays
    // in element 1.
    EXPECT_EQ(t.e.yuv2.Ctrl_YUV2.list[0].count, 1);
}

TEST(SkinLoader, AChildListedBeforeItsParentTakesItsPositionFromAnEmptyElement) {
    SkinFixture t;
    Skin_Writer s = Panel_Skin(64, 48, 0x40);
    s.Add_Image({"Sheet", 8, 8, 100, 22});
    s.Add_Key({"Early", "Sheet", "Late", 5, 6});
    s.Add_Key({"Late", "Sheet", "Root", 10, 10});
    t.Load(s);
    // Keys are linked in record order and not revisited. "Late" is still all zero when "Early"
    // reads its centre, so "Early" lands on 0 + 5 and 0 + 6. A skin must list parents first for
    // offsets to add up.
    EXPECT_EQ(t.El(1).parent_cx, 0);
    EXPECT_EQ(t.El(1).parent_cy, 0);
    EXPECT_EQ(t.El(1).cx, 5);
    EXPECT_EQ(t.El(1).cy, 6);
    EXPECT_EQ(t.El(2).cx, 42);
    EXPECT_EQ(t.El(2).cy, 34);
}

TEST(SkinLoader, KeysWhoseImageOrParentIsMissingAreSkippedSilently) {
    SkinFixture t;
    Skin_Writer s = Panel_Skin(64, 48, 0x40);
    s.Add_Image({"Sheet", 8, 8, 100, 22});
    s.Add_Key({"NoImage", "Missing", "Root"});
    s.Add_Key({"NoParent", "Sheet", "Nobody"});
    s.Add_Key({"Good", "Sheet", "Root"});
    t.Load(s);
    EXPECT_TRUE(t.diagnostics.empty());
    // The root and "Good". A skipped key still keeps its slot, so "Good" is element 3, the number
    // of its record, and the elements before it stay empty.
    EXPECT_EQ(t.e.yuv2.Ctrl_YUV2.list[0].count, 2);
    EXPECT_EQ(t.El(1).instances, 0);
    EXPECT_EQ(t.El(2).instances, 0);
    EXPECT_EQ(t.El(3).instances, 1);
}

TEST(SkinLoader, ASecondLoadAddsNoSecondList) {
    SkinFixture t;
    const std::string first = t.Load(Panel_Skin(64, 48, 0x40));
    Skin_Writer other = Panel_Skin(32, 32, 0x50);
    const std::string second = other.Write(t.Temp_Path());
    Load_YUV2(t.e, second.c_str());
    const Ctrl_YUV2_STRUCT_H& c = t.e.yuv2.Ctrl_YUV2;
    // The slot already in use is kept and no other is taken; the total stays at the single root
    // element.
    EXPECT_EQ(c.slots, 1);
    EXPECT_EQ(c.total, 1);
    EXPECT_EQ(c.list[1].active, 0);
    EXPECT_STREQ(c.list[0].name, "IE_KeyForm.YUV2");
}

TEST(SkinLoader, TheHeaderWidthSetsTheRowStrideOfTheResourceBlock) {
    SkinFixture t;
    Skin_Writer s(960, 40);  // 480 macropixels
    s.Add_Image({"BK", 64, 30, 0, 22});
    s.Add_Key({"Root", "BK"});
    t.Load(s);
    EXPECT_EQ(t.e.yuv2.UI_OutPut_Width, 960);
    EXPECT_EQ(t.e.yuv2.picture_rows, 40);
    // Key record 0 lies in resource row 6: read at stride 1,920 it is intact.
    EXPECT_EQ(t.e.yuv2.Ctrl_YUV2.list[0].count, 1);
    // Image names fill the first 64 entries of the name list and key names follow, so entry 64 is
    // key record 0.
    EXPECT_STREQ(t.e.yuv2.I_Name_List_Arrage[64].name, "Root");
}

TEST(SkinLoader, NamesAreSignificantToFifteenCharacters) {
    SkinFixture t;
    Skin_Writer s = Panel_Skin(64, 48, 0x40);
    s.Add_Image({"ABCDEFGHIJKLMNOP", 8, 8, 100, 22});  // 16 characters, no terminator
    s.Add_Key({"K", "ABCDEFGHIJKLMNOQ", "Root"});      // differs only in the 16th
    t.Load(s);
    // The last character is cut to make room for the terminator. The key's image name is cut the
    // same way, so both end in "O" and match, and the key links beside the root.
    EXPECT_STREQ(t.e.yuv2.I_Name_List_Arrage[1].name, "ABCDEFGHIJKLMNO");
    EXPECT_EQ(t.e.yuv2.Ctrl_YUV2.list[0].count, 2);
}

TEST(SkinLoader, AnEmptyNameOrAMissingFileLoadsNothing) {
    SkinFixture t;
    UI_Ctrl_Init(t.e, "");
    Load_YUV2(t.e, (t.Temp_Path() + ".absent").c_str());
    EXPECT_EQ(t.e.yuv2.Ctrl_YUV2.slots, 0);
    // A missing file is no error and stays silent, unlike a file that exists but is refused, which
    // gives one diagnostic.
    EXPECT_TRUE(t.diagnostics.empty());
    const std::string path = Panel_Skin(64, 48, 0x40).Write(t.Temp_Path());
    // UI_Ctrl_Init loads the file it is given by itself; no call of Load_YUV2 follows here.
    UI_Ctrl_Init(t.e, path.c_str());
    EXPECT_EQ(t.e.yuv2.Ctrl_YUV2.slots, 1);
}

TEST(SkinLoader, AFifoOrADirectoryNamedAsTheSkinIsRefusedWithoutWaiting) {
    SkinFixture t;
    const std::string fifo = t.Temp_Path() + ".fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Should the load wait for a writer, one comes after a while and the
    // test fails instead of hanging.
    std::atomic<bool> done{false};
    std::atomic<bool> rescued{false};
    std::thread writer([&] {
        // Waits at most 100 x 50 ms = 5 seconds, and looks at the flag between naps so that a
        // passing test ends quickly.
        for (int i = 0; i < 100 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (done) return;
        rescued = true;
        // With O_NONBLOCK this open succeeds only if a reader already has the FIFO open, so the
        // helper thread cannot hang itself. Opening and closing the write end releases a reader
        // stuck in open or read.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    });
    const std::string directory = t.Temp_Path() + ".d";
    std::filesystem::create_directory(directory);
    for (const std::string& path : {fifo, directory}) {
        SCOPED_TRACE(path);
        // Cleared on each pass, so the count of one below belongs to this path alone.
        t.diagnostics.clear();
        Load_YUV2(t.e, path.c_str());
        EXPECT_EQ(t.e.yuv2.Ctrl_YUV2.slots, 0);
        ASSERT_EQ(t.diagnostics.size(), 1u);
        EXPECT_NE(t.diagnostics[0].find("not a regular file"), std::string::npos)
            << t.diagnostics[0];
    }
    // Must come before the join: otherwise the thread would run out its 5 seconds, set rescued and
    // fail the test although the load had not waited.
    done = true;
    writer.join();
    EXPECT_FALSE(rescued) << "the load waited on the FIFO";
    std::filesystem::remove(fifo);
    std::filesystem::remove(directory);
}

TEST(SkinLoader, ControlListsCanBeAddressedAndDeleted) {
    SkinFixture t;
    Skin_Writer s = Panel_Skin(64, 48, 0x40);
    s.Add_Image({"Sheet", 8, 8, 100, 22});
    s.Add_Key({"Key", "Sheet", "Root"});
    t.Load(s);
    // The address is stored only if the name matches the list in that slot; a different name
    // leaves it at 0.
    Set_YUV2_Ctrl_ADDR(t.e, 0, 0, "Other.YUV2", 77);
    EXPECT_EQ(t.e.yuv2.Ctrl_YUV2.list[0].address, 0u);
    Set_YUV2_Ctrl_ADDR(t.e, 0, 0, "IE_KeyForm.YUV2", 77);
    EXPECT_EQ(t.e.yuv2.Ctrl_YUV2.list[0].address, 77u);

    // The loaded list is of kind 3, and a deletion that names another kind leaves it alone.
    Del_YUV2_Ctrl_List(t.e, 0, 1);  // wrong kind
    EXPECT_EQ(t.e.yuv2.Ctrl_YUV2.slots, 1);
    Del_YUV2_Ctrl_List(t.e, 0, 3);
    const Add_YUV2_list_STRUCT_H& l = t.e.yuv2.Ctrl_YUV2.list[0];
    EXPECT_EQ(t.e.yuv2.Ctrl_YUV2.slots, 0);
    EXPECT_EQ(t.e.yuv2.Ctrl_YUV2.total, 0);
    EXPECT_EQ(l.active, 0);
    EXPECT_EQ(l.owner, -1);
    // Deleting resets the active flag, the owner and the elements but leaves the address in the
    // slot, so a stale address does not mean that a list is present.
    EXPECT_EQ(l.address, 77u);
    EXPECT_EQ(t.El(1).instances, 0);
    // A fresh load takes the slot again.
    Load_YUV2(t.e, t.e.YUV2_FileName);
    EXPECT_EQ(t.e.yuv2.Ctrl_YUV2.slots, 1);
}

TEST(SkinLoader, ARepaintReReadsTheFileOnlyWhenItChangedOnDisk) {
    SkinFixture t;
    Skin_Writer s = Panel_Skin(64, 48, 0x40);
    const std::string path = t.Load(s);
    t.Paint();
    EXPECT_EQ(t.Canvas_Luma(10, 10), 0x40);

    // A changed file (new size, so the change shows whatever the clock's
    // resolution) is taken at the next check, at most once a second.
    Skin_Writer changed = Panel_Skin(64, 48, 0x60, 257);
    changed.Write(path);
    t.Paint();
    EXPECT_EQ(t.Canvas_Luma(10, 10), 0x40) << "checked again within the second";
    // Moves the test clock, not real time, by the full interval between two checks of the file;
    // the paint before it came too early to look.
    t.f.time.advance_ms(1000);
    t.Paint();
    EXPECT_EQ(t.Canvas_Luma(10, 10), 0x60);

    // A file gone stops painting; the last picture stays.
    std::filesystem::remove(path);
    t.f.time.advance_ms(1000);
    // Taken just before the paint, so the comparisons below show that no paint was counted from
    // here until a valid file is back.
    const int paints = t.e.yuv2_paint.paints;
    t.Paint();
    EXPECT_EQ(t.e.yuv2_paint.paints, paints);

    // A refused replacement keeps painting stopped, with one diagnostic.
    Skin_Writer bad = Panel_Skin(64, 48, 0x70);
    // 70 images are over the limit of 64, so the loader refuses the replacement.
    bad.Set_Counts(70, 1);
    bad.Write(path);
    // Each pass is a second later, so the file is due for a check every time. The single
    // diagnostic below shows that an unchanged bad file is reported once, and that the file's
    // removal before it was not reported.
    for (int i = 0; i < 3; ++i) {
        t.f.time.advance_ms(1000);
        t.Paint();
    }
    EXPECT_EQ(t.e.yuv2_paint.paints, paints);
    EXPECT_EQ(t.diagnostics.size(), 1u);

    Panel_Skin(64, 48, 0x30, 258).Write(path);
    t.f.time.advance_ms(1000);
    t.Paint();
    // A valid file ends the stop without a call of Load_YUV2 by the test: the next due check takes
    // it, and exactly one paint is added.
    EXPECT_EQ(t.e.yuv2_paint.paints, paints + 1);
    EXPECT_EQ(t.Canvas_Luma(10, 10), 0x30);
}

}  // namespace
}  // namespace vistrel
