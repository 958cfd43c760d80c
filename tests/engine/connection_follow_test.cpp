// The connection follower the window and the wall tile step after each tick: progress, a loss
// tried again after its pause, a refused login given up, and a session without pictures closed
// and tried again.
#include <string>

#include "engine/connection_follow.h"
#include "session_rig.h"

namespace vistrel::testing {
namespace {

class ConnectionFollow : public SessionRig {
protected:
    // A tick and the follower's step after it, as the front ends run them.
    Follow_Step Step() {
        Tick();
        return follow.Step(f.e);
    }
    bool Step_Until(Follow_Step wanted, int limit = 1500) {
        for (int i = 0; i < limit; ++i) {
            if (Step() == wanted) return true;
        }
        return false;
    }

    Connection_Follow follow{f.time};
};

TEST_F(ConnectionFollow, WithoutARecorderWantedNothingHappens) {
    Start_Engine_Quietly();
    EXPECT_EQ(Step(), Follow_Step::Nothing);
    EXPECT_EQ(follow.State(), Follow_State::Idle);
    EXPECT_FALSE(follow.Has_Target());
}

TEST_F(ConnectionFollow, ALostRecorderIsTriedAgainAfterItsPauseAndPicturesEndTheBackoff) {
    options.live_video = true;
    Start_Recorder();
    Start_Engine_Quietly();
    const Recorder_Address here = Here();
    follow.Open(f.e, here);
    EXPECT_EQ(follow.State(), Follow_State::Connecting);
    ASSERT_TRUE(Step_Until(Follow_Step::Logged_In));
    // Logged in is not yet working: the pauses start again only once pictures come.
    while (!follow.Working()) ASSERT_EQ(Step(), Follow_Step::Logged_In);
    EXPECT_TRUE(follow.Watch().delivered);

    recorder.reset();
    ASSERT_TRUE(Step_Until(Follow_Step::Waiting));
    EXPECT_EQ(follow.State(), Follow_State::Lost);
    EXPECT_FALSE(follow.Cause().empty());
    EXPECT_EQ(follow.Last_Failure(), follow.Cause());
    EXPECT_EQ(follow.Cause_Message().rfind(follow.Cause(), 0), 0u);
    EXPECT_FALSE(follow.Stalled());
    EXPECT_TRUE(follow.Backoff().Waiting());
    EXPECT_EQ(follow.Backoff().Pause_Ms(), 1000u);
    EXPECT_EQ(follow.Seconds_Until_Attempt(), 1u);

    // The recorder comes back on the same port; the next attempt finds it once the pause is over.
    options.port = static_cast<uint16_t>(here.port);
    Start_Recorder();
    int waiting_steps = 0;
    Follow_Step step;
    while ((step = Step()) == Follow_Step::Waiting) ++waiting_steps;
    EXPECT_EQ(step, Follow_Step::Attempted);
    EXPECT_GE(waiting_steps * 30, 900);  // the pause, on the engine's clock
    EXPECT_LE(waiting_steps * 30, 1100);
    ASSERT_TRUE(Step_Until(Follow_Step::Logged_In));
    // The failure is said with every attempt until pictures come again.
    EXPECT_FALSE(follow.Last_Failure().empty());
    for (int i = 0; i < 1500 && !follow.Working(); ++i) Step();
    EXPECT_TRUE(follow.Working());
    EXPECT_EQ(follow.Last_Failure(), "");
    EXPECT_EQ(follow.Backoff().Attempts(), 0u);
}

TEST_F(ConnectionFollow, ARefusedLoginIsNotTriedAgain) {
    Start_Recorder();
    Start_Engine_Quietly();
    follow.Open(f.e, Here("ad", "wrong"));
    ASSERT_TRUE(Step_Until(Follow_Step::Refused));
    EXPECT_EQ(follow.State(), Follow_State::Refused);
    EXPECT_FALSE(follow.Backoff().Waiting());
    f.time.advance_ms(60000);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Step(), Follow_Step::Refused);
    EXPECT_FALSE(Read_Connection_Status(f.e).socket_open);
}

TEST_F(ConnectionFollow, ASessionWithoutPicturesIsClosedAndTriedAgainLikeALoss) {
    Start_Recorder();  // logs in, streams no picture
    Start_Engine_Quietly();
    follow.Open(f.e, Here());
    ASSERT_TRUE(Step_Until(Follow_Step::Logged_In));
    int logged_in_steps = 0;
    Follow_Step step;
    while ((step = Step()) == Follow_Step::Logged_In) ++logged_in_steps;
    EXPECT_EQ(step, Follow_Step::Waiting);
    EXPECT_GE(logged_in_steps * 30, int(kPictureStallMs) - 300);
    EXPECT_TRUE(follow.Stalled());
    EXPECT_EQ(follow.Cause().rfind("no picture for 5 s", 0), 0u) << follow.Cause();
    EXPECT_EQ(follow.Last_Failure(), follow.Cause());
    EXPECT_EQ(follow.Cause_Message(), follow.Cause());
    // Closed at once: the recorder sees the connection end.
    EXPECT_FALSE(Read_Connection_Status(f.e).socket_open);
    EXPECT_EQ(Read_Connection_Status(f.e).socket, 0);
    while ((step = Step()) == Follow_Step::Waiting) {
    }
    EXPECT_EQ(step, Follow_Step::Attempted);
    EXPECT_FALSE(follow.Stalled());
}

TEST_F(ConnectionFollow, DroppingTheRecorderEndsTheAttempts) {
    Start_Recorder();
    const Recorder_Address gone = Here();
    recorder.reset();
    Start_Engine_Quietly();
    follow.Open(f.e, gone);
    ASSERT_TRUE(Step_Until(Follow_Step::Waiting));
    follow.Drop();
    EXPECT_FALSE(follow.Backoff().Waiting());
    EXPECT_EQ(follow.Last_Failure(), "");
    f.time.advance_ms(60000);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Step(), Follow_Step::Nothing);
}

}  // namespace
}  // namespace vistrel::testing
