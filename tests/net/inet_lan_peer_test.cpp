// Recorders that do not play their part in the transport: one that closes as
// soon as it accepts, and one that stops reading what the client sends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "net/transport_fixture.h"

namespace vistrel {
namespace {

using testing::Answer;
using testing::Bytes;
using testing::Packet;
using testing::TransportTest;

// Only a recorder that took the login head and then closed has refused it;
// one that closed before taking it (restarting, or at its client limit) is
// tried again, and says so.
TEST_F(TransportTest, ACloseBeforeTheLoginHeadWasTakenIsNoRefusedLogin) {
    struct Case {
        const char* name;
        bool login_sent_first;  // the client's login head left before the close
        bool peer_reads;        // the recorder read it
        uint32_t fault;
    };
    const Case cases[] = {
        {"closed as soon as it accepted", false, false, kIlanFaultClosedAtOnce},
        {"closed with the login head unread", true, false, kIlanFaultClosedAtOnce},
        {"read the login head, then closed", true, true, kIlanFaultLoginRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (rec.socket == 0) {
            ASSERT_EQ(ILAN_Socket_Connect(f.e, rec, "127.0.0.1", peer.Port(), 0), 0);
            ASSERT_TRUE(peer.Accept());
        }
        if (c.login_sent_first) {
            Timer1_Service(f.e, rec);
            ASSERT_EQ(rec.login_state, kLoginSent);
            Pause_Ms(20);  // the head is in the recorder's socket
            if (c.peer_reads) {
                ASSERT_TRUE(peer.Read_Packet().has_value());
            }
            peer.Close();
            Read_Until_Lost();
        } else {
            peer.Close();
            Pause_Ms(20);  // the close has arrived
            Timer1_Service(f.e, rec);
        }
        EXPECT_EQ(rec.fault, c.fault);
        EXPECT_EQ(rec.socket, 0);
        EXPECT_EQ(rec.login_state, kLoginNone);
        const std::string text = ILAN_Fault_Text(rec.fault);
        EXPECT_EQ(text.find("check the user id") != std::string::npos,
                  c.fault == kIlanFaultLoginRefused)
            << text;
    }
}

// A recorder that answers but no longer reads: the client's sends fill the
// socket. The tick must never wait for it; the packet under way is finished
// when the socket takes more, and a packet not taken within the answer
// time-out ends the connection as a silent recorder's would.
TEST_F(TransportTest, ARecorderThatStopsReadingNeverHoldsTheTick) {
    Logged_In();
    peer.Shrink_Receive_Buffer();
    // Should a send block, the recorder shuts the connection after a while,
    // so that the test fails instead of hanging.
    std::atomic<bool> done{false};
    std::atomic<bool> rescued{false};
    std::thread guard([&] {
        for (int i = 0; i < 300 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!done) {
            rescued = true;
            peer.Shut_Down();
        }
    });
    const Bytes record(1280, 0x5A);
    const Bytes answer = Answer(Packet(5, kSession));
    int packets = 0;
    for (; packets < 5000 && rec.snd_at == rec.snd_end && rec.socket != 0; ++packets) {
        add_ILAN_Packet_Snd_Buf(f.e, rec, record.data(), static_cast<uint32_t>(record.size()));
        Timer1_Service(f.e, rec);
        Deliver(answer);
        Parse();
    }
    done = true;
    guard.join();
    ASSERT_FALSE(rescued) << "a send waited for the recorder";
    ASSERT_LT(rec.snd_at, rec.snd_end) << "the socket never filled in " << packets << " packets";
    EXPECT_EQ(rec.fault, kIlanFaultNone);

    // Nothing new leaves while the packet under way is unfinished.
    const uint32_t queued = Queued();
    add_ILAN_Packet_Snd_Buf(f.e, rec, record.data(), static_cast<uint32_t>(record.size()));
    Timer1_Service(f.e, rec);
    EXPECT_EQ(Queued(), queued + record.size());

    // Still not taken when the answer time-out has passed: the connection ends.
    f.time.advance_ms(60000);
    Timer1_Service(f.e, rec);
    EXPECT_EQ(rec.fault, kIlanFaultNotReading);
    EXPECT_EQ(rec.socket, 0);
    ASSERT_FALSE(diagnostics.empty());
    EXPECT_NE(diagnostics.back().find("stopped taking what the client sends"), std::string::npos)
        << diagnostics.back();
    EXPECT_NE(diagnostics.back().find("bytes of the last packet"), std::string::npos)
        << diagnostics.back();
}

TEST_F(TransportTest, APacketTheSocketTookInPartsArrivesWhole) {
    Logged_In();
    peer.Shrink_Receive_Buffer();
    const Bytes record(1280, 0x33);
    const Bytes answer = Answer(Packet(5, kSession));
    for (int i = 0; i < 5000 && rec.snd_at == rec.snd_end; ++i) {
        add_ILAN_Packet_Snd_Buf(f.e, rec, record.data(), static_cast<uint32_t>(record.size()));
        Timer1_Service(f.e, rec);
        Deliver(answer);
        Parse();
    }
    ASSERT_LT(rec.snd_at, rec.snd_end);
    // The recorder reads again: every packet, the one sent in parts too,
    // arrives whole, and the client sends on.
    int whole = 0;
    for (int i = 0; i < 20000 && (rec.snd_at < rec.snd_end || whole == 0); ++i) {
        if (std::optional<Bytes> p = peer.Read_Packet(50)) {
            ASSERT_EQ(get_u32le(&(*p)[4]), make_tag("QNLP"));
            ++whole;
        }
        Timer1_Service(f.e, rec);
    }
    EXPECT_EQ(rec.snd_at, rec.snd_end);
    while (peer.Read_Packet(50)) ++whole;
    EXPECT_GT(whole, 10);
    EXPECT_EQ(rec.fault, kIlanFaultNone);
}

}  // namespace
}  // namespace vistrel

namespace vistrel {
namespace {

// What the receive detail says matches what is in the buffer: a whole answer
// waiting is not an answer cut short, and a connection whose answers came is
// not one that received nothing.
TEST_F(TransportTest, TheReceiveDetailSaysWhatIsReallyThere) {
    const Bytes small = Answer(Packet(5, kSession));  // a body of 64 bytes
    const Bytes head_only(small.begin(), small.end() - 10);
    struct Case {
        const char* name;
        Bytes buffer;
        uint32_t answers_taken;
        const char* says;
        const char* never;
    };
    Bytes two = small;
    two.insert(two.end(), small.begin(), small.end());
    const Case cases[] = {
        {"a whole answer and another behind it", two, 0, "bytes of answers not yet parsed",
         "cut short"},
        {"an answer ten bytes short", head_only, 0, "an answer cut short: 54 of 64 bytes",
         "not yet parsed"},
        {"an empty buffer after three answers",
         {},
         3,
         "nothing received since the last of 3 answers taken",
         nullptr},
        {"an empty buffer, nothing ever taken", {}, 0, "nothing received", "taken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec.rcv_note = {};
        rec.rcv_note.answers_taken = c.answers_taken;
        std::copy(c.buffer.begin(), c.buffer.end(), rec.rcv_buf.area.get());
        rec.rcv_buf.used = static_cast<uint32_t>(c.buffer.size());
        char detail[kIlanFaultDetailSize * 2];
        ILAN_Receive_Detail(rec, detail, sizeof detail);
        const std::string text = detail;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        if (c.never != nullptr) {
            EXPECT_EQ(text.find(c.never), std::string::npos) << text;
        }
    }
}

}  // namespace
}  // namespace vistrel
