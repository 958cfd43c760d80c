// The recorder judging its client: a client that keeps to the protocol
// causes no protocol error, and each way of breaking it is caught, counted
// once and logged with what was wrong.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "sim/recorder.h"
#include "sim_session_fixture.h"

namespace vistrel::sim::testing {
namespace {

// The two connect bodies a client sends, written out from their tables.
std::vector<uint8_t> Connect_Body(uint32_t type) {
    // Bytes not written below stay zero. The fault table further down depends on this layout, as
    // it changes single bytes of it and expects their offsets in the log.
    std::vector<uint8_t> b(256, 0);
    if (type == 0) {
        put32(b, 0, 1);
        put32(b, 4, 1);
        const uint8_t words[] = {0x11, 0x08, 0x34, 0x12, 0x01, 0x00};
        std::memcpy(b.data() + 10, words, sizeof words);
    } else {
        put32(b, 0, 16);
        put32(b, 8, 1);
        // The texts are copied without their NUL; the zeroed buffer ends them. They start 32 bytes
        // apart, at 12, 44, 76 and 108.
        std::memcpy(b.data() + 12, "[OS] 2.9.2_138ED", 16);
        std::memcpy(b.data() + 44, "[SN] 1234567890", 15);
        std::memcpy(b.data() + 76, "[B] REV:1.9", 11);
        std::memcpy(b.data() + 108, "[N] 7104", 8);
    }
    return b;
}

class Judge_Test : public Session_Fixture {
protected:
    std::vector<std::string> log;

    void SetUp() override {
        RecorderOptions o = Test_Options(&now_ms);
        // The log has to be in the options before Make builds the recorder. Later calls of Make
        // that reuse these options keep it.
        o.log = [this](const std::string& line) { log.push_back(line); };
        Make(std::move(o));
    }
    std::vector<uint8_t> Inet(uint32_t type) const {
        return Record("INET", client.session, type, 0, 0, 0, Connect_Body(type));
    }
    // Login, both connect exchanges and the machine-type record, as a client
    // that keeps to the protocol sends them.
    void Connect_Cleanly() {
        // Login comes first because the records after it carry the session number it gives.
        Login();
        Exchange(client.Head(5, Inet(0)));
        Exchange(client.Head(5, Inet(1)));
        Exchange(client.Head(5, client.Mach_Type_Ask()));
        // This is the first ICMD of the connection and gets number 1, from which the numbering
        // faults below count on.
        Exchange(client.Head(5, client.Icmd(2, 0x100, 0, Test_Client::Live_Block(0, 0, 3))));
        Poll();
        ASSERT_EQ(core->stats.protocol_errors, 0u) << Errors();
    }
    // Collects only the protocol error lines, so that a failed check shows what the recorder
    // objected to.
    std::string Errors() const {
        std::string text;
        for (const std::string& line : log) {
            if (line.find("protocol error: ") != std::string::npos) text += "\n" + line;
        }
        return text;
    }
};

TEST_F(Judge_Test, AClientThatKeepsToTheProtocolCausesNoError) {
    Connect_Cleanly();
    // Every kind of record a client sends, several in one payload up to the
    // 1,280-byte limit, and a disconnect at the end.
    std::vector<uint8_t> setup(72, 0);
    // The setup record gives its whole length, 72 + 4 = 76, at offset 4 and the byte sum of the
    // data behind its 72 bytes at offset 8: 9 + 0 + 0 + 0 = 9.
    put32(setup, 0, 1);
    put32(setup, 4, 76);
    setup.insert(setup.end(), {9, 0, 0, 0});
    put32(setup, 8, 9);
    Exchange(client.Head(
        5, Concat({client.Icmd(2, 0x1000, 3, setup), client.Icmd(2, 0x800, 4, {}),
                   client.Icmd(4, 0x200, 1, std::vector<uint8_t>(64)), client.Info_Report(0, 0)})));
    // An info report takes 320 bytes, so four of them fill the limit of 1,280 exactly, which is
    // still allowed.
    Exchange(client.Head(5, Concat({client.Info_Report(0, 0), client.Info_Report(0, 0),
                                    client.Info_Report(0, 0), client.Info_Report(0, 0)})));
    // INET type 2 with an empty body is the disconnect.
    Exchange(client.Head(5, Record("INET", client.session, 2, 0, 0, 0, {})));
    EXPECT_EQ(core->stats.protocol_errors, 0u) << Errors();
    EXPECT_EQ(session->Info().protocol_errors, 0u);
}

struct Fault {
    const char* name;
    // The client is passed by reference, as some faults have to change its ICMD counter before
    // they build the packet.
    std::function<std::vector<uint8_t>(Test_Client&)> packet;
    const char* logged;  // part of the "protocol error: ..." line
};

std::vector<uint8_t> With_Word(std::vector<uint8_t> p, size_t off, uint32_t v) {
    // The packet was taken by value, so only this copy is altered. Words changed in the packet
    // head leave the payload as it was.
    put32(p, off, v);
    return p;
}

TEST_F(Judge_Test, EachBreachIsCaughtCountedOnceAndLogged) {
    const Fault faults[] = {
        {"kind 2 on the wire", [](Test_Client& c) { return c.Head(2, c.Info_Report(0, 0)); },
         "head of kind 2 on the wire"},
        {"kind 3 from a client", [](Test_Client& c) { return c.Head(3, {}); }, "head of kind 3"},
        {"payload over 1,280 bytes",
         [](Test_Client& c) {
             // Five reports of 320 bytes make 1,600. Each record is whole, so only the size of the
             // payload is wrong.
             const auto r = c.Info_Report(0, 0);
             return c.Head(5, Concat({r, r, r, r, r}));
         },
         "payload of 1600 bytes"},
        {"a record split across payloads",
         [](Test_Client& c) {
             auto r = c.Info_Report(0, 0);
             // The packet head is built for the 200 bytes left, so the packet is complete while
             // the 320-byte record inside it is not.
             r.resize(200);
             return c.Head(5, r);
         },
         "is cut off"},
        {"connection index 1", [](Test_Client& c) { return With_Word(c.Head(5, {}), 52, 1); },
         "connection index 1"},
        {"sub-connection index 1", [](Test_Client& c) { return With_Word(c.Head(5, {}), 56, 1); },
         "sub-connection index 1"},
        {"reserved head word", [](Test_Client& c) { return With_Word(c.Head(5, {}), 60, 7); },
         "reserved head words"},
        {"user key not zero-filled",
         [](Test_Client& c) {
             auto p = c.Head(5, {});
             // Reading the key as text would stop at the NUL and miss this byte, so the judge has
             // to look at the whole field.
             p[16 + 31] = 'Z';  // behind the text's NUL
             return p;
         },
         "user key field not zero-filled"},
        {"a gap in the ICMD numbers",
         [](Test_Client& c) {
             // Icmd raises the counter before using it. From 1 this step makes 2, and the command
             // goes out as 3.
             ++c.icmd_seq;
             return c.Head(5, c.Icmd(2, 0x100, 0, Test_Client::Live_Block(0, 0, 1)));
         },
         "ICMD sequence number 3 after 1"},
        {"a repeated ICMD number",
         [](Test_Client& c) {
             // The counter goes back from 1 to 0, so the command is numbered 1 again.
             --c.icmd_seq;
             return c.Head(5, c.Icmd(2, 0x100, 0, Test_Client::Live_Block(0, 0, 1)));
         },
         "ICMD sequence number 1 after 1"},
        {"a first connect body of zeros",
         [](Test_Client& c) {
             return c.Head(5, Record("INET", c.session, 0, 0, 0, 0, std::vector<uint8_t>(256)));
         },
         "INET first connect body differs at byte 0"},
        {"a second connect body with another model",
         [](Test_Client& c) {
             auto b = Connect_Body(1);
             // The text at 108 is [N] 7104, and its digit 7 stands four bytes in, at 112. That is
             // the first byte that differs and the one logged.
             b[112] = '8';
             return c.Head(5, Record("INET", c.session, 1, 0, 0, 0, b));
         },
         "INET second connect body differs at byte 112"},
        {"a short connect body",
         [](Test_Client& c) {
             return c.Head(5, Record("INET", c.session, 0, 0, 0, 0, std::vector<uint8_t>(200)));
         },
         "INET first connect body of 200 bytes"},
        {"a wrong check sum",
         [](Test_Client& c) { return c.Head(5, With_Word(c.Info_Report(0, 0), 8, 12345)); },
         "VIDO record with a wrong check sum"},
        {"an info report of the wrong length",
         [](Test_Client& c) {
             return c.Head(5, Record("VIDO", c.session, 1, 0, 0, 0, std::vector<uint8_t>(200)));
         },
         "VIDO info body of 200 bytes"},
        {"a live block of the wrong length",
         [](Test_Client& c) { return c.Head(5, c.Icmd(2, 0x100, 0, std::vector<uint8_t>(60))); },
         "ICMD write live body of 60 bytes"},
        {"a setup record with a wrong check sum",
         [](Test_Client& c) {
             // The data byte at 72 is 9 while the sum field says 8. Icmd builds the record around
             // it as usual, so just the inner sum is wrong.
             std::vector<uint8_t> b(76, 0);
             put32(b, 0, 1);
             put32(b, 4, 76);
             put32(b, 8, 8);
             b[72] = 9;
             return c.Head(5, c.Icmd(2, 0x1000, 3, b));
         },
         "Setup record of type 1 with a wrong check sum"},
        {"a record for another session",
         [](Test_Client& c) {
             // Only the record takes the foreign session number; the packet head still comes from
             // the real client.
             Test_Client other = c;
             other.session = c.session + 1;
             return c.Head(5, other.Info_Report(0, 0));
         },
         "VIDO record for session"},
    };
    for (const Fault& f : faults) {
        log.clear();
        // Each fault gets a new recorder, session and client. The counts then start at zero and
        // the ICMD numbers at 1, as the expected messages need.
        Make(core->options);
        client = Test_Client{};
        Connect_Cleanly();
        Exchange(f.packet(client));
        // The recorder's total and the session's own count must both be exactly 1, so a breach
        // that set off two checks would fail here.
        EXPECT_EQ(core->stats.protocol_errors, 1u) << f.name << Errors();
        EXPECT_EQ(session->Info().protocol_errors, 1u) << f.name;
        EXPECT_NE(Errors().find(f.logged), std::string::npos) << f.name << Errors();
    }
}

TEST_F(Judge_Test, APacketBeforeLoginIsAnErrorAsWellAsTheEndOfTheConnection) {
    // The connection ends and the breach is counted too; neither replaces the other.
    EXPECT_TRUE(Closes(client.Head(5, {})));
    EXPECT_EQ(core->stats.protocol_errors, 1u);
    EXPECT_NE(Errors().find("packet of kind 5 before login"), std::string::npos);
}

TEST_F(Judge_Test, ANewLoginLetsTheIcmdNumberingGoOnFromAnywhere) {
    Connect_Cleanly();
    Login();
    // The next command goes out as 41 though the last one was 1. After a new login the judge takes
    // the first number it sees as the start.
    client.icmd_seq = 40;
    Exchange(client.Head(5, client.Icmd(2, 0x100, 0, Test_Client::Live_Block(0, 0, 1))));
    EXPECT_EQ(core->stats.protocol_errors, 0u) << Errors();
}

TEST(Judge_Timing, ARequestIsAnErrorWhileTheAnswerIsOutstandingUnlessTheClientGaveUp) {
    ProtocolJudge::Sink ignore;
    struct Case {
        size_t unsent;
        bool started;
        int64_t waited_ms;
        uint64_t errors;
    };
    // With nothing unsent there is no error. With bytes outstanding, a client is excused only if
    // no part of the answer was sent and it waited the full 60,000 ms; once started, even 61,000
    // ms does not excuse it.
    const Case cases[] = {{0, false, 0, 0},
                          {100, false, 10, 1},
                          {100, true, 10, 1},
                          {100, true, 61000, 1},  // answer bytes arrived: no time-out
                          {100, false, 60000, 0}};
    for (const Case& c : cases) {
        ProtocolJudge judge(ignore);
        judge.Check_Request_Timing(c.unsent, c.started, c.waited_ms);
        EXPECT_EQ(judge.Errors(), c.errors) << c.unsent << " " << c.started << " " << c.waited_ms;
    }
}

// Over loopback: a client that sends its next request without reading the
// answer to the last one.
TEST(Judge_Timing, TwoRequestsWithoutWaitingAreCaughtByTheRecorder) {
    RecorderOptions o;
    // Port 0 lets the system pick a free port, which r.Port() then gives.
    o.port = 0;
    o.accounts = {{"ab", "1"}};
    o.live_video = false;
    Recorder r(o);
    ASSERT_TRUE(r.Start(nullptr));
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(r.Port());
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    Test_Client t;
    // Both logins go out in one send, so the second is on its way before any answer has been read.
    const std::vector<uint8_t> two = Concat({t.Login(), t.Login()});
    ASSERT_EQ(send(fd, two.data(), two.size(), MSG_NOSIGNAL), static_cast<ssize_t>(two.size()));
    bool caught = false;
    // The recorder works on its own thread, so its count is polled, for about five seconds at
    // most.
    for (int i = 0; i < 500 && !caught; ++i) {
        caught = r.Stats().protocol_errors == 1;
        if (!caught) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(caught);
    close(fd);
}

}  // namespace
}  // namespace vistrel::sim::testing
