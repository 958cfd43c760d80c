// The main control page end to end: clicks on the painted panel change what
// the recorder streams and what appears on screen, and the recorder's own
// view changes show on the panel.
#include <gtest/gtest.h>

#include <vector>

#include "page_rig.h"

namespace vistrel {
namespace {

using testing::PageRig;

// Each pair holds the input and output binding names that Key_At looks a key up by. The key's
// number is passed apart from them and counts from 1, while the flag arrays in rig.d count from 0.
constexpr const char* kChannelKeys[] = {"IE_CH#ADN", "IE_CH#SD"};
constexpr const char* kSplitKeys[] = {"IE_CH2#ADN", "IE_CH2#SD"};
constexpr const char* kTabs[] = {"IE_Page#ADN", "IE_Page2#SD"};

// Copies n flags into a vector so that one EXPECT_EQ compares and prints the whole run. The caller
// keeps n within the array; a run may start part way in, as IE_CH_A + 8 with 4 does for channels 9
// to 12.
std::vector<int32_t> Of(const int32_t* keys, int n) {
    return {keys, keys + n};
}

// Only looks the key up. Unlike Click_Key it adds no failure when the key is missing, so a test
// can expect a key to be hidden.
bool Pressable(PageRig& rig, const char* const (&key)[2], int n) {
    return rig.Key_At(key[0], key[1], n).found;
}

TEST(PagePanel, UnconnectedEverythingIsHiddenThenTheAccountAndChannelCountShow) {
    struct Case {
        int channels;
        int channel_keys;  // shown
        // A split key's page depends on the channel count: the third key is the nine-way page on 8
        // channels, but channels 9 to 12 on 16.
        int split_keys;
    } const cases[] = {{16, 16, 7}, {8, 8, 3}, {4, 4, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        PageRig rig(c.channels);
        // Started apart from Connect so that the hidden state can be read first; Connect calls
        // Start itself only while formcreate_cnt is still 0.
        rig.Start();
        // In these flag arrays -1 is a hidden key, 0 a shown one and 1 a shown and selected one.
        EXPECT_EQ(Of(rig.d.IE_Page, 4), std::vector<int32_t>(4, -1));
        EXPECT_EQ(Of(rig.d.IE_CH_A, 16), std::vector<int32_t>(16, -1));
        EXPECT_FALSE(Pressable(rig, kChannelKeys, 1));
        EXPECT_FALSE(Pressable(rig, kTabs, 1));

        ASSERT_TRUE(rig.Connect());
        // "admin" is none of the recorder's own ids: live, playback and backup.
        EXPECT_EQ(Of(rig.d.IE_Page, 4), (std::vector<int32_t>{1, 0, 0, -1}));
        for (int n = 1; n <= 4; ++n) EXPECT_EQ(Pressable(rig, kTabs, n), n <= 3) << "tab " << n;
        for (int n = 1; n <= 16; ++n) {
            EXPECT_EQ(Pressable(rig, kChannelKeys, n), n <= c.channel_keys) << "channel " << n;
        }
        for (int n = 1; n <= 8; ++n) {
            EXPECT_EQ(rig.d.IE_CH2_A[n - 1] != -1, n <= c.split_keys) << "split " << n;
        }
        EXPECT_EQ(Of(rig.d.IE_CH_A, 4), (std::vector<int32_t>{1, 1, 1, 1}))
            << "the opening four-way page";
        EXPECT_EQ(rig.recorder.Live_Block().split_mode, 1u);
    }
}

TEST(PagePanel, AChannelKeySwitchesTheRecorderToThatCameraAndASplitKeyToItsPage) {
    PageRig rig(16);
    ASSERT_TRUE(rig.Connect());
    ASSERT_TRUE(rig.Wait_For_View(1, 0));

    // Counted after Connect has settled, so the opening page's own writes are not taken for the
    // click's.
    const uint32_t sent = rig.Icmd_Sent();
    ASSERT_TRUE(rig.Click_Key(kChannelKeys[0], kChannelKeys[1], 3));
    EXPECT_EQ(rig.Icmd_Sent(), sent + 1) << "one ICMD write";
    rig.Settle();
    EXPECT_EQ(rig.recorder.Live_Block().split_mode, 0u);
    EXPECT_EQ(rig.recorder.Live_Block().channel, 2u);
    // Key 3 is channel 2 counted from 0, so its mask bit is 1 << 2 = 4; the top bit is set as
    // well.
    EXPECT_EQ(rig.recorder.Live_Block().channel_mask, 0x80000004u) << "camera 3 alone";
    EXPECT_EQ(rig.d.IE_CH_A[2], 1);
    EXPECT_EQ(rig.d.IE_CH_A[0], 0);
    // The block shows that the command arrived; only the strip in the picture shows that the
    // stream changed with it.
    ASSERT_TRUE(rig.Wait_For_View(0, 2));

    ASSERT_TRUE(rig.Click_Key(kSplitKeys[0], kSplitKeys[1], 2));  // channels 5 to 8
    rig.Settle();
    EXPECT_EQ(rig.recorder.Live_Block().split_mode, 1u);
    EXPECT_EQ(rig.recorder.Live_Block().split_first, 4u);
    EXPECT_EQ(Of(rig.d.IE_CH_A, 8), (std::vector<int32_t>{0, 0, 0, 0, 1, 1, 1, 1}));
    EXPECT_EQ(rig.d.IE_CH2_A[1], 1);
    ASSERT_TRUE(rig.Wait_For_View(1, 4));
}

TEST(PagePanel, ASmallRecorderOffersOnlyItsKeys) {
    PageRig four(4);
    ASSERT_TRUE(four.Connect());
    const uint32_t sent = four.Icmd_Sent();
    // Click is used because Click_Key would fail the test on a hidden key. The press still goes to
    // whatever point the lookup returned, and it must send nothing.
    four.Click(four.Key_At(kChannelKeys[0], kChannelKeys[1], 5));
    EXPECT_EQ(four.Icmd_Sent(), sent) << "channel key 5 is hidden on 4 channels";
    EXPECT_FALSE(Pressable(four, kSplitKeys, 2));

    PageRig eight(8);
    ASSERT_TRUE(eight.Connect());
    ASSERT_TRUE(eight.Click_Key(kSplitKeys[0], kSplitKeys[1], 3));  // layout 18
    eight.Settle();
    // The layout number is 16 plus the split key counted from 0: key 3 gives 16 + 2 = 18, and key
    // 2 gives 17 in the tests below.
    EXPECT_EQ(eight.d.IE_DOING, 18);
    EXPECT_EQ(Of(eight.d.IE_CH_A, 16),
              (std::vector<int32_t>{1, 1, 1, 1, 1, 1, 1, 1, -1, -1, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(eight.recorder.Live_Block().split_mode, 2u) << "the nine-way page";
    ASSERT_TRUE(eight.Wait_For_View(2, 0));
}

TEST(PagePanel, AViewChangeAtTheRecorderMovesTheKeysAndSendsNothingBack) {
    PageRig rig(16);
    ASSERT_TRUE(rig.Connect());
    const uint32_t sent = rig.Icmd_Sent();
    sim::LiveBlock block;
    block.split_mode = 1;
    // Deliberately not the first channel of a four-way page: 9 / 4 = 2 selects the third split
    // key, layout 18. An answer from the panel with its own page start would replace the 9 checked
    // at the end.
    block.split_first = 9;
    ASSERT_TRUE(rig.recorder.Send_Live_Write(block));
    // Settle would not do here: it waits for the client's own packets to arrive, and this change
    // starts at the recorder.
    for (int t = 0; t < 400 && rig.d.IE_DOING != 18; ++t) rig.Tick();
    EXPECT_EQ(rig.d.IE_DOING, 18);
    EXPECT_EQ(rig.d.IE_CH2, 2);
    EXPECT_EQ(Of(rig.d.IE_CH_A + 8, 4), (std::vector<int32_t>{1, 1, 1, 1}));
    EXPECT_EQ(rig.d.IE_CH_A[0], 0);
    EXPECT_EQ(rig.d.IE_CH2_A[2], 1);
    // Gives a late answer time to go out, 30 ticks or 900 ms on the client's clock, before the
    // count is compared.
    for (int t = 0; t < 30; ++t) rig.Tick();
    EXPECT_EQ(rig.Icmd_Sent(), sent) << "the panel follows without answering";
    EXPECT_EQ(rig.recorder.Live_Block().split_first, 9u);
}

TEST(PagePanel, EachPageKeepsItsLayoutTheTimeKeyTogglesAndABackupSetsItsRangeFirst) {
    PageRig rig(16);
    ASSERT_TRUE(rig.Connect());
    ASSERT_TRUE(rig.Click_Key(kSplitKeys[0], kSplitKeys[1], 2));  // layout 17
    rig.Settle();
    // The return to live further down expects this same layout, so the test stops here if it was
    // never set.
    ASSERT_EQ(rig.d.IE_DOING, 17);

    ASSERT_TRUE(rig.Click_Key(kTabs[0], kTabs[1], 2));  // playback
    rig.Settle();
    EXPECT_EQ(rig.d.IE_Page2, 1);
    EXPECT_EQ(rig.d.IE_DOING, 0) << "the playback page's own layout";
    EXPECT_EQ(rig.recorder.Sessions().back().use_mode, 1u);

    // The time key opens the calendar on the playback time; again closes it.
    ASSERT_TRUE(rig.Click_Key("1#CS", "IE_SET_T#SD", 1));
    EXPECT_EQ(rig.d.IE_Month_T, 1);
    ASSERT_TRUE(rig.Click_Key("1#CS", "IE_SET_T#SD", 1));
    EXPECT_EQ(rig.d.IE_Month_T, 0);

    ASSERT_TRUE(rig.Click_Key(kTabs[0], kTabs[1], 1));  // back to live
    rig.Settle();
    // No split key was pressed since the return, so layout 17 and first channel 4 come from what
    // the live page kept.
    EXPECT_EQ(rig.d.IE_DOING, 17);
    EXPECT_EQ(rig.recorder.Sessions().back().use_mode, 0u);
    EXPECT_EQ(rig.recorder.Live_Block().split_first, 4u);
    ASSERT_TRUE(rig.Wait_For_View(1, 4));

    ASSERT_TRUE(rig.Click_Key(kTabs[0], kTabs[1], 3));  // backup
    rig.Settle();
    // The range is written straight into the panel's fields, ten minutes long, and must be there
    // before the start key is pressed: the click itself carries it into the backup block.
    rig.d.Mon_B_F_T = 700'000'000;
    rig.d.Mon_B_T_T = 700'000'600;
    ASSERT_TRUE(rig.Click_Key("1#CS", "IE_ST#SD", 1));
    EXPECT_EQ(rig.d.IE_ST2, 1);
    // No Tick runs between the click and these checks, so the flag is seen before the tick acts on
    // it.
    EXPECT_EQ(rig.e.isStartBackup, 1) << "the tick starts the download next";
    EXPECT_EQ(rig.e.icmd.icmd_pivot[0].backup_block.start_time, 700'000'000u);
    EXPECT_EQ(rig.e.icmd.icmd_pivot[0].backup_block.end_time, 700'000'600u);
    EXPECT_FALSE(Pressable(rig, kTabs, 1)) << "the tabs wait while a backup runs";
}

}  // namespace
}  // namespace vistrel
