// The recorder failing in the ways users meet, one fault at a time: the
// engine survives it without spinning, says what happened in words, and
// works again once it reconnects to the recorder in good health.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "protocol_fixture.h"
#include "sim/fault_modes.h"

namespace vistrel {
namespace {

struct Fault_Case {
    const char* fault;  // as --fault takes it
    bool at_login;      // from the login answer on, else once the session is set up
    uint32_t code;      // the record's fault afterwards (none: the connection stays)
    const char* says;   // part of the message; null: the session completes anyway
};

void PrintTo(const Fault_Case& c, std::ostream* os) {
    *os << c.fault << (c.at_login ? " at login" : " in session");
}

class FaultModeTest : public testing::ProtocolTest,
                      public ::testing::WithParamInterface<Fault_Case> {
protected:
    // The message the window and the command-line tool show for the record:
    // the fault with its detail, or what was last received.
    std::string Message() {
        char text[512];
        if (rec.fault != kIlanFaultNone) {
            ILAN_Fault_Message(rec, text, sizeof text);
        } else {
            ILAN_Receive_Detail(rec, text, sizeof text);
        }
        return text;
    }

    // Ticks `n` times, keeping the most requests the recorder saw from us.
    void Run(int n, uint64_t& requests) {
        for (int i = 0; i < n; ++i) {
            Tick();
            for (const sim::SessionInfo& s : recorder->Sessions()) {
                requests = std::max(requests, s.requests);
            }
        }
    }
};

TEST_P(FaultModeTest, IsSurvivedToldAndRecoveredFromByReconnecting) {
    const Fault_Case& c = GetParam();
    sim::FaultMode mode;
    ASSERT_TRUE(sim::Parse_Fault(c.fault, &mode));
    Start_Recorder();
    if (c.at_login) {
        recorder->Set_Fault(mode);
        Connect();
    } else {
        Connect();
        ASSERT_TRUE(Tick_Until([this] { return Session_Complete(); }));
        recorder->Set_Fault(mode);
    }
    if (c.says == nullptr) {
        ASSERT_TRUE(Tick_Until([this] { return Session_Complete(); }, 6000));
        EXPECT_EQ(rec.fault, kIlanFaultNone);
        return;
    }
    uint64_t requests = 0;
    Run(150, requests);
    f.time.advance_ms(61000);  // the answer time-out lets sending resume
    Run(150, requests);
    // One packet at most per tick, and at most one outstanding: a stuck
    // exchange does not turn into a flood.
    EXPECT_LE(requests, 300u + 10u);
    EXPECT_EQ(rec.fault, c.code) << ILAN_Fault_Text(rec.fault);
    EXPECT_NE(Message().find(c.says), std::string::npos) << Message();
    EXPECT_FALSE(Session_Complete() && c.at_login && c.code != kIlanFaultNone);

    // The recorder is well again: the user connects again.
    recorder->Set_Fault(sim::FaultMode{});
    ILAN_Disconnect(f.e, rec);
    std::snprintf(rec.address, sizeof rec.address, "127.0.0.1");
    rec.port = recorder->Port();
    Connect_Ctrl(f.e, 0, 0);
    ASSERT_TRUE(Tick_Until([this] { return Session_Complete(); }));
    EXPECT_EQ(rec.fault, kIlanFaultNone);
    EXPECT_EQ(f.e.max_channels, 8);
}

constexpr uint32_t kNone = kIlanFaultNone;

const Fault_Case kFaultCases[] = {
    {"close-mid-answer", true, kIlanFaultLoginBadAnswer, "an answer cut short"},
    {"close-mid-answer", false, kIlanFaultConnectionLost, "an answer cut short"},
    {"stall", true, kIlanFaultLoginTimeout, "no valid answer in 60 s: nothing"},
    {"stall", false, kNone, "nothing received"},
    {"garbage", true, kIlanFaultLoginTimeout, "1.2 KB received that is not an"},
    {"garbage", false, kNone, "received that is not an HTTP answer"},
    {"oversize-length", false, kNone, "without a valid Content-Length"},
    {"malformed-length", true, kIlanFaultLoginTimeout, "without a valid Content"},
    {"status", false, kNone, "the status \"HTTP/1.1 503 Service Unavailable\""},
    {"status:404", true, kIlanFaultLoginTimeout, "\"HTTP/1.1 404 Error\""},
    {"drip", true, kNone, nullptr},
    {"bad-checksum", true, kNone, "check sums wrong in"},
    {"wrong-session", true, kNone, "none is for our session"},
    {"wrong-session", false, kNone, "none is for our session"},
    {"new-peer", true, kNone, "login request"},
    {"oversize-body", true, kNone, "400000 bytes, more than the 294912"},
    {"channels:17", true, kIlanFaultBadChannels, "17 (4, 8 or 16 expected)"},
    {"channels:1000", true, kIlanFaultBadChannels, "1000 (4, 8 or 16"},
    {"channels:2147483647", true, kIlanFaultBadChannels, "2147483647 (4, 8"},
    {"channels:0", true, kIlanFaultBadChannels, ": 0 (4, 8 or 16"},
    {"channels:-1", true, kIlanFaultBadChannels, "-1 (4, 8 or 16"},
};

INSTANTIATE_TEST_SUITE_P(Faults, FaultModeTest, ::testing::ValuesIn(kFaultCases));

}  // namespace
}  // namespace vistrel
