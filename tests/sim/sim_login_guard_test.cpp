// The recorder's login guard at the session: the slow-down after wrong
// logins holds a login instead of refusing it, and never for longer than the
// wait it arrived in; a login key is good for one connection within the skew
// window; the key memory and the log budget keep to their capacities.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sim/login_guard.h"
#include "sim/user_key.h"
#include "sim_session_fixture.h"

namespace vistrel::sim::testing {
namespace {

class Guard_Test : public Session_Fixture {
protected:
    // A session of its own from `peer`, as each connection has.
    std::unique_ptr<Session> From(const std::string& peer, int id) {
        return std::make_unique<Session>(*core, id, peer);
    }
    static Session::Outcome Send(Session& s, const std::vector<uint8_t>& packet) {
        const uint8_t* a = nullptr;
        size_t n = 0;
        return s.Handle(packet.data(), packet.size(), &a, &n);
    }
    static Session::Outcome Release(Session& s) {
        const uint8_t* a = nullptr;
        size_t n = 0;
        return s.Release(&a, &n);
    }
    Test_Client Wrong() const {
        Test_Client t = client;
        t.password = "2";
        return t;
    }
};

using Outcome = Session::Outcome;

// Three wrong logins make the address wait: the next logins are held, the
// rightful one gets in when the wait it arrived in is over, even though a
// wrong one held beside it doubled the wait in the meantime.
TEST_F(Guard_Test, TheSlowDownHoldsLoginsAndLetsTheRightfulUserInWhenItsWaitEnds) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Send(*From("10.1.1.1:100", i + 2), Wrong().Login()), Outcome::kClose) << i;
    }
    auto guess = From("10.1.1.1:200", 10);
    auto rightful = From("10.1.1.1:201", 11);
    EXPECT_EQ(Send(*guess, Wrong().Login()), Outcome::kHold);
    now_ms += 400;
    EXPECT_EQ(Send(*rightful, client.Login()), Outcome::kHold);
    EXPECT_EQ(guess->Held_Until_Ms(), now_ms - 400 + 1000);
    EXPECT_EQ(rightful->Held_Until_Ms(), now_ms + 600) << "the rest of the wait, no more";
    EXPECT_EQ(core->stats.logins_refused, 3u) << "nothing held is refused unchecked";

    now_ms += 600;
    EXPECT_EQ(Release(*guess), Outcome::kClose);
    EXPECT_EQ(core->login_throttle.Wait_Ms("10.1.1.1", now_ms), 2000) << "the wait doubled";
    EXPECT_EQ(Release(*rightful), Outcome::kAnswer);
    EXPECT_TRUE(rightful->Logged_In());
    EXPECT_EQ(core->login_throttle.Wait_Ms("10.1.1.1", now_ms), 0) << "a good login clears it";
    // Another address was never slowed down.
    EXPECT_EQ(Send(*From("10.2.2.2:1", 20), client.Login()), Outcome::kAnswer);
}

// A login key is good for one connection within the skew window: a second
// use from another connection is a replay, whether the key's time is behind
// the recorder's clock or ahead of it; the connection that used it may log in
// with it again, and a key of another second is a new key.
TEST_F(Guard_Test, ALoginKeyIsGoodForOneConnectionWithinTheSkewWindow) {
    constexpr int64_t kSkew = 30;
    constexpr int64_t kCalendar = 1'700'000'000;
    RecorderOptions o = Test_Options(&now_ms);
    o.max_key_skew_s = kSkew;
    o.calendar_s = [] { return kCalendar; };
    Make(o);
    struct Case {
        int64_t key_offset_s;
        bool fresh;
    };
    for (const Case& c : {Case{0, true}, Case{-30, true}, Case{15, true}, Case{30, true},
                          Case{31, false}, Case{-31, false}}) {
        SCOPED_TRACE(c.key_offset_s);
        Test_Client t = client;
        t.time = static_cast<uint32_t>(kCalendar + c.key_offset_s);
        auto first = From("10.3.3.3:1", 1);
        if (!c.fresh) {
            EXPECT_EQ(Send(*first, t.Login()), Outcome::kClose);
            continue;
        }
        EXPECT_EQ(Send(*first, t.Login()), Outcome::kAnswer);
        EXPECT_EQ(Send(*first, t.Login()), Outcome::kAnswer) << "the same connection again";
        for (int replay = 0; replay < 2; ++replay) {
            EXPECT_EQ(Send(*From("10.4.4.4:9", 2 + replay), t.Login()), Outcome::kClose)
                << "a replay from elsewhere";
        }
    }
    EXPECT_EQ(core->stats.logins, 8u);
    // A replay is no wrong password: it does not slow the address down.
    EXPECT_EQ(core->login_throttle.Wait_Ms("10.4.4.4", now_ms), 0);
}

TEST(Key_Memory, AKeyIsForgottenOnceItsTimeIsMoreThanTheSkewPast) {
    KeyMemory m;
    const std::string key = Make_User_Key(1000, "ab", "1");
    EXPECT_EQ(m.Take(key, 1, 1000, 30), KeyMemory::Use::kFirst);
    EXPECT_EQ(m.Take(key, 2, 1030, 30), KeyMemory::Use::kAgain);
    EXPECT_EQ(m.Take(key, 1, 1030, 30), KeyMemory::Use::kFirst);
    EXPECT_EQ(m.Take(key, 2, 1031, 30), KeyMemory::Use::kFirst) << "past its window";
    EXPECT_EQ(m.Take("no time here", 3, 1031, 30), KeyMemory::Use::kAgain);
}

TEST(Key_Memory, WhenEveryPlaceHoldsAFreshKeyANewOneIsRefused) {
    KeyMemory m;
    for (uint32_t i = 0; i < KeyMemory::kMaxKeys; ++i) {
        ASSERT_EQ(m.Take(Make_User_Key(5000 + i % 60, "u" + std::to_string(i), "p"), 1, 5000, 60),
                  KeyMemory::Use::kFirst);
    }
    EXPECT_EQ(m.Take(Make_User_Key(5000, "ab", "1"), 1, 5000, 60), KeyMemory::Use::kFull);
    // Once the oldest have gone stale there is room again.
    EXPECT_EQ(m.Take(Make_User_Key(5061, "ab", "1"), 1, 5061, 60), KeyMemory::Use::kFirst);
    EXPECT_LT(m.Size(), KeyMemory::kMaxKeys);
}

TEST(Log_Budget, AtMostTheBudgetASecondAndTheRestCounted) {
    LogBudget b;
    int allowed = 0;
    for (int i = 0; i < 500; ++i) allowed += b.Allow(10'000 + i) ? 1 : 0;
    EXPECT_EQ(allowed, static_cast<int>(LogBudget::kLinesPerSecond));
    EXPECT_EQ(b.Take_Left_Out(10'999), 0u) << "said once its second is over";
    EXPECT_EQ(b.Take_Left_Out(11'000), 500u - LogBudget::kLinesPerSecond);
    EXPECT_EQ(b.Take_Left_Out(12'000), 0u);
    EXPECT_TRUE(b.Allow(11'001));
}

}  // namespace
}  // namespace vistrel::sim::testing
