// An engine with the protocol services started, connected over loopback to a
// scripted peer, and helpers that move bytes between the two.
#pragma once

#include <gtest/gtest.h>
#include <time.h>

#include <cstring>

#include "engine/engine.h"
#include "engine_fixture.h"
#include "net/inet_lan.h"
#include "net/scripted_peer.h"
#include "services/icmd_command_service.h"
#include "services/ictl_command_service.h"
#include "services/inet_command_service.h"
#include "services/vdtt_command_service.h"

namespace vistrel::testing {

// Starts the services this side of the protocol needs, as start-up does.
inline void Start_Protocol(Engine& e) {
    ILAN_Init(e);
    INET_Init(e);
    ICMD_Init(e);
    VDTT_Init(e);
    ICTL_Init(e);
    Ctrl_Name_Pivot_Init(e);
    Start_C_Time(e.clocks, e.time, 1);
}

// Collects diagnostic lines.
inline void Collect_Line(void* context, const char* line) {
    static_cast<std::vector<std::string>*>(context)->push_back(line);
}

class TransportTest : public ::testing::Test {
public:
    static constexpr uint32_t kSession = 0x1234;

protected:
    void SetUp() override {
        f.e.diagnostic_sink = Collect_Line;
        f.e.diagnostic_context = &diagnostics;
        Start_Protocol(f.e);
        std::strcpy(rec.user_id, "ab");
        std::strcpy(rec.password, "1");
        ASSERT_EQ(ILAN_Socket_Connect(f.e, rec, "127.0.0.1", peer.Port(), 0), 0);
        ASSERT_TRUE(peer.Accept());
    }

    // Lets the engine read until it holds all of `bytes` (or about 4 s pass).
    void Deliver(const Bytes& bytes) {
        // Sent piecewise while the engine reads, so that an answer larger than
        // the socket buffers cannot stall the test.
        uint32_t want = rec.rcv_buf.used + static_cast<uint32_t>(bytes.size());
        size_t sent = 0;
        for (int i = 0; i < 4000 && rec.rcv_buf.used < want && rec.socket != 0; ++i) {
            sent = peer.Send_Some(bytes, sent);
            if (chk_recv(f.e) == 0) Pause_Ms(1);
        }
    }

    // Polls until the engine notices something (bytes or a closed socket).
    void Read_Until_Lost() {
        for (int i = 0; i < 2000 && rec.socket != 0; ++i) {
            if (chk_recv(f.e) == 0) Pause_Ms(1);
        }
    }

    void Parse() { Check_Rcv_Buf(f.e, rec, 0); }

    // Marks the record logged in with an empty send cache, without the exchange.
    void Logged_In() {
        rec.session_number = kSession;
        rec.login_state = kLoggedIn;
        ILAN_PSnd_Cache_Init(f.e, 0);
    }

    // The full login: kind-0 head out, kind-1 answer in.
    void Login() {
        Timer1_Service(f.e, rec);
        ASSERT_TRUE(peer.Read_Packet().has_value());
        Deliver(Answer(Packet(1, kSession)));
        Parse();
        ASSERT_EQ(rec.login_state, kLoggedIn);
    }

    uint32_t Queued() const {
        const ILAN_PSND_CACHE_STRUCT_H& c = *rec.psnd_cache;
        return get_Loop_Buf_Len(c.write, c.read, kSendCacheSize);
    }

    static void Pause_Ms(long ms) {
        timespec t{0, ms * 1000000};
        nanosleep(&t, nullptr);
    }

    EngineFixture f;
    ScriptedPeer peer;
    ILAN_PIVOT_STRUCT_H& rec = f.e.ilan_pivot[0];
    std::vector<std::string> diagnostics;
};

}  // namespace vistrel::testing
