// Live video keeps up with the recorder: with the recorder's clock and the
// client's tick on one virtual clock, every frame the recorder makes reaches
// the view, one a tick at most, and the recorder never has to skip frames
// because the client fell behind. Counted in frames, not in milliseconds.
#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <memory>

#include "engine/inet_main.h"
#include "live_rig.h"
#include "services/icmd_command_service.h"
#include "sim/stamp.h"

namespace vistrel {
namespace {

using testing::LiveRig;

constexpr int kFps = 25;
constexpr int kTickMs = 30;

// The recorder's clock follows the rig's: both advance 30 ms a tick.
struct SharedClockRig {
    std::shared_ptr<std::atomic<int64_t>> recorder_ms =
        std::make_shared<std::atomic<int64_t>>(sim::Local_Clock_Ms());
    LiveRig rig{Options(recorder_ms)};

    static sim::RecorderOptions Options(std::shared_ptr<std::atomic<int64_t>> now_ms) {
        sim::RecorderOptions o = LiveRig::Options(kFps, 0, 0, true, nullptr);
        o.clock_ms = [now_ms] { return now_ms->load(); };
        return o;
    }
    // The clock moves on only once the answer the client waits for can be
    // read: the recorder encodes on real time, and a loaded machine must not
    // let the shared clock run ahead of it and make it skip frames.
    void Tick() {
        const ILAN_PIVOT_STRUCT_H& record = rig.e.ilan_pivot[0];
        if (record.reply_pending == 1 && record.socket > 0) {
            pollfd p{record.socket, POLLIN, 0};
            (void)poll(&p, 1, kAnswerWaitMs);
        }
        rig.Tick();
        *recorder_ms += kTickMs;
    }
    static constexpr int kAnswerWaitMs = 500;
};

struct Watched {
    int shown = 0;
    int gaps = 0;     // shown frames that were not the one after the last shown
    int missing = 0;  // frames of the recorder's sequence never shown
    int unreadable = 0;
};

// Watches camera 1 for `ticks` ticks once its first picture is on screen.
Watched Watch(SharedClockRig& s, int ticks) {
    Watched w;
    LiveRig& rig = s.rig;
    for (int t = 0; t < LiveRig::kTickCap && rig.e.UI_Main_Doing.IE_M_CH == 0; ++t) s.Tick();
    Key_Change_Write(rig.e, 0, 16, 0, 0, 0, 0);
    int64_t last = -1;
    for (int t = 0; t < LiveRig::kTickCap && last < 0; ++t) {
        s.Tick();
        sim::Strip st;
        if (rig.Drew() && rig.Read_Picture(&st) && st.split_mode == 0 && st.camera == 0)
            last = int64_t{st.stamp} * kFps + st.frame_no;
    }
    for (int t = 0; t < ticks; ++t) {
        s.Tick();
        if (!rig.Drew()) continue;
        sim::Strip st;
        if (!rig.Read_Picture(&st)) {
            ++w.unreadable;
            continue;
        }
        const int64_t frame = int64_t{st.stamp} * kFps + st.frame_no;
        ++w.shown;
        if (frame != last + 1) {
            ++w.gaps;
            if (frame > last + 1) w.missing += static_cast<int>(frame - last - 1);
        }
        last = frame;
    }
    return w;
}

TEST(LiveSmoothness, EveryFrameOfTwentySecondsIsShownInOrder) {
    SharedClockRig s;
    ASSERT_TRUE(s.rig.Connect());
    constexpr int kTicks = 20 * 1000 / kTickMs;
    const Watched w = Watch(s, kTicks);
    const std::vector<sim::SessionInfo> sessions = s.rig.recorder.Sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].frames_skipped, 0u) << "the recorder had to skip frames";
    EXPECT_EQ(w.gaps, 0) << w.missing << " frames never shown";
    EXPECT_EQ(w.unreadable, 0);
    // 20 s of a 25-frame stream, less what is still in flight at the end.
    EXPECT_GE(w.shown, 20 * kFps - 2 * kFps) << "of " << 20 * kFps;
}

// The video step between ticks takes in the answer the tick asked for as
// soon as it is there: the pictures in it are drawn then, in order, none
// lost, instead of a tick later.
TEST(LiveSmoothness, TheVideoStepShowsEachAnswersPicturesBeforeTheNextTick) {
    SharedClockRig s;
    LiveRig& rig = s.rig;
    ASSERT_TRUE(rig.Connect());
    for (int t = 0; t < LiveRig::kTickCap && rig.e.UI_Main_Doing.IE_M_CH == 0; ++t) s.Tick();
    Key_Change_Write(rig.e, 0, 16, 0, 0, 0, 0);
    int64_t last = -1;
    int by_step = 0, by_tick = 0, gaps = 0;
    const ILAN_PIVOT_STRUCT_H& record = rig.e.ilan_pivot[0];
    for (int t = 0; t < 10 * 1000 / kTickMs; ++t) {
        rig.Tick();
        const bool tick_drew = rig.Drew();
        sim::Strip st;
        if (tick_drew && rig.Read_Picture(&st) && st.split_mode == 0) {
            ++by_tick;
            last = int64_t{st.stamp} * kFps + st.frame_no;
        }
        if (record.reply_pending != 0 && record.socket > 0) {
            pollfd p{record.socket, POLLIN, 0};
            (void)poll(&p, 1, SharedClockRig::kAnswerWaitMs);
        }
        Video_Step(rig.e);
        *s.recorder_ms += kTickMs;
        if (!rig.Drew() || !rig.Read_Picture(&st) || st.split_mode != 0 || st.camera != 0) continue;
        const int64_t frame = int64_t{st.stamp} * kFps + st.frame_no;
        if (last >= 0 && frame != last + 1) ++gaps;
        last = frame;
        ++by_step;
    }
    EXPECT_EQ(gaps, 0);
    // Ten seconds of 25 frames: nearly all reach the view in the step after
    // the tick whose request brought them.
    EXPECT_GE(by_step, 10 * kFps - kFps) << by_tick << " by the ticks";
}

}  // namespace
}  // namespace vistrel
