/*
 * Checks the growing pauses between reconnect attempts on a manual clock, so no real time passes.
 * A failure schedules the next attempt, Due reports it once when its time has come, and the
 * following failure schedules a longer pause. Success and stop both cancel what is pending.
 */
#include "core/reconnect_backoff.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/time_source.h"

namespace vistrel {
namespace {

// Fails every attempt as soon as it is due and records the pauses between them.
std::vector<uint32_t> Pauses_Of_Failed_Attempts(Reconnect_Backoff& backoff, ManualTimeSource& time,
                                                int attempts) {
    std::vector<uint32_t> pauses;
    // Stands for the loss of the connection; without it nothing would be scheduled and Due would
    // stay false.
    backoff.Failed();
    for (int i = 0; i < attempts; ++i) {
        uint32_t waited = 0;
        // A true Due uses up the attempt, so it ends the loop and isn't asked again. The cap ends
        // the wait if nothing falls due.
        while (!backoff.Due() && waited < 120000) {
            time.advance_ms(10);
            waited += 10;
        }
        pauses.push_back(waited);
        backoff.Failed();
    }
    return pauses;
}

TEST(ReconnectBackoff, PausesDoubleUpToTheLongest) {
    ManualTimeSource time;
    Reconnect_Backoff backoff(time);
    // Doubling 16000 would give 32000, which is held at 30000.
    EXPECT_EQ(Pauses_Of_Failed_Attempts(backoff, time, 8),
              (std::vector<uint32_t>{1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000}));
    // The first failure plus the eight failed attempts.
    EXPECT_EQ(backoff.Attempts(), 9u);
}

TEST(ReconnectBackoff, ASuccessStartsThePausesAgain) {
    ManualTimeSource time;
    Reconnect_Backoff backoff(time);
    Pauses_Of_Failed_Attempts(backoff, time, 4);
    backoff.Succeeded();
    EXPECT_FALSE(backoff.Waiting());
    EXPECT_EQ(Pauses_Of_Failed_Attempts(backoff, time, 2), (std::vector<uint32_t>{1000, 2000}));
}

TEST(ReconnectBackoff, NothingIsDueBeforeItsTimeOrAfterStop) {
    ManualTimeSource time;
    Reconnect_Backoff backoff(time, 500, 2000);
    EXPECT_FALSE(backoff.Due());  // nothing scheduled
    backoff.Failed();
    backoff.Failed();  // a second report of the same loss changes nothing
    EXPECT_EQ(backoff.Pause_Ms(), 500u);
    time.advance_ms(499);
    EXPECT_FALSE(backoff.Due());
    EXPECT_EQ(backoff.Ms_Until_Due(), 1u);
    time.advance_ms(1);
    EXPECT_TRUE(backoff.Due());
    EXPECT_FALSE(backoff.Due());  // due once
    // This failure follows an attempt that came due, so it doubles the pause, unlike the repeated
    // report above.
    backoff.Failed();
    EXPECT_EQ(backoff.Pause_Ms(), 1000u);
    backoff.Stop();
    time.advance_ms(5000);
    EXPECT_FALSE(backoff.Due());
    EXPECT_FALSE(backoff.Waiting());
}

}  // namespace
}  // namespace vistrel
