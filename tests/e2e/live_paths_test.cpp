// The client's less travelled paths, each taken because the simulated
// recorder is told to: body numbering that starts again after each command,
// bodies out of order and missing,
// kind-3 answers, the live view in channel slot 16, a time correction in the
// frame heads, pictures 960 pixels wide, answers that arrive in paced pieces
// and the recorder ending the session. Every scenario ends, as all of them
// do, with no protocol error at the recorder.
#include <gtest/gtest.h>

#include <functional>

#include "live_rig.h"
#include "services/icmd_command_service.h"

namespace vistrel {
namespace {

using testing::LiveRig;

constexpr uint64_t kUnitsForPicture = 150;
constexpr int kViewCodeSplitFour = 0x10;

sim::RecorderOptions Options(const std::function<void(sim::RecorderOptions&)>& change) {
    sim::RecorderOptions o = LiveRig::Options(25, 0, 0, true, nullptr);
    change(o);
    return o;
}

void Press_View(LiveRig& rig, int32_t view_code) {
    Key_Change_Write(rig.e, 0, 16, 0, 0, view_code, 0);
}

bool Connect_On_Camera_1(LiveRig& rig) {
    if (!rig.Connect()) return false;
    for (int t = 0; t < LiveRig::kTickCap && rig.e.UI_Main_Doing.IE_M_CH == 0; ++t) rig.Tick();
    if (rig.e.UI_Main_Doing.IE_M_CH == 0) return false;
    Press_View(rig, 0);
    return true;
}

// Numbering from 1 after every command: each new view must still appear,
// however the answers in flight at the key press were numbered.
TEST(LivePaths, BodyNumberingThatRestartsAfterEachCommandKeepsEveryViewStreaming) {
    LiveRig rig(Options([](sim::RecorderOptions& o) { o.restart_numbering = true; }));
    ASSERT_TRUE(Connect_On_Camera_1(rig));
    sim::Strip seen;
    ASSERT_TRUE(rig.Wait_For_View(0, 0, kUnitsForPicture, &seen));
    struct Step {
        int32_t view_code;
        uint8_t split_mode;
        uint8_t first;
    };
    const Step steps[] = {{5, 0, 5}, {kViewCodeSplitFour, 1, 0}, {11, 0, 11}, {2, 0, 2}};
    for (const Step& step : steps) {
        Press_View(rig, step.view_code);
        ASSERT_TRUE(rig.Wait_For_View(step.split_mode, step.first, kUnitsForPicture, &seen))
            << "view " << step.view_code;
    }
}

// Bodies numbered out of order are put back in order; a number that never
// comes holds delivery back only briefly, so live view goes on, in order.
TEST(LivePaths, BodiesOutOfOrderAndMissingKeepLiveViewGoingInOrder) {
    LiveRig rig(Options([](sim::RecorderOptions& o) {
        o.late_bodies = 3;
        o.body_number_holes = 40;
    }));
    ASSERT_TRUE(Connect_On_Camera_1(rig));
    sim::Strip seen;
    ASSERT_TRUE(rig.Wait_For_View(0, 0, kUnitsForPicture, &seen));
    const uint64_t start = rig.Units_Sent();
    constexpr uint64_t kUnits = 250;  // ten seconds of video, six holes
    int pictures = 0;
    uint64_t last = uint64_t(seen.stamp) * 25 + seen.frame_no;
    for (int t = 0; rig.May_Wait(start, kUnits, t); ++t) {
        rig.Tick();
        sim::Strip s;
        if (!rig.Drew() || !rig.Read_Picture(&s)) continue;
        const uint64_t frame = uint64_t(s.stamp) * 25 + s.frame_no;
        EXPECT_GE(frame, last) << "a picture older than the one before it";
        last = frame;
        ++pictures;
    }
    EXPECT_GE(rig.Units_Sent() - start, kUnits) << "the recorder stopped: delivery stalled";
    EXPECT_GE(pictures, 150);
}

TEST(LivePaths, AnswersOfKind3AreReadLikeKind5) {
    LiveRig rig(Options([](sim::RecorderOptions& o) { o.answer_kind_3 = true; }));
    ASSERT_TRUE(Connect_On_Camera_1(rig));
    sim::Strip seen;
    ASSERT_TRUE(rig.Wait_For_View(0, 0, kUnitsForPicture, &seen));
    EXPECT_EQ(rig.e.ilan_pivot[0].connected, 1u);
}

TEST(LivePaths, TheLiveViewInSlot16IsShown) {
    LiveRig rig(Options([](sim::RecorderOptions& o) { o.live_slot_16 = true; }));
    ASSERT_TRUE(Connect_On_Camera_1(rig));
    sim::Strip seen;
    ASSERT_TRUE(rig.Wait_For_View(0, 0, kUnitsForPicture, &seen));
    EXPECT_EQ(rig.e.play_pivot.cur_channel, 16u);
}

TEST(LivePaths, ASteadyTimeCorrectionIsAddedToThePicturesTime) {
    constexpr uint32_t kHour = 3600;
    LiveRig rig(Options([](sim::RecorderOptions& o) { o.stamp_correction = kHour; }));
    ASSERT_TRUE(Connect_On_Camera_1(rig));
    sim::Strip seen;
    ASSERT_TRUE(rig.Wait_For_View(0, 0, kUnitsForPicture, &seen));
    // The frame heads carry stamps an hour before the recorder's time and
    // the hour as their correction: the time shown is the stamp with the
    // correction added, the recorder's own (as the picture's strip has it),
    // for the frame waiting or last shown, of the same view a moment later.
    const uint32_t shown = rig.e.play_pivot.cur_time;
    EXPECT_EQ(shown, rig.e.play_pivot.cur_stamp + kHour);
    EXPECT_GE(shown, seen.stamp);
    EXPECT_LE(shown, seen.stamp + 2);
}

TEST(LivePaths, APicture960PixelsWideFillsTheFrame) {
    LiveRig rig(25, 960, 576);
    ASSERT_TRUE(Connect_On_Camera_1(rig));
    sim::Strip seen;
    ASSERT_TRUE(rig.Wait_For_View(0, 0, kUnitsForPicture, &seen));
    EXPECT_EQ(rig.e.draw_image.pic_w, 960u);
    EXPECT_EQ(rig.e.draw_image.pic_h, 576u);
}

TEST(LivePaths, AnswersArrivingInPacedPiecesAreReassembled) {
    LiveRig rig(Options([](sim::RecorderOptions& o) {
        o.answer_piece_bytes = 1500;
        o.answer_piece_gap_ms = 1;
    }));
    ASSERT_TRUE(Connect_On_Camera_1(rig));
    sim::Strip seen;
    ASSERT_TRUE(rig.Wait_For_View(0, 0, kUnitsForPicture, &seen));
    Press_View(rig, kViewCodeSplitFour);
    ASSERT_TRUE(rig.Wait_For_View(1, 0, kUnitsForPicture, &seen));
}

TEST(LivePaths, TheRecorderEndingTheSessionDropsTheConnectionsLogin) {
    LiveRig rig(Options([](sim::RecorderOptions& o) { o.end_session_after_units = 40; }));
    ASSERT_TRUE(Connect_On_Camera_1(rig));
    const ILAN_PIVOT_STRUCT_H& record = rig.e.ilan_pivot[0];
    int t = 0;
    while (t < LiveRig::kTickCap && record.login_state != 0) {
        rig.Tick();
        ++t;
    }
    ASSERT_EQ(record.login_state, 0u) << rig.log->Text();
    EXPECT_EQ(record.connected, 0u);
    EXPECT_EQ(record.session_number, 0u);
    EXPECT_GE(rig.Units_Sent(), 40u);
    // Nothing more is sent on the old session.
    const uint64_t requests = rig.recorder.Sessions().front().requests;
    for (int i = 0; i < 50; ++i) rig.Tick();
    EXPECT_EQ(rig.recorder.Sessions().front().requests, requests);
}

}  // namespace
}  // namespace vistrel
