// The main control page: key states by account, channel count and layout,
// the page switch that keeps a layout per page, the time keys, the backup key
// and what is sent to the recorder.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/inet_main.h"
#include "engine_fixture.h"
#include "skin/IE_COM.h"

namespace vistrel {
namespace {

using Keys = std::vector<int32_t>;

// Copies n keys into a vector, so that a whole row compares in one EXPECT_EQ and prints in full on
// failure. The pointer carries no length, so n must not exceed the array's size.
Keys Of(const int32_t* keys, int n) {
    return Keys(keys, keys + n);
}

// An engine with its services started (no recorder), so that view changes
// are built and queued; every Key_Change_Write first resets the audio path,
// which counts the sends.
struct Page {
    // Has to stay the first member: members initialise in declaration order, and e and d are
    // references into this fixture's engine.
    testing::EngineFixture f;
    Engine& e = f.e;
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;

    // The account id is written before IE_UI_Conn_Init, because the tabs are expected to match the
    // account as soon as the constructor returns. user must fit user_id with its terminator. The
    // check is EXPECT because gtest's ASSERT macros cannot be used in a constructor.
    explicit Page(const char* user = "9", int32_t channels = 16, int32_t mode = 0) {
        EXPECT_EQ(INET_FormCreate(e), 0);
        std::strcpy(e.ilan_pivot[0].user_id, user);
        IE_UI_Conn_Init(e, channels, 1, mode);
    }
    // A running total that already includes the connection's own send, so tests take the value
    // before a press and compare the difference.
    int Sends() const { return static_cast<int>(e.audio_pivot.key_resets); }
    // A reference to the command in place, which keeps its old content when nothing new is built.
    // Check Sends() too where a test must prove that something went out.
    const ICMD_PIVOT_STRUCT_H& Command() const { return e.icmd.icmd_pivot[0]; }
    // What a key press does around the key's own copy.
    template <typename Key>
    void Press(Key key) {
        // The key changes d between the two hooks. A field set directly on p.d before Press is
        // already there for the input hook, while one set inside the lambda appears only to the
        // output hook.
        Set_UI_Input_IE_COM(e);
        key(d);
        Set_UI_Output_IE_COM(e, 0);
    }
    void Go_To(int32_t page) {
        Press([page](UI_MAIN_DOING_STRUCT_H& v) { v.IE_Page2 = page; });
    }
    // A channel (0 to 15) or split key (16 + group), as the skin's keys write it.
    void Choose(int32_t layout) {
        // A split key writes its group as well: layout 18 gives IE_CH2 = 2. A channel key leaves
        // IE_CH2 as it was.
        Press([layout](UI_MAIN_DOING_STRUCT_H& v) {
            v.IE_CH = layout;
            v.IE_DOING = layout;
            if (layout >= 16) v.IE_CH2 = layout - 16;
        });
    }
};

TEST(MainPage, UnconnectedEverythingIsHiddenAndNothingIsSent) {
    // Uses the bare fixture, since the Page constructor would already connect.
    testing::EngineFixture f;
    EXPECT_EQ(INET_FormCreate(f.e), 0);
    const UI_MAIN_DOING_STRUCT_H& d = f.e.UI_Main_Doing;
    EXPECT_EQ(Of(d.IE_Page, 4), Keys(4, -1));
    EXPECT_EQ(Of(d.IE_CH_A, 16), Keys(16, -1));
    EXPECT_EQ(Of(d.IE_CH2_A, 8), Keys(8, -1));
    EXPECT_EQ(d.IE_DOING, 16);
    EXPECT_EQ(d.IE_Logo, 1);
    EXPECT_EQ(Of(d.IE_PB_BT_En, 4), (Keys{0, 1, 0, 0}));
    // A view change before a connection moves the keys but sends nothing.
    f.e.UI_Main_Doing.IE_DOING = 3;
    // Writes the two fields by hand as Choose does, then runs the output hook alone.
    f.e.UI_Main_Doing.IE_CH = 3;
    Set_UI_Output_IE_COM(f.e, 0);
    // In the key rows -1 is hidden, 0 is shown but unlit and 1 is lit.
    EXPECT_EQ(d.IE_CH_A[3], 1);
    EXPECT_EQ(f.e.audio_pivot.key_resets, 0u);
}

TEST(MainPage, TheConnectionShowsTabsByAccountAndKeysByChannelCount) {
    struct Case {
        const char* user;
        int32_t channels;
        int32_t mode;
        int32_t page;
        Keys tabs, channel_keys, split_keys;
    };
    // The live page opens on layout 16, the first four-way group, so channel keys 0 to 3 are lit.
    // Keys past the channel count are -1, not 0.
    const Keys ch16 = {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const Keys ch8 = {1, 1, 1, 1, 0, 0, 0, 0, -1, -1, -1, -1, -1, -1, -1, -1};
    const Keys ch4 = {1, 1, 1, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    const Keys pb16 = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Sixteen channels have seven split keys, eight have three and four have one; the last entry
    // of the row stays hidden even with sixteen.
    const Keys sp16 = {1, 0, 0, 0, 0, 0, 0, -1};
    const Keys sp8 = {1, 0, 0, -1, -1, -1, -1, -1};
    const Keys sp4 = {1, -1, -1, -1, -1, -1, -1, -1};
    const Case cases[] = {
        {"7", 16, 0, 0, {1, -1, -1, -1}, ch16, sp16},
        {"8", 8, 0, 0, {1, 0, 0, -1}, ch8, sp8},
        {"9", 4, 0, 0, {1, 0, 0, 0}, ch4, sp4},
        {"admin", 16, 0, 0, {1, 0, 0, -1}, ch16, sp16},  // other ids: as "8"
        {"9", 16, 4, 0, {1, -1, -1, -1}, ch16, sp16},    // the player mode: live only
        {"9", 16, 1, 3, {0, 0, 0, 1}, Keys(16, -1), {1, 0, 0, 0, 0, 0, 0, -1}},
        // Playback and backup open on their own kept layout: channel 1.
        {"9", 16, 2, 1, {-1, 1, 0, -1}, pb16, {1, 0, 0, 0, 0, 0, 0, -1}},
        {"9", 16, 3, 2, {-1, -1, 1, -1}, pb16, {1, 0, 0, 0, 0, 0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.user << " " << c.channels << " mode " << c.mode);
        // A new engine for each case, so no layout or tab carries over from the one before.
        Page p(c.user, c.channels, c.mode);
        EXPECT_EQ(p.d.IE_M_CH, c.channels);
        EXPECT_EQ(p.d.IE_Page2, c.page);
        EXPECT_EQ(Of(p.d.IE_Page, 4), c.tabs);
        EXPECT_EQ(Of(p.d.IE_CH_A, 16), c.channel_keys);
        EXPECT_EQ(Of(p.d.IE_CH2_A, 8), c.split_keys);
    }
}

TEST(MainPage, TheConnectionSendsTheFourWayPageOnce) {
    Page p("9", 16);
    EXPECT_EQ(p.Sends(), 1);
    EXPECT_EQ(p.d.IE_Key_Bytes[kKeyByteLayout], 16);
    EXPECT_EQ(p.d.IE_Key_Bytes[kKeyBytePage], 0);
    // Layout 16 becomes split_mode 1 (four-way) with the 0-based first channel 0, while the key
    // byte carries the layout number itself.
    EXPECT_EQ(p.Command().live_block.split_mode, 1u);
    EXPECT_EQ(p.Command().live_block.split_first, 0u);
}

TEST(MainPage, TheRecordersViewReportMovesTheKeysAndSendsNothing) {
    struct Case {
        // Kind 0 names a single channel in b; for the split kinds a is the 0-based first channel.
        // A four-way report rounds down to its group: a = 9 gives group 9 / 4 = 2 and layout 16 +
        // 2 = 18, which lights keys 8 to 11.
        int32_t channels, kind, a, b;
        int32_t layout, group;
        Keys lit;  // channel keys lit (0-based)
    };
    // The four-way groups come first, so the nine-way number depends on the channel count: eight
    // channels have groups 0 and 1 and then nine-way as 2, sixteen have groups 0 to 3 and then
    // nine-way as 4 and 5.
    const Case cases[] = {
        {16, 0, 0, 2, 2, 0, {2}},
        {16, 1, 9, 0, 18, 2, {8, 9, 10, 11}},
        {16, 1, 4, 0, 17, 1, {4, 5, 6, 7}},
        {8, 2, 0, 0, 18, 2, {0, 1, 2, 3, 4, 5, 6, 7}},
        {16, 2, 0, 0, 20, 4, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {16, 2, 9, 0, 21, 5, {9, 10, 11, 12, 13, 14, 15}},  // no phantom 1 and 2
        {16, 3, 0, 0, 22, 6, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {16, 1, 400, 0, 116, 100, {}},  // a page the panel has no keys for
        {16, 0, 0, 99, 99, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " a " << c.a << " b " << c.b);
        Page p("9", c.channels);
        // Taken after the connection, which has already sent once.
        const int sends = p.Sends();
        IE_DOING_Set(p.e, c.kind, c.a, c.b);
        EXPECT_EQ(p.Sends(), sends);
        EXPECT_EQ(p.d.IE_DOING, c.layout);
        EXPECT_EQ(p.d.IE_CH, c.layout);
        EXPECT_EQ(p.d.IE_CH2, c.group);
        Keys lit;
        for (int ch = 0; ch < 16; ++ch) {
            // Unlit (0) and hidden (-1) keys are both left out, so one list serves for every
            // channel count.
            if (p.d.IE_CH_A[ch] == 1) lit.push_back(ch);
        }
        EXPECT_EQ(lit, c.lit);
        for (int k = 0; k < 8; ++k) {
            // The layout test matters for single channels: their group is 0, which would otherwise
            // expect split key 0 to be lit. Group 100 matches no k, so no split key is lit for it.
            const bool on = c.layout >= 16 && k == c.group && k < (c.channels == 8 ? 3 : 7);
            EXPECT_EQ(p.d.IE_CH2_A[k] == 1, on) << "split key " << k;
        }
    }
}

TEST(MainPage, AnEightChannelRecorderHidesTheKeysItHasNot) {
    Page p("9", 8);
    // Layout 18 is the four-way page of channels 9 to 12 on sixteen channels, but the nine-way
    // page here.
    p.Choose(kLayoutSplit9to12);
    EXPECT_EQ(Of(p.d.IE_CH_A, 16), (Keys{1, 1, 1, 1, 1, 1, 1, 1, -1, -1, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(Of(p.d.IE_CH2_A + 3, 5), Keys(5, -1));
    EXPECT_EQ(p.d.IE_CH2_A[2], 1);
    EXPECT_EQ(p.Command().live_block.split_mode, 2u) << "the eight-channel nine-way page";
}

TEST(MainPage, EachPageKeepsItsOwnLayout) {
    Page p("9", 16);
    p.Choose(kLayoutSplit5to8);
    p.Go_To(kPagePlayback);
    EXPECT_EQ(p.d.IE_DOING, 0) << "the playback page starts on its own kept layout";
    EXPECT_EQ(Of(p.d.IE_Page, 4), (Keys{0, 1, 0, 0}));
    p.Choose(5);
    p.Go_To(kPageBackup);
    EXPECT_EQ(p.d.IE_DOING, 5) << "playback and backup share one layout";
    p.Go_To(kPageLive);
    EXPECT_EQ(p.d.IE_DOING, kLayoutSplit5to8);
    EXPECT_EQ(p.d.IE_CH2_A[1], 1);
    EXPECT_EQ(p.d.IE_Key_Bytes[kKeyByteLayout], kLayoutSplit5to8);
    EXPECT_EQ(p.d.IE_Key_Bytes[kKeyBytePage], kPageLive);
    p.Go_To(kPageSetup);
    // The setup page hides the channel keys without losing the layout kept for playback, which the
    // return below finds still at 5.
    EXPECT_EQ(Of(p.d.IE_CH_A, 16), Keys(16, -1));
    EXPECT_EQ(p.d.IE_Key_Bytes[kKeyBytePage], kPageSetup);
    p.Go_To(kPagePlayback);
    EXPECT_EQ(p.d.IE_DOING, 5);
}

TEST(MainPage, APageReapplyRequestAndTheCalendarsOwnKeysSendNothing) {
    Page p("9", 16);
    int sends = p.Sends();
    // Asks for the current page to be applied again; the hook clears the request and must not
    // count it as a view change.
    p.Press([](UI_MAIN_DOING_STRUCT_H& v) { v.IE_Page3 = 1; });
    EXPECT_EQ(p.d.IE_Page3, 0);
    EXPECT_EQ(p.Sends(), sends);
    // Set outside Press, so the confirm key is already held when the input hook runs.
    p.d.IE_OK = 1;
    p.Choose(4);
    EXPECT_EQ(p.d.IE_CH_A[4], 0) << "the calendar's confirm key: the page leaves it alone";
    EXPECT_EQ(p.Sends(), sends);
    p.d.IE_OK = 0;
    p.d.Mon_Add = 2;  // a step key is held
    p.Choose(4);
    EXPECT_EQ(p.d.IE_CH_A[4], 1);
    // Unlike the confirm key, a held step key lets the channel keys move and holds back only the
    // send.
    EXPECT_EQ(p.Sends(), sends);
}

TEST(MainPage, ATimeKeyOpensTheCalendarAndTheSamePressClosesIt) {
    Page p("9", 16);
    p.Go_To(kPageBackup);
    const int sends = p.Sends();
    p.d.Mon_B_F_T = 400'000'000;
    p.d.Mon_B_T_T = 400'000'100;
    // The same key three times: open, close, open again. IE_Month_T holds the number of the time
    // key whose calendar is open, or 0 when it is closed.
    for (int32_t expected : {2, 0, 2}) {
        // Cleared on each turn, so a time left from the previous opening cannot pass for a fresh
        // load.
        p.e.month.Now_Time = 0;
        p.Press([](UI_MAIN_DOING_STRUCT_H& v) { v.IE_SET_T = 2; });
        EXPECT_EQ(p.d.IE_Month_T, expected);
        // The calendar opens on the backup start; closing it leaves its time alone.
        EXPECT_EQ(p.e.month.Now_Time, expected == 2 ? 400'000'000u : 0u);
        EXPECT_EQ(p.d.IE_SET_T, 0);
    }
    p.Press([](UI_MAIN_DOING_STRUCT_H& v) { v.IE_SET_T = 3; });
    EXPECT_EQ(p.d.IE_Month_T, 3) << "another time key switches the calendar over";
    EXPECT_EQ(p.e.month.Now_Time, 400'000'100u);
    EXPECT_EQ(p.Sends(), sends) << "opening the calendar changes no view";
}

TEST(MainPage, APlaybackControlConfirmsAnOpenCalendarAndIsSent) {
    Page p("9", 16);
    p.Go_To(kPagePlayback);
    p.d.Mon_P_N_T = 400'000'000;
    p.Press([](UI_MAIN_DOING_STRUCT_H& v) { v.IE_SET_T = 1; });
    ASSERT_EQ(p.d.IE_Month_T, 1);
    // Only the calendar's own time moves here; Mon_P_N_T stays at 400,000,000 until the calendar
    // is confirmed.
    p.e.month.Now_Time += 3600;  // an hour step in the calendar
    const int sends = p.Sends();
    p.Press([](UI_MAIN_DOING_STRUCT_H& v) {
        v.IE_PB_PS = 3;
        v.IE_PB_PS2 = 1;
    });
    EXPECT_EQ(p.d.IE_OK, 0) << "the calendar confirmed and let go of its key";
    EXPECT_EQ(p.d.Mon_P_N_T, 400'003'600);
    // The confirmation has to come before the command is built, or the block would still carry
    // 400,000,000.
    EXPECT_EQ(p.Command().playback_block.play_time, 400'003'600u) << "and it is what is sent";
    EXPECT_EQ(p.d.IE_Month_T, 0);
    EXPECT_EQ(Of(p.d.IE_PB_BT_En, 4), (Keys{0, 0, 0, 1}));
    EXPECT_EQ(p.d.IE_Key_Bytes[kKeyByteControl], 3);
    EXPECT_EQ(p.d.IE_PB_PS2, 0);
    // Confirming and the playback control together make one send, not two.
    EXPECT_EQ(p.Sends(), sends + 1);
    EXPECT_EQ(p.Command().use_mode, kUsePlayback);
}

TEST(MainPage, PlayPressedAgainWhilePlayingSwitchesFastForwardOnAndOff) {
    Page p("9", 16);
    p.Go_To(kPagePlayback);
    auto press = [&](int32_t control) {
        p.Press([control](UI_MAIN_DOING_STRUCT_H& v) {
            v.IE_PB_PS = control;
            v.IE_PB_PS2 = 1;
        });
    };
    // The steps build on each other, so their order matters. Control byte 4 is never pressed: it
    // comes from pressing play while already playing.
    struct Step {
        int32_t key;
        uint8_t control;  // the control byte sent
        int32_t status;   // the playback block's status and direction
        int32_t direction;
    } const steps[] = {
        {kControlPlay, 3, 1, 1}, {kControlPlay, 4, 2, 1},  // fast forward
        {kControlPlay, 3, 1, 1},                           // and back to normal speed
        {kControlPlay, 4, 2, 1}, {2, 2, 1, 0},             // pause ends it
        {kControlPlay, 3, 1, 1},                           // play from pause is normal speed
    };
    for (const Step& s : steps) {
        const int sends = p.Sends();
        press(s.key);
        EXPECT_EQ(p.d.IE_Key_Bytes[kKeyByteControl], s.control);
        EXPECT_EQ(p.Command().playback_block.play_status, s.status);
        // Play at normal speed and pause both have status 1; only the direction tells them apart.
        EXPECT_EQ(p.Command().playback_block.direction, s.direction);
        EXPECT_EQ(p.Sends(), sends + 1) << "each change is sent";
        // The button row follows the key pressed, not the byte sent, so the play button stays lit
        // during fast forward.
        EXPECT_EQ(Of(p.d.IE_PB_BT_En, 4), (Keys{0, 0, s.key == 2 ? 1 : 0, s.key == 3 ? 1 : 0}));
    }
}

TEST(MainPage, ThePlaybackPageEnteredWithControlTwo) {
    Page p("9", 16);
    // An entry code rather than a page of its own: after one press both the current and the
    // remembered page hold kPagePlayback.
    p.Go_To(kPagePlaybackFromControl2);
    EXPECT_EQ(p.d.IE_Page2, kPagePlayback);
    EXPECT_EQ(p.e.ie_com.UI_Main_Doing_Last_IE_Page, kPagePlayback);
    EXPECT_EQ(p.d.IE_Key_Bytes[kKeyByteControl], 2);
    EXPECT_EQ(p.d.IE_PB_PS, 2);
    EXPECT_EQ(p.d.IE_Key_Bytes[kKeyBytePage], kPagePlayback) << "then the page is sent";
}

TEST(MainPage, ThePlaybackClockSetsTheTimesWhenAPageOpens) {
    Page p("9", 16);
    // Must be set before the page opens, as the times are taken from the clock at that moment.
    p.e.nowPlay_Time_Stamp = Stamp_To_Time(1'000'000);
    p.Go_To(kPageBackup);
    // Gives the range 999,970 to 999,975, five seconds long, while the calendar stands on the
    // clock itself.
    EXPECT_EQ(p.d.Mon_B_F_T, 1'000'000 - 30);
    EXPECT_EQ(p.d.Mon_B_T_T, 1'000'000 - 25);
    EXPECT_EQ(p.e.month.Now_Time, 1'000'000u);
}

TEST(MainPage, TheBackupKeyStartsStopsAndFinishesABackup) {
    Page p("9", 16);
    p.Go_To(kPageBackup);
    // Set after the page has opened, because opening it can overwrite both times from the playback
    // clock.
    p.d.Mon_B_F_T = 5000;
    p.d.Mon_B_T_T = 5600;
    // IE_ST is the key press, which the hook clears; IE_ST2 is the state it acts on: 0 idle, 1
    // running, 2 finished. The same key therefore starts, stops or clears a backup.
    p.Press([](UI_MAIN_DOING_STRUCT_H& v) { v.IE_ST = 1; });
    EXPECT_EQ(p.d.IE_ST2, 1);
    EXPECT_EQ(p.d.IE_ST, 0);
    EXPECT_EQ(p.e.isStartBackup, 1);
    EXPECT_EQ(p.e.yuv2_input.YUV2_Base_EN_Mod, 2);
    EXPECT_EQ(p.Command().backup_block.start_time, 5000u) << "the range goes first";
    EXPECT_EQ(p.Command().backup_block.end_time, 5600u);

    // Stopped at 3 %: the bar keeps what was downloaded.
    p.d.IE_percentage = 3;
    p.Press([](UI_MAIN_DOING_STRUCT_H& v) { v.IE_ST = 1; });
    EXPECT_EQ(p.d.IE_ST2, 0);
    EXPECT_EQ(p.d.IE_percentage, 3);
    EXPECT_EQ(p.e.yuv2_input.YUV2_Base_EN_Mod, 1);
    EXPECT_EQ(p.e.play_bu_pivot.state, 4) << "no file was open yet: the download just ends";

    // A finished backup clears its state and goes on to apply the page.
    p.d.IE_ST2 = 2;
    p.d.IE_percentage = 100;
    // A wrong value planted on the live tab, which is unlit on the backup page. Its return to 0
    // shows that the page was applied again.
    p.d.IE_Page[0] = 1;
    p.Press([](UI_MAIN_DOING_STRUCT_H& v) { v.IE_ST = 1; });
    EXPECT_EQ(p.d.IE_ST2, 0);
    EXPECT_EQ(p.d.IE_percentage, 0);
    EXPECT_EQ(p.d.IE_Page[0], 0);
}

}  // namespace
}  // namespace vistrel

namespace vistrel {
namespace {

TEST(MainPageCalendar, WithoutAPictureThePagesKeepTheCalendarsTimes) {
    Page p("9", 16);
    const int32_t start = p.d.Mon_B_F_T;
    // Guards the comparison below: with a start near zero, an unchanged time would prove little.
    ASSERT_GT(start, 1000);
    p.Go_To(kPageBackup);
    EXPECT_EQ(p.d.Mon_B_F_T, start) << "no time yet: nothing 30 s before it";
    p.Go_To(kPagePlayback);
    EXPECT_GT(p.d.Mon_P_N_T, 1000);
}

TEST(MainPageCalendar, ANewConnectionLetsGoOfEveryCalendarKey) {
    Page p("9", 16);
    p.d.IE_Month_T = 1;
    // Leaves the calendar open with its keys held. A held confirm or step key blocks sending, so
    // any that outlived the new connection could swallow the camera key below.
    p.d.IE_OK = p.d.IE_CL = p.d.Mon_Add = p.d.Mon_Sub = p.d.Day_change = p.d.IE_ST3 = 1;
    Init_UI_Main_IE(p.e);
    IE_UI_Conn_Init(p.e, 16, 1, 0);
    // Counted after the second connection, so that its own sends do not mix with the key's.
    const int sends = p.Sends();
    p.Choose(4);
    EXPECT_EQ(p.Sends(), sends + 1) << "the camera key reaches the recorder";
    EXPECT_EQ(p.d.IE_Month_T, 0);
}

}  // namespace
}  // namespace vistrel

namespace vistrel {
namespace {

TEST(MainPageCalendar, ConfirmingAPlaybackStartSendsIt) {
    Page p("9", 16);
    p.Go_To(kPagePlayback);
    p.d.Mon_P_N_T = 400'000'000;
    p.Press([](UI_MAIN_DOING_STRUCT_H& v) { v.IE_SET_T = 1; });
    // Press runs only the main page's hooks, so the month hook is called by hand after it.
    Set_UI_Output_Month(p.e);
    p.e.month.Now_Time = 400'007'200;
    const int sends = p.Sends();
    // Set inside the press, so the confirm key is new to the output hook, unlike the one already
    // held in the earlier test.
    p.Press([](UI_MAIN_DOING_STRUCT_H& v) { v.IE_OK = 1; });
    Set_UI_Output_Month(p.e);  // the month hook runs after the main page's
    // Exactly one send across both hooks, carrying the time two hours (7,200 s) after the old
    // start.
    EXPECT_EQ(p.Sends(), sends + 1);
    EXPECT_EQ(p.Command().playback_block.play_time, 400'007'200u);
    EXPECT_EQ(p.d.IE_Month_T, 0);
}

}  // namespace
}  // namespace vistrel
