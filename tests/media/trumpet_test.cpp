// The loudspeaker icon: when it may appear, how it hides, what a click does.
#include <gtest/gtest.h>

#include "audio_fixture.h"

namespace vistrel::testing {
namespace {

TEST(Trumpet, TheIconAppearsOnlyForCamera1Or2AloneLiveOrInPlayback) {
    struct Case {
        const char* name;
        uint32_t use_mode, split_mode, live_channel, playback_channel;
        int32_t shown, present, on, state;
    };
    // Channels count from 0, so 0 and 1 are cameras 1 and 2. The 9 stands in the channel field
    // that the mode should not look at, and the result would be wrong if it did. The row for
    // playback camera 2 also has split mode 3, which matters in live but not in playback.
    const Case cases[] = {
        {"camera 1, sound off", kUseModeLive, 0, 0, 9, 1, 1, 0, kTrumpetOff},
        {"camera 2, sound on", kUseModeLive, 0, 1, 9, 1, 1, 1, kTrumpetOn},
        {"camera 3", kUseModeLive, 0, 2, 9, 1, 1, 1, kTrumpetNone},
        {"quad page", kUseModeLive, 1, 0, 9, 1, 1, 1, kTrumpetNone},
        {"no audio arriving", kUseModeLive, 0, 0, 9, 1, 0, 1, kTrumpetNone},
        {"pointer still", kUseModeLive, 0, 0, 9, 0, 1, 1, kTrumpetNone},
        {"playback camera 2", kUseModePlayback, 3, 9, 1, 1, 1, 0, kTrumpetOff},
        {"playback camera 3", kUseModePlayback, 0, 0, 2, 1, 1, 0, kTrumpetNone},
        {"backup download", kUseModeBackup, 0, 0, 0, 1, 1, 1, kTrumpetNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioFixture f;
        f.Command().use_mode = c.use_mode;
        f.Command().live_block.split_mode = c.split_mode;
        f.Command().live_block.channel = c.live_channel;
        f.Command().playback_block.channel = c.playback_channel;
        Trumpet_Status_Change(f.e, c.shown, c.present, c.on, 0);
        EXPECT_EQ(f.a.image_visible_state, c.state);
    }
}

TEST(Trumpet, PointerMovementShowsItTwoSecondsAndAClickSwitchesTheSound) {
    AudioFixture f;
    f.Command().live_block.channel = 0;
    Trumpet_Init(f.e);
    EXPECT_EQ(f.a.on, 0) << "sound is off at every connection";
    Trumpet_Pointer_Moved(f.e, false);
    Trumpet_Service(f.e);
    EXPECT_EQ(f.a.image_visible_state, kTrumpetNone) << "no audio is arriving yet";

    // Audio has to be reported before the pointer can bring up the icon; the same movement and
    // service call had no effect above.
    Trumpet_Audio_Present(f.e);
    Trumpet_Pointer_Moved(f.e, false);
    Trumpet_Service(f.e);
    EXPECT_EQ(f.a.image_visible_state, kTrumpetOff);

    // The click changes both the sound and the icon at once, without a service call in between.
    Trumpet_Status_Switch(f.e);
    EXPECT_EQ(f.a.on, 1);
    EXPECT_EQ(f.a.image_visible_state, kTrumpetOn);

    f.time.advance_ms(1990);
    Trumpet_Service(f.e);
    EXPECT_EQ(f.a.image_visible_state, kTrumpetOn) << "the click counts as movement";
    // Brings the total to 2010 ms since the click, just past the two seconds.
    f.time.advance_ms(20);
    Trumpet_Service(f.e);
    EXPECT_EQ(f.a.image_visible_state, kTrumpetNone);
    EXPECT_EQ(f.a.on, 1) << "hiding the icon leaves the sound on";

    // Audio is still marked present from before, so movement alone is enough to bring the icon
    // back.
    Trumpet_Pointer_Moved(f.e, true);
    Trumpet_Service(f.e);
    Trumpet_Status_Switch(f.e);
    EXPECT_EQ(f.a.on, 0);
    EXPECT_EQ(f.a.image_visible_state, kTrumpetOff);

    // Runs with the icon showing and audio present, so both have to be cleared here.
    Trumpet_Init(f.e);
    EXPECT_EQ(f.a.image_visible_state, kTrumpetNone);
    EXPECT_EQ(f.a.on, 0);
    EXPECT_EQ(f.a.present, 0);
}

}  // namespace
}  // namespace vistrel::testing
