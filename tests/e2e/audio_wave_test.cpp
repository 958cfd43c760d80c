// The recorder's sound end to end: the simulated recorder streams, the client
// plays through OpenAL Soft, which writes what it plays into a WAV file; the
// file must hold the tone of the camera shown, and silence where no sound
// may play.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "audio_wave.h"
#include "live_rig.h"
#include "media/Trumpet.h"
#include "media/audio_output.h"
#include "services/icmd_command_service.h"
#include "services/inet_control.h"

namespace vistrel {
namespace {

using testing::LiveRig;

const std::string kWav = testing::Use_Wave_Backend();
constexpr uint64_t kUnitsForPicture = 150;
constexpr int kViewCodeSplitFour = 0x10;

void Press_View(LiveRig& rig, int32_t view_code) {
    Key_Change_Write(rig.e, 0, 16, 0, 0, view_code, 0);
}

bool Connect_On(LiveRig& rig, int32_t camera) {
    if (!rig.Connect()) return false;
    for (int t = 0; t < LiveRig::kTickCap && rig.e.UI_Main_Doing.IE_M_CH == 0; ++t) rig.Tick();
    Press_View(rig, camera);
    sim::Strip seen;
    return rig.Wait_For_View(0, uint8_t(camera), kUnitsForPicture, &seen);
}

// Ticks for `ms` of real time: the sound device plays in real time.
void Run_For(LiveRig& rig, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) rig.Tick();
}

// Ends the sound output so that the file is complete, and reads its tones.
std::vector<int> Finish(LiveRig& rig) {
    Audio_Thread_Stop(rig.e);
    cleanUpOpenAL(rig.e);
    testing::Wave w;
    EXPECT_TRUE(testing::Read_Wave(kWav, &w)) << kWav;
    return testing::Tones(w);
}

std::string Text(const std::vector<int>& tones) {
    std::string s;
    for (int t : tones) s += std::to_string(t) + " ";
    return s;
}

bool Near(int hz, int want) {
    return hz > want * 9 / 10 && hz < want * 11 / 10;
}

TEST(AudioWave, TheCameraShownIsHeardTheOtherAfterItsKeyAndNothingInAQuadView) {
    LiveRig rig;
    ASSERT_TRUE(Connect_On(rig, 0));
    ASSERT_NE(rig.e.audio_pivot.output.source, 0u) << "the wave backend opened";
    Trumpet_Status_Switch(rig.e);  // a click on the icon: sound on
    Run_For(rig, 1500);
    Press_View(rig, 1);
    Run_For(rig, 1500);
    Press_View(rig, kViewCodeSplitFour);
    Run_For(rig, 1500);
    const std::vector<int> tones = Finish(rig);
    SCOPED_TRACE(Text(tones));

    // The 500 Hz tone of camera 1, then the 1,000 Hz tone of camera 2, then
    // silence. A window that holds the edge of a gap between two buffers
    // counts as neither.
    size_t last500 = 0, first1000 = tones.size(), last1000 = 0, n500 = 0, n1000 = 0;
    for (size_t i = 0; i < tones.size(); ++i) {
        if (Near(tones[i], 500)) {
            ++n500;
            last500 = i;
        } else if (Near(tones[i], 1000)) {
            ++n1000;
            first1000 = std::min(first1000, i);
            last1000 = i;
        }
    }
    EXPECT_GE(n500, 10u);
    EXPECT_GE(n1000, 10u);
    EXPECT_LT(last500, first1000) << "camera 1 until its key, camera 2 after it";
    size_t silent = 0;
    for (size_t i = last1000 + 1; i < tones.size(); ++i) silent += tones[i] == 0;
    EXPECT_GE(silent, 10u) << "the quad view is silent";
    EXPECT_GE(silent + 1, tones.size() - last1000 - 1) << "nothing after it";
    EXPECT_EQ(rig.e.audio_pivot.image_visible_state, kTrumpetNone);
}

TEST(AudioWave, SoundIsOffUntilTheIconIsClicked) {
    LiveRig rig;
    ASSERT_TRUE(Connect_On(rig, 1));
    Trumpet_Pointer_Moved(rig.e, false);
    rig.Tick();
    EXPECT_EQ(rig.e.audio_pivot.image_visible_state, kTrumpetOff) << "camera 2 can be heard";
    Run_For(rig, 1500);
    const uint64_t silent_bytes = rig.e.audio_pivot.output.bytes_queued;
    Trumpet_Status_Switch(rig.e);
    EXPECT_EQ(rig.e.audio_pivot.image_visible_state, kTrumpetOn);
    Run_For(rig, 1500);
    const std::vector<int> tones = Finish(rig);
    SCOPED_TRACE(Text(tones));
    EXPECT_EQ(silent_bytes, 0u) << "nothing is queued while the sound is off";
    size_t i = 0;
    while (i < tones.size() && tones[i] == 0) ++i;
    EXPECT_GE(i, 10u) << "a second and more of silence before the click";
    size_t heard = 0;
    for (; i < tones.size(); ++i) heard += Near(tones[i], 1000);
    EXPECT_GE(heard, 10u);
}

// Sound after a playback: the recorded tone is heard while playing back (the
// icon says the sound is on), and live sound afterwards runs without
// drop-outs, as on a fresh connection.
TEST(AudioWave, PlaybackIsHeardAndLiveSoundAfterItHasNoDropOuts) {
    LiveRig rig;
    ASSERT_TRUE(Connect_On(rig, 0));
    Trumpet_Status_Switch(rig.e);  // sound on
    Run_For(rig, 1500);
    const size_t live_before = 15;  // 100 ms windows
    const uint32_t from = rig.recorder.Now_Stamp() / 86400 * 86400 - 86400 + 10 * 3600;
    Key_Change_Write(rig.e, 0, 16, 1, 2, 0, 1);  // the playback page, paused
    INet_Time_Sel_Finish(rig.e, rig.e.icmd.icmd_pivot[0], 0, from);
    Key_Change_Write(rig.e, 0, 16, 1, 3, 0, 0);  // play
    Run_For(rig, 5000);
    EXPECT_EQ(rig.e.audio_pivot.on, 1);
    Press_View(rig, 0);  // live camera 1 again
    Run_For(rig, 6000);
    const std::vector<int> tones = Finish(rig);
    SCOPED_TRACE(Text(tones));
    ASSERT_GE(tones.size(), live_before + 50 + 50);
    // Playback: most of its five seconds carry camera 1's tone (the first
    // second may go to starting the stream).
    size_t heard = 0;
    for (size_t i = live_before + 10; i < live_before + 50; ++i) heard += Near(tones[i], 500);
    EXPECT_GE(heard, 30u) << "the playback's sound";
    // Live again: after two seconds to settle, every window holds the tone.
    size_t drop_outs = 0, windows = 0;
    for (size_t i = live_before + 50 + 20; i < tones.size() - 2; ++i) {
        ++windows;
        drop_outs += !Near(tones[i], 500);
    }
    EXPECT_GE(windows, 30u);
    EXPECT_LE(drop_outs, 2u) << "live sound after the playback (a busy machine may pause it once)";
}

}  // namespace
}  // namespace vistrel
