// A recorder session driven packet by packet, without sockets, on a clock the
// test sets.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "sim/session.h"
#include "sim_fake_units.h"
#include "sim_test_client.h"

namespace vistrel::sim::testing {

inline RecorderOptions Test_Options(int64_t* now_ms) {
    RecorderOptions o;
    o.accounts = {{"ab", "1"}, {"admin", "C0DE"}};
    o.channels = 16;
    o.video_standard = 25;
    o.clock_ms = [now_ms] { return *now_ms; };
    o.audio = false;  // the video tests count video bodies; sim_audio_test turns it on
    return o;
}

class Session_Fixture : public ::testing::Test {
protected:
    // 2024-05-06 06:51:29 on the recorder's clock (a Monday).
    int64_t now_ms = int64_t{768207089} * 1000;
    Fake_Log fake;
    std::unique_ptr<RecorderCore> core;
    std::unique_ptr<Session> session;
    Test_Client client;

    void SetUp() override { Make(Test_Options(&now_ms)); }

    void Make(RecorderOptions o) {
        core = std::make_unique<RecorderCore>(std::move(o));
        core->make_source = Fake_Factory(&fake);
        session = std::make_unique<Session>(*core, 1, "test");
    }

    // Sends one packet; the session must answer.
    Parsed_Answer Exchange(const std::vector<uint8_t>& packet) {
        const uint8_t* a = nullptr;
        size_t n = 0;
        EXPECT_EQ(session->Handle(packet.data(), packet.size(), &a, &n), Session::Outcome::kAnswer);
        if (a == nullptr) return {};
        EXPECT_LE(n, Session::kMaxAnswer);
        Parsed_Answer p = Parse_Answer(a, n);
        EXPECT_TRUE(p.ok) << p.error;
        return p;
    }
    bool Closes(const std::vector<uint8_t>& packet) {
        const uint8_t* a = nullptr;
        size_t n = 0;
        return session->Handle(packet.data(), packet.size(), &a, &n) == Session::Outcome::kClose;
    }
    void Login() {
        Parsed_Answer a = Exchange(client.Login());
        ASSERT_EQ(a.kind, 1u);
        client.session = a.session;
    }
    // Login, both connect exchanges and the machine-type record.
    void Connect() {
        Login();
        Exchange(client.Head(5, client.Inet(0)));
        Exchange(client.Head(5, client.Inet(1)));
        Exchange(client.Head(5, client.Mach_Type_Ask()));
    }
    Parsed_Answer Poll(uint32_t credit = 0x300000, uint32_t ack = 0) {
        return Exchange(client.Head(5, client.Info_Report(credit, ack)));
    }
};

}  // namespace vistrel::sim::testing
