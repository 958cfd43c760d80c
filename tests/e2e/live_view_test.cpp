// Live video end to end: the simulated recorder streams its cameras over
// loopback, and the client's receive cache, stream assembly, decoder and
// composer put the requested picture into the frame buffer.
#include <gtest/gtest.h>

#include <cstdlib>

#include "live_rig.h"
#include "services/icmd_command_service.h"

namespace vistrel {
namespace {

using testing::LiveRig;

// A bound on the recorder's streaming, not on time: 6 s of its video.
constexpr uint64_t kUnitsForPicture = 150;
constexpr int kViewCodeSplitFour = 0x10;

int64_t Stamp_Distance(uint32_t a, uint32_t b) {
    return std::llabs(int64_t(a) - int64_t(b));
}

// Presses a view key: a camera (0 to 15) or a split page code.
void Press_View(LiveRig& rig, int32_t view_code) {
    Key_Change_Write(rig.e, 0, 16, 0, 0, view_code, 0);
}

// Connects and, once the panel has asked for its opening four-way page,
// chooses camera 1 as a user would.
bool Connect_On_Camera_1(LiveRig& rig) {
    if (!rig.Connect()) return false;
    for (int t = 0; t < LiveRig::kTickCap && rig.e.UI_Main_Doing.IE_M_CH == 0; ++t) rig.Tick();
    if (rig.e.UI_Main_Doing.IE_M_CH == 0) return false;
    Press_View(rig, 0);
    return true;
}

TEST(LiveView, TheFirstCameraAppearsCentredWithTheRecordersTime) {
    LiveRig rig;
    ASSERT_TRUE(Connect_On_Camera_1(rig));
    const uint32_t asked_at = rig.recorder.Now_Stamp();
    sim::Strip seen;
    int ticks = 0;
    ASSERT_TRUE(rig.Wait_For_View(0, 0, kUnitsForPicture, &seen, &ticks));
    ::testing::Test::RecordProperty("ticks_to_first_picture", ticks);
    // The recorder's time of the moment: the picture was made after it was
    // asked for and not ahead of the recorder's clock, and it is the newest
    // one the recorder had sent (the client does not lag behind its stream).
    EXPECT_GE(seen.stamp + 1, asked_at) << "after " << ticks;
    EXPECT_LE(seen.stamp, rig.recorder.Now_Stamp()) << "after " << ticks;
    EXPECT_LE(Stamp_Distance(seen.stamp, rig.Newest_Stamp_Sent()), 1) << "after " << ticks;
    const DRAW_IMAGE_STRUCT_H& d = rig.e.draw_image;
    EXPECT_EQ(d.pic_w, 704u);
    EXPECT_EQ(d.pic_h, 576u);
    EXPECT_EQ(d.frame_w, 704u);
    EXPECT_EQ(d.frame_h, 576u);
    EXPECT_EQ(rig.window.time_label.substr(0, 2), "20");
}

TEST(LiveView, ASmallPictureIsCentredInItsFrame) {
    LiveRig rig(30, 352, 240);
    ASSERT_TRUE(Connect_On_Camera_1(rig));
    sim::Strip seen;
    ASSERT_TRUE(rig.Wait_For_View(0, 0, kUnitsForPicture, &seen));
    const DRAW_IMAGE_STRUCT_H& d = rig.e.draw_image;
    EXPECT_EQ(d.pic_w, 352u);
    EXPECT_EQ(d.pic_h, 240u);
    EXPECT_EQ(d.frame_w, 352u);
    EXPECT_EQ(d.frame_h, 288u) << "24 rows of margin above and below";
    // The margin rows stay as the view was cleared: grey.
    const uint8_t* top = rig.window_pixels();
    EXPECT_EQ(top[0], 0x80);
    EXPECT_EQ(top[kVideoFrameStride * 23 + 3 * 100], 0x80);
}

TEST(LiveView, ARecorderThatDoesNotNumberItsBodiesStreamsToo) {
    LiveRig rig(25, 0, 0, /*numbered=*/false);
    ASSERT_TRUE(Connect_On_Camera_1(rig));
    sim::Strip seen;
    ASSERT_TRUE(rig.Wait_For_View(0, 0, kUnitsForPicture, &seen));
    Press_View(rig, kViewCodeSplitFour | 6);  // the sixteen-way page
    ASSERT_TRUE(rig.Wait_For_View(3, 0, kUnitsForPicture, &seen));
}

TEST(LiveView, SwitchingViewsShowsOnlyTheNewViewAfterwards) {
    LiveRig rig;
    ASSERT_TRUE(Connect_On_Camera_1(rig));
    sim::Strip seen;
    ASSERT_TRUE(rig.Wait_For_View(0, 0, kUnitsForPicture, &seen));

    struct Step {
        int32_t view_code;
        uint8_t split_mode;
        uint8_t first;
    };
    const Step steps[] = {{5, 0, 5}, {kViewCodeSplitFour, 1, 0}, {11, 0, 11}};
    for (const Step& step : steps) {
        const uint32_t pressed_at = rig.recorder.Now_Stamp();
        Press_View(rig, step.view_code);
        ASSERT_TRUE(rig.Wait_For_View(step.split_mode, step.first, kUnitsForPicture, &seen))
            << "view " << step.view_code;
        EXPECT_GE(seen.stamp + 1, pressed_at);
        // Every picture from here on belongs to the new view.
        int pictures = 0;
        const uint64_t start = rig.Units_Sent();
        for (int t = 0; rig.May_Wait(start, kUnitsForPicture, t) && pictures < 20; ++t) {
            rig.Tick();
            if (!rig.Drew()) continue;
            sim::Strip s;
            ASSERT_TRUE(rig.Read_Picture(&s)) << "view " << step.view_code << " tick " << t;
            EXPECT_EQ(s.split_mode, step.split_mode);
            EXPECT_EQ(step.split_mode == 0 ? s.camera : s.split_first, step.first);
            EXPECT_GE(s.stamp + 1, pressed_at);
            ++pictures;
        }
        EXPECT_EQ(pictures, 20) << "the view keeps streaming";
    }
}

}  // namespace
}  // namespace vistrel
