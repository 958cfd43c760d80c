// The recorder's own defences at login, seen from the engine: a user key
// from a clock far off is refused, and wrong logins from one address make
// its next logins wait.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "protocol_fixture.h"

namespace vistrel {
namespace {

using testing::ProtocolTest;

constexpr int64_t kRecorderCalendarS = 1'700'000'000;  // the engine fixture's clock

class LoginGuardTest : public ProtocolTest {
protected:
    // Connects again (after a refusal or a session) with these credentials;
    // true when the session comes up, false when the login fails.
    bool Log_In(const char* password) {
        Begin_Log_In(password);
        return Wait_For_Login(300);
    }
    // Connects again and sends the login head, without waiting for its answer.
    void Begin_Log_In(const char* password) {
        ILAN_Disconnect(f.e, rec);
        std::snprintf(rec.address, sizeof rec.address, "127.0.0.1");
        rec.port = recorder->Port();
        std::snprintf(rec.password, sizeof rec.password, "%s", password);
        Connect_Ctrl(f.e, 0, 0);
    }
    bool Wait_For_Login(int ticks) {
        Tick_Until([this] { return Session_Complete() || rec.fault != kIlanFaultNone; }, ticks);
        return Session_Complete();
    }

    bool Logged(const std::string& part) {
        std::lock_guard<std::mutex> lock(log_mutex);
        for (const std::string& line : recorder_log) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }
};

TEST_F(LoginGuardTest, AUserKeyFromAClockFarOffIsRefused) {
    options.max_key_skew_s = 300;
    options.calendar_s = [] { return kRecorderCalendarS; };
    Start_Recorder();
    Connect();
    struct Case {
        int64_t offset_s;
        bool logs_in;
    };
    const Case cases[] = {{0, true}, {299, true}, {-300, true}, {301, false}, {-3600, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset_s);
        f.time.set_wall_us(static_cast<uint64_t>(kRecorderCalendarS + c.offset_s) * 1000000u);
        EXPECT_EQ(Log_In("7"), c.logs_in);
        if (!c.logs_in) {
            EXPECT_EQ(rec.fault, kIlanFaultLoginRefused);
        }
    }
    EXPECT_TRUE(Logged("the user key's time is more than 300 s from this clock"));
}

TEST_F(LoginGuardTest, WrongLoginsFromOneAddressMakeItsNextLoginsWait) {
    auto now_ms = std::make_shared<std::atomic<int64_t>>(800'000'000'000);
    options.clock_ms = [now_ms] { return now_ms->load(); };
    Start_Recorder();
    Connect("ad", "1");
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Log_In("1")) << i;
    // The right password waits its turn too, unanswered but not refused, and
    // gets in as soon as the wait is over.
    Begin_Log_In("7");
    EXPECT_FALSE(Wait_For_Login(40));
    EXPECT_EQ(rec.fault, kIlanFaultNone);
    EXPECT_TRUE(Logged("login held for 1000 ms: too many wrong logins from 127.0.0.1"));
    *now_ms += 1000;
    EXPECT_TRUE(Wait_For_Login(300));
    EXPECT_EQ(recorder->Stats().logins_refused, 3u);
    // A good login clears the count: one more wrong one does not block.
    EXPECT_FALSE(Log_In("1"));
    EXPECT_TRUE(Log_In("7"));
    EXPECT_EQ(recorder->Stats().logins, 2u);
}

}  // namespace
}  // namespace vistrel
