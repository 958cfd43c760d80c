// The view verbs against the panel's own keys: what each asks the recorder
// for (the command state it leaves and how many key changes it makes), what
// the panel lights, and what is refused without anything done.
#include "engine/view_verbs.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/inet_main.h"
#include "engine_fixture.h"
#include "skin/IE_COM.h"

namespace vistrel {
namespace {

// An engine with its services started and a recorder of `channels` cameras
// known to the panel (no connection: the blocks are built and queued); every
// key change first resets the audio path, which counts them.
struct Viewer {
    // The fixture has to be declared first: e and d are references into its engine, and members
    // are initialised in the order they are declared.
    testing::EngineFixture f;
    Engine& e = f.e;
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;

    // A constructor cannot hold ASSERT_EQ, which returns from the function, so a failed
    // INET_FormCreate is only reported here and the test goes on.
    explicit Viewer(int32_t channels = 16) {
        EXPECT_EQ(INET_FormCreate(e), 0);
        std::strcpy(e.ilan_pivot[0].user_id, "9");
        e.max_channels = channels;
        IE_UI_Conn_Init(e, channels, 1, 0);
    }
    // The tests compare two readings of this counter and never its absolute value, since the
    // set-up and earlier verbs may have moved it already.
    uint32_t Changes() const { return e.audio_pivot.key_resets; }
    // The result refers to the engine's own block, so a reference kept by a test shows what later
    // verbs write, not the state at the time of the call.
    const ICMD_PIVOT_STRUCT_H& Command() const { return e.icmd.icmd_pivot[0]; }
    // The page number is written between the input and the output call. A page turn may change
    // keys itself, so a count that is to be compared across a verb is read after this returns.
    void Go_To(int32_t page) {
        Set_UI_Input_IE_COM(e);
        d.IE_Page2 = page;
        Set_UI_Output_IE_COM(e, 0);
    }
};

TEST(ShowLive, EachViewIsAskedForAsItsKeyAndLitOnThePanel) {
    struct Case {
        int32_t channels;
        Live_View view;
        // For a camera alone the key is the camera's own number from 0: Camera(15) gives layout
        // 15. Split pages have keys of their own, and the same nine-way page has a different one
        // on an 8-camera recorder.
        int32_t layout;  // the panel's key
        // split_mode is one less than the side of the grid: 0 for one picture, 1 for 2 x 2, 2 for
        // 3 x 3, 3 for 4 x 4. split_first is the first camera counted from 0, so Split(4, 12) is
        // asked for as mode 1 from 12.
        uint32_t split_mode, split_first, channel;
    };
    // A page may reach past the last camera as long as it starts on one: Split(9, 9) on 16 cameras
    // and Split(9, 0) on 8 are both accepted.
    const Case cases[] = {
        {16, Live_View::Camera(0), 0, 0, 0, 0},
        {16, Live_View::Camera(15), 15, 0, 0, 15},
        {16, Live_View::Split(4, 12), kLayoutSplit13to16, 1, 12, 0},
        {16, Live_View::Split(9, 0), kLayoutSplit9, 2, 0, 0},
        {16, Live_View::Split(9, 9), kLayoutSplit10to2, 2, 9, 0},
        {16, Live_View::Split(16, 0), kLayoutSplit16, 3, 0, 0},
        // An 8-camera recorder's nine-way page is its third split key.
        {8, Live_View::Split(9, 0), kLayoutSplit9to12, 2, 0, 0},
        {8, Live_View::Camera(7), 7, 0, 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.channels << " cameras, split " << c.view.split
                                          << " from " << c.view.first);
        Viewer v(c.channels);
        // A split is asked for while one camera is shown alone. split_mode then has to move from 0
        // to the expected 1, 2 or 3, so a value left over from the set-up cannot pass for the
        // answer.
        if (c.view.split != 1) {
            ASSERT_EQ(Show_Live(v.e, Live_View::Camera(1)), View_Result::Done);
        }
        // Read after the preparing view, whose own key change would otherwise be counted as well.
        const uint32_t changes = v.Changes();
        ASSERT_EQ(Show_Live(v.e, c.view), View_Result::Done);
        EXPECT_EQ(v.Changes(), changes + 1) << "sent once";
        EXPECT_EQ(v.d.IE_DOING, c.layout);
        EXPECT_EQ(v.Command().use_mode, kUseLive);
        EXPECT_EQ(v.Command().live_block.split_mode, c.split_mode);
        EXPECT_EQ(v.Command().live_block.split_first, c.split_first);
        // The channel matters only when one camera is shown; for the split cases the table's 0 is
        // a filler and is not compared.
        if (c.split_mode == 0) {
            EXPECT_EQ(v.Command().live_block.channel, c.channel);
            EXPECT_EQ(v.d.IE_CH_A[c.channel], 1) << "its key lit";
        }
    }
}

// A refusal has to show in three places: the result names the reason, the key counter stands
// still, and the panel keeps its layout. Checking the result alone would miss a verb that presses
// the key first and refuses afterwards.
TEST(ShowLive, RefusesWithoutSendingWhatCannotBeShown) {
    struct Case {
        const char* what;
        int32_t channels;  // 0: no recorder known yet
        bool playback_page;
        Live_View view;
        View_Result result;
    };
    // Four-way pages start at multiples of four, so first camera 2 is refused, and a nine-way page
    // may not start at 4. Split(4, 4) does lie on the grid, but on a 4-camera recorder the cameras
    // are 0 to 3 and the page would start past the last one.
    const Case cases[] = {
        {"before the recorder is known", 0, false, Live_View::Camera(0),
         View_Result::Not_Connected},
        {"a camera beyond the count", 8, false, Live_View::Camera(8), View_Result::No_Such_View},
        {"a negative camera", 16, false, Live_View::Camera(-1), View_Result::No_Such_View},
        {"a four-way page off the grid", 16, false, Live_View::Split(4, 2),
         View_Result::No_Such_View},
        {"a nine-way page from camera 5", 16, false, Live_View::Split(9, 4),
         View_Result::No_Such_View},
        {"a page beyond the count", 4, false, Live_View::Split(4, 4), View_Result::No_Such_View},
        {"no such split", 16, false, Live_View::Split(6, 0), View_Result::No_Such_View},
        {"on the playback page", 16, true, Live_View::Camera(2), View_Result::Wrong_Page},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Viewer is not used here because it makes a recorder known in its constructor, while the
        // first case needs an engine on which IE_UI_Conn_Init has not run.
        testing::EngineFixture f;
        ASSERT_EQ(INET_FormCreate(f.e), 0);
        if (c.channels != 0) {
            std::strcpy(f.e.ilan_pivot[0].user_id, "9");
            IE_UI_Conn_Init(f.e, c.channels, 1, 0);
        }
        if (c.playback_page) {
            Set_UI_Input_IE_COM(f.e);
            f.e.UI_Main_Doing.IE_Page2 = kPagePlayback;
            Set_UI_Output_IE_COM(f.e, 0);
        }
        // Both values are read after the page turn, so that only what Show_Live does is measured.
        const int32_t layout = f.e.UI_Main_Doing.IE_DOING;
        const uint32_t changes = f.e.audio_pivot.key_resets;
        EXPECT_EQ(Show_Live(f.e, c.view), c.result);
        EXPECT_EQ(f.e.audio_pivot.key_resets, changes) << "nothing sent";
        EXPECT_EQ(f.e.UI_Main_Doing.IE_DOING, layout) << "the panel as it was";
    }
}

TEST(PlayBack, FromTheLivePageTheCameraIsPlayedFromTheTimeAndThePageStays) {
    Viewer v;
    // Starting from a four-way page leaves split_mode at 1, so the 0 expected below must come from
    // Play_Back itself.
    ASSERT_EQ(Show_Live(v.e, Live_View::Split(4, 0)), View_Result::Done);
    constexpr uint32_t kAt = 400'000'000;
    ASSERT_EQ(Play_Back(v.e, 5, kAt), View_Result::Done);
    const ICMD_PIVOT_STRUCT_H& c = v.Command();
    EXPECT_EQ(c.use_mode, kUsePlayback);
    EXPECT_EQ(c.playback_block.channel, 5u);
    EXPECT_EQ(c.playback_block.play_time, kAt);
    EXPECT_EQ(c.playback_block.play_status, 1);
    EXPECT_EQ(c.playback_block.direction, 1);
    EXPECT_EQ(c.live_block.split_mode, 0u) << "the camera alone live before playback";
    EXPECT_EQ(c.live_block.channel, 5u);
    // The command's mode and the panel's page are separate: the recorder is asked for playback
    // while the panel stays on its live page.
    EXPECT_EQ(v.d.IE_Page2, kPageLive);
}

TEST(PlayBack, OnThePlaybackPageItIsTheCalendarsOkAfterTheCamerasKey) {
    Viewer v;
    v.Go_To(kPagePlayback);
    // Pausing first leaves another control byte and direction 0, so the play control expected at
    // the end cannot be a leftover from before the call.
    ASSERT_EQ(Set_Play_Speed(v.e, Play_Speed::Pause), View_Result::Done);
    constexpr uint32_t kAt = 400'100'000;
    const uint32_t changes = v.Changes();
    ASSERT_EQ(Play_Back(v.e, 3, kAt), View_Result::Done);
    EXPECT_EQ(v.Changes(), changes + 2) << "the camera's key, then play";
    EXPECT_EQ(v.d.IE_DOING, 3);
    // The panel keeps the time as a signed number. 400,100,000 lies well below 2^31, so the cast
    // loses nothing.
    EXPECT_EQ(v.d.Mon_P_N_T, static_cast<int32_t>(kAt));
    EXPECT_EQ(v.Command().playback_block.channel, 3u);
    EXPECT_EQ(v.Command().playback_block.play_time, kAt);
    EXPECT_EQ(v.Command().playback_block.play_status, 1);
    EXPECT_EQ(v.d.IE_Key_Bytes[kKeyByteControl], kControlPlay);

    // The same camera again: play from the new time only.
    const uint32_t again = v.Changes();
    // A new time is sent even though the camera is already playing, unlike a repeated
    // Set_Play_Speed to Play, which sends nothing. The camera's key is left out because camera 3
    // is already chosen.
    ASSERT_EQ(Play_Back(v.e, 3, kAt + 600), View_Result::Done);
    EXPECT_EQ(v.Changes(), again + 1);
    EXPECT_EQ(v.Command().playback_block.play_time, kAt + 600);
}

// kPlayingCamera stands for whichever camera the playback page is on, so no camera key is needed
// and the layout must not move. On the live page it is refused, although a real camera number is
// accepted there.
TEST(PlayBack, ThePlayingCameraIsPlayedFromTheTimeWithoutItsKey) {
    Viewer v;
    EXPECT_EQ(Play_Back(v.e, kPlayingCamera, 400'000'000), View_Result::Wrong_Page)
        << "nothing plays on the live page";
    v.Go_To(kPagePlayback);
    const int32_t layout = v.d.IE_DOING;
    const uint32_t changes = v.Changes();
    ASSERT_EQ(Play_Back(v.e, kPlayingCamera, 400'000'000), View_Result::Done);
    EXPECT_EQ(v.Changes(), changes + 1) << "play only";
    EXPECT_EQ(v.d.IE_DOING, layout);
    EXPECT_EQ(v.Command().playback_block.play_time, 400'000'000u);
}

// The day is held as half-hour slots, a nonzero IE_Data entry marking a recorded one. Neighbouring
// marked slots form one stretch, and a jump goes to the start of a stretch, not to each slot
// within it.
TEST(JumpRecording, PlaysFromTheNextOrPreviousRecordedStretchOfTheDay) {
    Viewer v;
    // A whole number of days, 432,000,000 seconds, so that slot 0 begins exactly at midnight.
    constexpr uint32_t kMidnight = 86400u * 5000;
    // Slot n starts 1800 x n seconds after midnight: slot 4 is 02:00, slot 10 is 05:00 and slot 21
    // is 10:30.
    auto at = [](int half_hour) { return kMidnight + 1800u * static_cast<uint32_t>(half_hour); };
    uint32_t to = 0;
    EXPECT_EQ(Jump_Recording(v.e, 1, to), Jump_Result::Not_In_Playback);
    v.Go_To(kPagePlayback);
    ASSERT_EQ(Set_Play_Speed(v.e, Play_Speed::Play), View_Result::Done);
    ASSERT_EQ(v.Command().use_mode, kUsePlayback);
    // The playback command alone is not enough: a jump is measured from the time of the picture
    // shown, and none has been set.
    EXPECT_EQ(Jump_Recording(v.e, 1, to), Jump_Result::Not_In_Playback) << "no picture time yet";
    // Recordings from 02:00 to 03:00 and from 10:30 to 11:00; the picture at 05:00.
    v.d.Mon_PB_Day = static_cast<int32_t>(kMidnight + 3600);
    for (int slot : {4, 5, 21}) v.d.IE_Data[slot] = 1;
    v.e.nowPlay_Time_Stamp = Stamp_To_Time(at(10));
    ASSERT_EQ(Jump_Recording(v.e, 1, to), Jump_Result::Done);
    // Mon_PB_Day was set an hour past midnight on purpose. The slots count from the midnight of
    // that day; counting from the stored value would give 11:30 instead of 10:30.
    EXPECT_EQ(to, at(21));
    EXPECT_EQ(v.Command().playback_block.play_time, at(21));
    // One minute into slot 21, the last one recorded: nothing follows it, and going back reaches
    // 10:30, the start of this same stretch, before the one at 02:00.
    v.e.nowPlay_Time_Stamp = Stamp_To_Time(at(21) + 60);
    EXPECT_EQ(Jump_Recording(v.e, 1, to), Jump_Result::None_That_Way);
    ASSERT_EQ(Jump_Recording(v.e, -1, to), Jump_Result::Done);
    EXPECT_EQ(to, at(21)) << "back to the start of the stretch playing for a minute";
}

TEST(PlayBack, RefusesWithoutSending) {
    Viewer v(4);
    const uint32_t changes = v.Changes();
    EXPECT_EQ(Play_Back(v.e, 4, 400'000'000), View_Result::No_Such_View);
    // A negative number is not taken as the playing camera: on this page kPlayingCamera would be
    // answered with Wrong_Page.
    EXPECT_EQ(Play_Back(v.e, -2, 400'000'000), View_Result::No_Such_View);
    EXPECT_EQ(v.Changes(), changes);
    EXPECT_EQ(v.Command().use_mode, kUseLive);
    v.Go_To(kPageBackup);
    // Read again because the page turn may have changed keys.
    const uint32_t on_backup = v.Changes();
    EXPECT_EQ(Play_Back(v.e, 0, 400'000'000), View_Result::Wrong_Page);
    EXPECT_EQ(v.Changes(), on_backup);
    testing::EngineFixture unknown;
    ASSERT_EQ(INET_FormCreate(unknown.e), 0);
    EXPECT_EQ(Play_Back(unknown.e, 0, 400'000'000), View_Result::Not_Connected);
}

// The steps run on one viewer and each starts from the state the step before left, so their order
// is part of the test: the number of key changes depends on the speed being left.
TEST(SetPlaySpeed, EachSpeedIsItsControlAndOnlyChangesAreSent) {
    Viewer v;
    EXPECT_EQ(Set_Play_Speed(v.e, Play_Speed::Play), View_Result::Wrong_Page);
    v.Go_To(kPagePlayback);
    struct Step {
        Play_Speed speed;
        uint8_t control;  // the control byte sent
        // Pause differs from play in the direction, not the status: play is 1 and 1, pause 1 and
        // 0, reverse 1 and -1. Only stop brings the status to 0.
        int32_t status, direction;
        // Pressing play while playing gives fast forward. Asking for Play twice must therefore
        // press nothing the second time, while Fast_Forward takes one press from play and two from
        // pause.
        uint32_t changes;  // key changes made
    } const steps[] = {
        {Play_Speed::Play, kControlPlay, 1, 1, 1},
        {Play_Speed::Play, kControlPlay, 1, 1, 0},  // not fast forward
        {Play_Speed::Fast_Forward, kControlFastForward, 2, 1, 1},
        {Play_Speed::Fast_Forward, kControlFastForward, 2, 1, 0},
        {Play_Speed::Play, kControlPlay, 1, 1, 1},
        {Play_Speed::Pause, 2, 1, 0, 1},
        {Play_Speed::Fast_Forward, kControlFastForward, 2, 1, 2},  // play, then play again
        {Play_Speed::Reverse, 0, 1, -1, 1},
        {Play_Speed::Stop, 1, 0, 0, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << "to control " << int(s.control));
        const uint32_t changes = v.Changes();
        // A failed verb ends the test, since the later steps would start from the wrong speed.
        ASSERT_EQ(Set_Play_Speed(v.e, s.speed), View_Result::Done);
        EXPECT_EQ(v.d.IE_Key_Bytes[kKeyByteControl], s.control);
        EXPECT_EQ(v.Command().playback_block.play_status, s.status);
        EXPECT_EQ(v.Command().playback_block.direction, s.direction);
        EXPECT_EQ(v.Changes(), changes + s.changes);
    }
}

TEST(Listen, TheCameraIsShownAloneAndTheSoundSwitchedOnOnce) {
    Viewer v;
    ASSERT_EQ(Listen(v.e, 1), View_Result::Done);
    EXPECT_EQ(v.Command().live_block.split_mode, 0u);
    EXPECT_EQ(v.Command().live_block.channel, 1u);
    EXPECT_EQ(v.e.audio_pivot.on, 1);
    // Listen has to look at the switch before touching it; a plain toggle would turn the sound off
    // on this second call.
    ASSERT_EQ(Listen(v.e, 1), View_Result::Done);
    EXPECT_EQ(v.e.audio_pivot.on, 1) << "asking again leaves it on";
    // Switch_Sound returns the new state, so two calls in a row give off and then on.
    EXPECT_FALSE(Switch_Sound(v.e)) << "the loudspeaker's click switches it off";
    EXPECT_TRUE(Switch_Sound(v.e));
    EXPECT_EQ(Listen(v.e, 16), View_Result::No_Such_View);
    v.Go_To(kPageSetup);
    EXPECT_EQ(Listen(v.e, 0), View_Result::Wrong_Page);
}

// On this page Listen chooses the camera in the playback block instead of going back to live, and
// it switches the sound on just as it does on the live page.
TEST(Listen, OnThePlaybackPageTheCamerasKeyIsPressed) {
    Viewer v;
    v.Go_To(kPagePlayback);
    ASSERT_EQ(Listen(v.e, 1), View_Result::Done);
    EXPECT_EQ(v.Command().use_mode, kUsePlayback);
    EXPECT_EQ(v.Command().playback_block.channel, 1u);
    EXPECT_EQ(v.d.IE_Page2, kPagePlayback);
    EXPECT_EQ(v.e.audio_pivot.on, 1);
}

}  // namespace
}  // namespace vistrel
