// Host names in the DVR list: the lookup runs on a thread of its own while
// the tick goes on; its answer starts the connect, and a name that does not
// exist or a name server that never answers ends the attempt with a fault
// that says so. A dotted-decimal address connects at once, as before.
#include <gtest/gtest.h>
#include <time.h>

#include <chrono>

#include "engine_fixture.h"
#include "net/held_resolver.h"
#include "net/host_lookup.h"
#include "net/inet_lan.h"
#include "net/qvrt_command_service.h"
#include "net/scripted_peer.h"
#include "net/transport_fixture.h"

namespace vistrel {
namespace {

using testing::EngineFixture;
using testing::Held_Resolver;
using testing::ScriptedPeer;

void Pause_Ms(long ms) {
    timespec t{0, ms * 1000000};
    nanosleep(&t, nullptr);
}

// An engine whose host names go to a held resolver.
struct Lookup_Rig {
    EngineFixture f;
    Held_Resolver resolver;
    ILAN_PIVOT_STRUCT_H& rec = f.e.ilan_pivot[0];

    Lookup_Rig() {
        testing::Start_Protocol(f.e);
        QVRT_Init(f.e);
        f.e.host_lookup = resolver.Fn();
    }

    // Ticks the send step (on real time, 1 ms apart) until the connect is no
    // longer under way, at most about 2 s; returns how long the longest tick took.
    std::chrono::microseconds Tick_Until_Settled() {
        std::chrono::microseconds longest{0};
        for (int i = 0; i < 2000 && rec.connect_pending == 1; ++i) {
            const auto start = std::chrono::steady_clock::now();
            Timer1_Service(f.e, rec);
            longest = std::max(longest, std::chrono::duration_cast<std::chrono::microseconds>(
                                            std::chrono::steady_clock::now() - start));
            Pause_Ms(1);
        }
        return longest;
    }
};

TEST(HostLookup, ANameIsLookedUpAsideAndItsAnswerConnectsAndLogsIn) {
    Lookup_Rig r;
    ScriptedPeer peer;
    ASSERT_EQ(ILAN_Socket_Connect(r.f.e, r.rec, "dvr.example", peer.Port(), 0), 1)
        << "under way, not waited for";
    EXPECT_EQ(r.rec.connect_pending, 1u);
    EXPECT_EQ(r.rec.socket, 0) << "no socket before the address is known";
    EXPECT_EQ(r.rec.fault, kIlanFaultNone) << "the window says \"Connecting ...\" meanwhile";
    ASSERT_TRUE(r.resolver.Wait_Asked());
    EXPECT_EQ(r.resolver.Last_Name(), "dvr.example");
    EXPECT_NE(r.resolver.Thread(), std::this_thread::get_id());
    // The name server takes its time: the tick goes on, the attempt waits.
    for (int t = 0; t < 19; ++t) {
        Timer1_Service(r.f.e, r.rec);
        r.f.time.advance_ms(1000);
    }
    EXPECT_EQ(r.rec.connect_pending, 1u);
    r.resolver.Answer(Host_Lookup_Outcome::Found, "127.0.0.1");
    const auto longest_tick = r.Tick_Until_Settled();
    EXPECT_LT(longest_tick.count(), 50000) << "no tick waited for the connect";
    EXPECT_EQ(r.rec.sub_state, 1u);
    EXPECT_EQ(r.rec.fault, kIlanFaultNone);
    ASSERT_TRUE(peer.Accept());
    const auto head = peer.Read_Packet();
    ASSERT_TRUE(head.has_value());
    EXPECT_EQ(get_u32le(head->data() + 8), kKindLogin);
}

TEST(HostLookup, ALookupThatFailsEndsTheAttemptWithItsCause) {
    struct Case {
        const char* name;
        Host_Lookup_Outcome outcome;
        uint32_t fault;
    };
    const Case cases[] = {
        {"no such name", Host_Lookup_Outcome::Unknown_Name, kIlanFaultNameNotFound},
        {"name server failed", Host_Lookup_Outcome::No_Answer, kIlanFaultNameNoAnswer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lookup_Rig r;
        ASSERT_EQ(ILAN_Socket_Connect(r.f.e, r.rec, "dvr.invalid", 9600, 0), 1);
        r.resolver.Answer(c.outcome);
        r.Tick_Until_Settled();
        EXPECT_EQ(r.rec.connect_pending, 0u);
        EXPECT_EQ(r.rec.fault, c.fault);
        EXPECT_EQ(r.rec.sub_state, 0u);
        EXPECT_EQ(r.rec.socket, 0);
    }
}

TEST(HostLookup, ANameServerThatNeverAnswersIsGivenUpAfter20Seconds) {
    Lookup_Rig r;
    ASSERT_EQ(ILAN_Socket_Connect(r.f.e, r.rec, "dvr.example", 9600, 0), 1);
    ASSERT_TRUE(r.resolver.Wait_Asked());
    r.f.time.advance_ms(19999);
    Timer1_Service(r.f.e, r.rec);
    EXPECT_EQ(r.rec.connect_pending, 1u);
    r.f.time.advance_ms(1);
    const auto start = std::chrono::steady_clock::now();
    Timer1_Service(r.f.e, r.rec);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50))
        << "giving up does not wait for the lookup thread";
    EXPECT_EQ(r.rec.connect_pending, 0u);
    EXPECT_EQ(r.rec.fault, kIlanFaultNameNoAnswer);
    char message[kIlanFaultDetailSize + 160];
    ILAN_Fault_Message(r.rec, message, sizeof message);
    EXPECT_STREQ(message,
                 "the recorder's name could not be looked up (no name server answered): "
                 "waited 20 s");
    // The next attempt waits for the same lookup instead of starting another
    // one behind the name server that hangs; the secondary channel shares it.
    ASSERT_EQ(ILAN_Socket_Connect(r.f.e, r.rec, "dvr.example", 9600, 0), 1);
    qvrt_socket_connect(r.f.e, r.rec, "dvr.example", 9600);
    Pause_Ms(20);
    EXPECT_EQ(r.resolver.Calls(), 1);
    // Another name is a lookup of its own.
    ASSERT_EQ(ILAN_Socket_Connect(r.f.e, r.rec, "other.example", 9600, 0), 1);
    Pause_Ms(20);
    EXPECT_EQ(r.resolver.Calls(), 2);
}

TEST(HostLookup, ADottedAddressConnectsAtOnceWithoutALookup) {
    Lookup_Rig r;
    ScriptedPeer peer;
    EXPECT_EQ(ILAN_Socket_Connect(r.f.e, r.rec, "127.0.0.1", peer.Port(), 0), 0);
    EXPECT_EQ(r.rec.sub_state, 1u);
    qvrt_socket_connect(r.f.e, r.rec, "127.0.0.1", peer.Port());
    EXPECT_EQ(r.f.e.qvrt.connecting, 0u);
    EXPECT_EQ(r.f.e.qvrt.connected, 1u);
    Pause_Ms(20);
    EXPECT_EQ(r.resolver.Calls(), 0);
}

TEST(HostLookup, ADisconnectDuringTheLookupDropsItsAnswer) {
    Lookup_Rig r;
    ScriptedPeer peer;
    ASSERT_EQ(ILAN_Socket_Connect(r.f.e, r.rec, "dvr.example", peer.Port(), 0), 1);
    qvrt_socket_connect(r.f.e, r.rec, "dvr.example", peer.Port());
    ASSERT_TRUE(r.resolver.Wait_Asked());
    ILAN_Disconnect(r.f.e, r.rec);
    EXPECT_EQ(r.rec.connect_pending, 0u);
    EXPECT_EQ(r.f.e.qvrt.connecting, 0u);
    r.resolver.Answer(Host_Lookup_Outcome::Found, "127.0.0.1");
    Pause_Ms(20);
    for (int i = 0; i < 5; ++i) {
        Timer1_Service(r.f.e, r.rec);
        chk_qvrt_recv(r.f.e);
    }
    EXPECT_EQ(r.rec.socket, 0) << "it can never connect behind the user's back";
    EXPECT_EQ(r.rec.qvrt_socket, 0);
    EXPECT_EQ(r.rec.sub_state, 0u);
}

TEST(HostLookup, TheSecondaryChannelConnectsOnceTheNameIsKnownOrGivesUpAfter10Seconds) {
    {
        Lookup_Rig r;
        ScriptedPeer peer;
        qvrt_socket_connect(r.f.e, r.rec, "dvr.example", peer.Port());
        EXPECT_EQ(r.f.e.qvrt.connecting, 1u);
        EXPECT_EQ(r.rec.qvrt_socket, 0);
        r.resolver.Answer(Host_Lookup_Outcome::Found, "127.0.0.1");
        for (int i = 0; i < 2000 && r.f.e.qvrt.connected == 0; ++i) {
            chk_qvrt_recv(r.f.e);
            Pause_Ms(1);
        }
        EXPECT_EQ(r.f.e.qvrt.connected, 1u);
        EXPECT_TRUE(peer.Accept());
    }
    {
        Lookup_Rig r;
        qvrt_socket_connect(r.f.e, r.rec, "dvr.example", 9600);
        r.f.time.advance_ms(9999);
        chk_qvrt_recv(r.f.e);
        EXPECT_EQ(r.f.e.qvrt.connecting, 1u);
        r.f.time.advance_ms(1);
        chk_qvrt_recv(r.f.e);
        EXPECT_EQ(r.f.e.qvrt.connecting, 0u);
        EXPECT_EQ(r.rec.qvrt_socket, 0);
        EXPECT_EQ(r.f.e.qvrt.qvrt_vss.state, kQvrtOpened);
    }
}

TEST(HostLookup, TheSystemResolverReadsDottedAddressesAndFindsNoNonsense) {
    in_addr out{};
    EXPECT_EQ(System_Host_Lookup("127.0.0.1", out), Host_Lookup_Outcome::Found);
    EXPECT_EQ(out.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_NE(System_Host_Lookup("no such host.invalid", out), Host_Lookup_Outcome::Found);
}

}  // namespace
}  // namespace vistrel
