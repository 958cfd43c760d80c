// The transport over real loopback TCP against a scripted peer: the login
// head, the packet framing of the send side and the HTTP framing of answers.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/inet_main.h"
#include "net/transport_fixture.h"

namespace vistrel {
namespace {

using testing::Answer;
using testing::Bytes;
using testing::Concat;
using testing::Packet;
using testing::Record;
using testing::Text;
using testing::TransportTest;

// Records with this tag are plain load: the tests look at their size and framing, not at an
// effect.
constexpr uint32_t kTestTag = make_tag("TEST");

// The length includes the 32-byte record head. It must be at least 32, as the unsigned subtraction
// would wrap to a huge size below that.
Bytes Filler_Record(uint32_t length, uint8_t fill) {
    return Record(kTestTag, Bytes(length - 32, fill));
}

TEST_F(TransportTest, TheFirstTickSendsTheLoginHeadAndNothingMoreUntilItsAnswer) {
    // The key depends on the wall clock, so the clock is fixed to get a known text.
    f.time.set_wall_us(0x6553F100ull * 1000000u);
    Timer1_Service(f.e, rec);
    auto head = peer.Read_Packet();
    ASSERT_TRUE(head.has_value());
    ASSERT_EQ(head->size(), 64u);
    EXPECT_EQ(get_u32le(&(*head)[0]), 64u);
    EXPECT_EQ(std::memcmp(&(*head)[4], "QNLP", 4), 0);
    EXPECT_EQ(get_u32le(&(*head)[8]), kKindLogin);
    EXPECT_EQ(get_u32le(&(*head)[12]), 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&(*head)[16]), "6553F100.AB.2");
    // The key has 13 characters, 8 for the time, two dots, two for the user and one for the
    // password. From its NUL to the end of the head every byte must be zero, so that no stale
    // memory goes out.
    for (int i = 16 + 13; i < 64; ++i) EXPECT_EQ((*head)[i], 0) << i;
    EXPECT_EQ(rec.login_state, kLoginSent);
    EXPECT_EQ(rec.reply_pending, 1u);

    // The login is still unanswered, so a further tick has nothing it may send.
    Timer1_Service(f.e, rec);
    EXPECT_TRUE(peer.Quiet());
}

// The answer only queues the first connect; the tick after it sends the packet. Its 384 bytes are
// the 64-byte packet head and one record of 320.
TEST_F(TransportTest, TheLoginAnswerGivesTheSessionAndTheFirstConnectLeavesNext) {
    Login();
    EXPECT_EQ(rec.session_number, kSession);
    EXPECT_EQ(rec.reply_pending, 0u);
    Timer1_Service(f.e, rec);
    auto packet = peer.Read_Packet();
    ASSERT_TRUE(packet.has_value());
    ASSERT_EQ(packet->size(), 64u + 320u);
    EXPECT_EQ(get_u32le(&(*packet)[8]), kKindRecords);
    EXPECT_EQ(get_u32le(&(*packet)[12]), kSession);
    // The record follows the packet head. Its own head takes 32 bytes, so the session number is at
    // 32 and the type at 36.
    const uint8_t* record = packet->data() + 64;
    EXPECT_EQ(get_u32le(record), 320u);
    EXPECT_EQ(std::memcmp(record + 4, "INET", 4), 0);
    EXPECT_EQ(get_u32le(record + 32), kSession);
    EXPECT_EQ(get_u32le(record + 36), kInetFirstConnect);
}

// The new login head leaves while the answer is parsed, without a Timer1_Service call in between.
// It carries the number already held, where the very first login carries 0.
TEST_F(TransportTest, ALoginAnswerWithTheSessionAlreadyHeldLogsInAgainAtOnce) {
    Login();
    ASSERT_GT(Queued(), 0u);  // the first connect waits
    Deliver(Answer(Packet(1, kSession)));
    Parse();
    auto again = peer.Read_Packet();
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->size(), 64u);
    EXPECT_EQ(get_u32le(&(*again)[8]), kKindLogin);
    EXPECT_EQ(get_u32le(&(*again)[12]), kSession);
    EXPECT_EQ(rec.login_state, kLoginSent);
    EXPECT_EQ(Queued(), 0u);  // a login head discards what was queued
}

TEST_F(TransportTest, PayloadsCarryWholeRecordsOf1280BytesAtMost) {
    struct Case {
        std::vector<uint32_t> records;
        std::vector<uint32_t> packets;  // payload sizes in sending order
    };
    // A packet takes records in order as long as the sum stays within 1280, and never splits one.
    // 700 + 581 = 1281 is one byte too many, while 640 + 640 fits exactly. Three records of 400
    // make 1200 and the fourth would make 1600. In the last case 100 + 1200 is already 1300, and
    // the two records of 100 are not brought together, since that would change the order.
    const Case cases[] = {
        {{1280}, {1280}},
        {{700, 581}, {700, 581}},
        {{640, 640}, {1280}},
        {{400, 400, 400, 400}, {1200, 400}},
        {{100, 1200, 100}, {100, 1200, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records.size());
        Logged_In();
        for (uint32_t length : c.records) {
            Bytes r = Filler_Record(length, 7);
            add_ILAN_Packet_Snd_Buf(f.e, rec, r.data(), length);
        }
        for (uint32_t expected : c.packets) {
            Timer1_Service(f.e, rec);
            auto packet = peer.Read_Packet();
            ASSERT_TRUE(packet.has_value());
            EXPECT_EQ(packet->size() - 64, expected);
            EXPECT_EQ(get_u32le(packet->data()), packet->size());
            // Without this answer the next tick would send nothing, as one packet at a time may be
            // unanswered.
            Deliver(Answer(Packet(5, kSession)));
            Parse();
        }
        EXPECT_EQ(Queued(), 0u);
    }
}

TEST_F(TransportTest, ARecordOfLengthZeroIsIgnored) {
    Logged_In();
    // C++ has no arrays of length zero, so one unused byte supplies the pointer.
    uint8_t none[1] = {};
    add_ILAN_Packet_Snd_Buf(f.e, rec, none, 0);
    // No entry may reach the queue of lengths either, as it would stand for a record without
    // bytes.
    EXPECT_EQ(rec.len_queue_write, 0u);
    EXPECT_EQ(Queued(), 0u);
}

TEST_F(TransportTest, ARecordThatDoesNotFitTheSendCacheIsDropped) {
    Logged_In();
    Bytes big = Filler_Record(1200, 1);
    int queued = 0;
    // No tick runs here, so nothing drains the cache. The tries go on past the first refusal to
    // show that the later ones change nothing either.
    for (int i = 0; i < 20; ++i) {
        // Whether a record was taken is read from the fill, which stays the same when it is
        // dropped.
        uint32_t before = Queued();
        add_ILAN_Packet_Snd_Buf(f.e, rec, big.data(), 1200);
        if (Queued() != before) ++queued;
    }
    // 95 % of the free room is writable: 13 records of 1,200 fit, the 14th not.
    EXPECT_EQ(queued, 13);
}

TEST_F(TransportTest, AnAnswerSplitOverSeveralReadsIsParsedOnlyWhenComplete) {
    Logged_In();
    Timer1_Service(f.e, rec);
    ASSERT_TRUE(peer.Read_Packet().has_value());
    Bytes answer = Answer(Packet(5, kSession, Record(kTestTag, Bytes(100, 3))));
    // The first cut falls inside the status line, the last leaves out a single byte.
    size_t cuts[] = {5, 40, answer.size() - 1};
    size_t at = 0;
    for (size_t cut : cuts) {
        Deliver(Bytes(answer.begin() + at, answer.begin() + cut));
        at = cut;
        Parse();
        // Parsing too early must not consume anything: the bytes stay in the buffer and the answer
        // stays pending.
        EXPECT_EQ(rec.rcv_buf.used, cut);
        EXPECT_EQ(rec.reply_pending, 2u);
    }
    Deliver(Bytes(answer.begin() + at, answer.end()));
    Parse();
    EXPECT_EQ(rec.rcv_buf.used, 0u);
    EXPECT_EQ(rec.reply_pending, 0u);
}

// One Parse takes one answer. What follows it has to stay in the buffer, so after the first call
// exactly the second answer's bytes are left.
TEST_F(TransportTest, TwoAnswersArrivingTogetherAreParsedOnConsecutiveTicks) {
    Logged_In();
    Bytes one = Answer(Packet(5, kSession));
    Bytes two = Answer(Packet(5, kSession, Record(kTestTag, Bytes(8, 1))));
    Deliver(Concat({one, two}));
    Parse();
    EXPECT_EQ(rec.rcv_buf.used, two.size());
    Parse();
    EXPECT_EQ(rec.rcv_buf.used, 0u);
}

TEST_F(TransportTest, APacketShorterThanItsContentLengthIsDecodedWithItsOwnLength) {
    Logged_In();
    Bytes packet = Packet(1, 0x999);
    // The answer's body is 104 bytes but the packet in it says 64. The 40 filler bytes must not be
    // read as records, and yet they have to leave the buffer with the rest.
    Bytes padded = Concat({packet, Bytes(40, 0xEE)});
    Deliver(Answer(padded));
    Parse();
    EXPECT_EQ(rec.session_number, 0x999u);
    EXPECT_EQ(rec.rcv_buf.used, 0u);
}

TEST_F(TransportTest, WithAnAnswerPendingNothingIsSentUntilTheSixtySecondTimeOut) {
    Logged_In();
    Timer1_Service(f.e, rec);
    ASSERT_TRUE(peer.Read_Packet().has_value());
    // The limit is checked on both sides: at 59,999 ms the tick is still silent, at 60,000 it
    // sends again.
    f.time.advance_ms(59999);
    Timer1_Service(f.e, rec);
    EXPECT_TRUE(peer.Quiet());
    f.time.advance_ms(1);
    Timer1_Service(f.e, rec);
    EXPECT_TRUE(peer.Read_Packet().has_value());
}

// The time-out clears reply_pending but leaves login_state at kLoginSent, and that state keeps a
// second login head from going out.
TEST_F(TransportTest, ALoginWhoseAnswerNeverComesIsNotRepeated) {
    Timer1_Service(f.e, rec);
    ASSERT_TRUE(peer.Read_Packet().has_value());
    f.time.advance_ms(61000);
    Timer1_Service(f.e, rec);
    // The tick before may do no more than notice the time-out; this one would be free to send.
    Timer1_Service(f.e, rec);
    EXPECT_TRUE(peer.Quiet());
    EXPECT_EQ(rec.login_state, kLoginSent);
    EXPECT_EQ(rec.reply_pending, 0u);
}

// The login was answered before the close, so the fault is a lost connection and not a refused
// login.
TEST_F(TransportTest, TheRecorderClosingTheConnectionIsNoticedAndNothingMoreIsSent) {
    Login();
    peer.Close();
    Read_Until_Lost();
    EXPECT_EQ(rec.socket, 0);
    EXPECT_EQ(rec.sub_state, 0u);
    EXPECT_EQ(rec.fault, kIlanFaultConnectionLost);
    ASSERT_FALSE(diagnostics.empty());
    EXPECT_NE(diagnostics.back().find("Disconnect !"), std::string::npos);
    Timer1_Service(f.e, rec);
    EXPECT_EQ(rec.login_state, kLoginNone);
    EXPECT_EQ(rec.reply_pending, 0u);
}

// The same close as above, but with the login still unanswered, which changes the fault and gives
// the user a hint to check the login data.
TEST_F(TransportTest, TheRecorderClosingInsteadOfAnsweringTheLoginRefusesIt) {
    Timer1_Service(f.e, rec);
    ASSERT_TRUE(peer.Read_Packet().has_value());
    peer.Close();
    Read_Until_Lost();
    EXPECT_EQ(rec.fault, kIlanFaultLoginRefused);
    EXPECT_EQ(rec.socket, 0);
    EXPECT_EQ(rec.login_state, kLoginNone);
    ASSERT_FALSE(diagnostics.empty());
    EXPECT_NE(diagnostics.back().find("closed the connection during login: check the user id"),
              std::string::npos);
}

// What arrived before the recorder closed during login decides what the user
// reads: only a close with nothing before it points at the credentials.
TEST_F(TransportTest, AClosedLoginSaysWhatCameBeforeTheClose) {
    // The packet is 64 bytes, so cutting 20 from the end leaves the 44 named in the first case;
    // the count covers the body without the HTTP header.
    const Bytes answer = Answer(Packet(1, kSession));
    struct Case {
        const char* name;
        Bytes before_close;
        uint32_t fault;
        const char* detail;
    };
    // Each detail is a part of the text expected in fault_detail. In the second case the 27 bytes
    // are the status line with its line end, 17, and the 10 characters of "Content-Le".
    const Case cases[] = {
        {"cut answer", Bytes(answer.begin(), answer.end() - 20), kIlanFaultLoginBadAnswer,
         "an answer cut short: 44 of 64 bytes arrived"},
        {"cut header", Text("HTTP/1.1 200 OK\r\nContent-Le"), kIlanFaultLoginBadAnswer,
         "an answer header cut short after 27 bytes"},
        {"503", Text("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n"),
         kIlanFaultLoginBadAnswer,
         "an answer with the status \"HTTP/1.1 503 Service Unavailable\""},
        {"garbage", Bytes(1300, 0x55), kIlanFaultLoginBadAnswer,
         "1.3 KB received that is not an HTTP answer"},
        {"huge length", Text("HTTP/1.1 200 OK\r\nContent-Length: 999999\r\n\r\n"),
         kIlanFaultLoginBadAnswer, "an answer of 999999 bytes, more than the 294912"},
        {"bad length", Text("HTTP/1.1 200 OK\r\nContent-Length: x\r\n\r\n"),
         kIlanFaultLoginBadAnswer, "an answer without a valid Content-Length"},
        {"nothing", Bytes{}, kIlanFaultLoginRefused, ""},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first round uses the fixture's connection. Each round ends with the peer closing it,
        // so the later ones connect again, and the peer has to accept the new socket before it can
        // read the login head.
        if (!first) {
            ASSERT_EQ(ILAN_Socket_Connect(f.e, rec, "127.0.0.1", peer.Port(), 0), 0);
            ASSERT_TRUE(peer.Accept());
        }
        first = false;
        Timer1_Service(f.e, rec);
        ASSERT_TRUE(peer.Read_Packet().has_value());
        // The last case sends nothing before the close, so there is nothing to parse.
        if (!c.before_close.empty()) {
            Deliver(c.before_close);
            Parse();
        }
        peer.Close();
        Read_Until_Lost();
        EXPECT_EQ(rec.fault, c.fault);
        // An empty detail is found in any text, so for the case "nothing" the fault code is the
        // real check.
        EXPECT_NE(std::string(rec.fault_detail).find(c.detail), std::string::npos)
            << rec.fault_detail;
        char message[512];
        ILAN_Fault_Message(rec, message, sizeof message);
        // The diagnostic has to carry the same message that ILAN_Fault_Message builds from the
        // record.
        EXPECT_EQ(diagnostics.back(), std::string("Disconnect ! ") + message);
    }
}

TEST_F(TransportTest, ALoginTimeOutIsAFaultThatSaysWhatCame) {
    Timer1_Service(f.e, rec);
    ASSERT_TRUE(peer.Read_Packet().has_value());
    Deliver(Answer(Packet(5, 4242)));  // not ours: the record holds no session yet
    Parse();
    // The foreign answer has not completed the login, so after 60 s it counts as timed out, and
    // the detail names what did arrive instead.
    f.time.advance_ms(61000);
    Timer1_Service(f.e, rec);
    EXPECT_EQ(rec.fault, kIlanFaultLoginTimeout);
    EXPECT_EQ(rec.login_state, kLoginSent);  // kept, as a login is never repeated
    EXPECT_STREQ(rec.fault_detail,
                 "no valid answer in 60 s: answers arrive but none is for our session (1 for "
                 "session 4242, ours is 0)");
}

// The disconnect comes between the login head and its answer. If the late answer were accepted,
// the session number would be set and a first connect queued.
TEST_F(TransportTest, ALateLoginAnswerAfterADisconnectDoesNotBringTheSessionBack) {
    Timer1_Service(f.e, rec);
    ASSERT_TRUE(peer.Read_Packet().has_value());
    ILAN_Disconnect(f.e, rec);
    peer.Send(Answer(Packet(1, kSession)));
    // The bytes need a moment to cross the loopback, so reading, parsing and ticking are repeated
    // with pauses of 1 ms.
    for (int i = 0; i < 50; ++i) {
        chk_recv(f.e);
        Parse();
        Timer1_Service(f.e, rec);
        Pause_Ms(1);
    }
    EXPECT_EQ(rec.login_state, kLoginNone);
    EXPECT_EQ(rec.session_number, 0u);
    EXPECT_EQ(rec.rcv_buf.used, 0u);
    EXPECT_EQ(Queued(), 0u);  // no first connect
    EXPECT_TRUE(peer.Quiet());
    EXPECT_TRUE(diagnostics.empty());
}

TEST_F(TransportTest, RecordsBeforeTheLoginAnswerAreNotActedOn) {
    Timer1_Service(f.e, rec);
    ASSERT_TRUE(peer.Read_Packet().has_value());
    // A second connect reply for session 0, the number the record holds
    // before its login answer.
    Bytes body(32 + 256, 0);
    // The session field stays 0 and so equals the number held. The comparison of numbers alone
    // would let this record through; it must be held back because the login is not answered yet.
    put_u32le(&body[4], kInetSecondConnect);
    put_u32le(&body[32], 16);
    Deliver(Answer(Packet(5, 0, Record(kInetTag, body))));
    Parse();
    EXPECT_EQ(rec.connected, 0u);
    EXPECT_EQ(rec.login_state, kLoginSent);
    EXPECT_EQ(Queued(), 0u);  // no machine-type request
    // The framing was sound, so the packet still counts as an answer although its record had no
    // effect.
    EXPECT_EQ(rec.reply_pending, 0u);
}

TEST_F(TransportTest, AUserKeyTooLongForItsFieldRefusesTheLoginWithAReason) {
    // 8 digits, two dots, 12 and 10 characters make 32, which leaves no room for the NUL.
    std::strcpy(rec.user_id, "abcdefghijkl");
    std::strcpy(rec.password, "0123456789");
    Timer1_Service(f.e, rec);
    // The second tick shows that the fault is reported once: sub_state is 0 by then, and the list
    // below still holds one diagnostic.
    Timer1_Service(f.e, rec);
    EXPECT_EQ(rec.fault, kIlanFaultUserKeyTooLong);
    EXPECT_EQ(rec.login_state, kLoginNone);
    EXPECT_EQ(rec.sub_state, 0u);
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_NE(diagnostics[0].find("too long"), std::string::npos);
    EXPECT_FALSE(peer.Read_Packet(100).has_value());  // closed without a head
}

TEST_F(TransportTest, TheTickSkipsARecordWithoutItsTitleStateAndSendsForOneWithIt) {
    // Without the pointer the tick must pass the record over, so not even the login head leaves.
    // VDTT_Init supplies it again below.
    rec.vdtt_pivot = nullptr;
    Timer1_Process(f.e);
    EXPECT_TRUE(peer.Quiet());
    EXPECT_EQ(rec.login_state, kLoginNone);

    VDTT_Init(f.e);
    Login();
    // The title record of the packet sent (other services' records may share it).
    auto sent = [this] {
        Bytes packet = peer.Read_Packet().value_or(Bytes());
        // Starts behind the 64-byte packet head and steps by each record's own length. The check
        // inside stops at a length below 32, as a zero would keep the loop in place forever, and
        // at one that runs past the packet.
        for (size_t at = 64; at + 32 <= packet.size(); at += get_u32le(&packet[at])) {
            const uint32_t length = get_u32le(&packet[at]);
            if (length < 32 || at + length > packet.size()) break;
            if (get_u32le(&packet[at + 4]) == make_tag("VDTT"))
                return Bytes(packet.begin() + at, packet.begin() + at + length);
        }
        ADD_FAILURE() << "no title record sent";
        // ADD_FAILURE does not end the test, so the caller gets enough zero bytes for its reads up
        // to offset 68 to stay in bounds.
        return Bytes(2000, 0);
    };
    rec.vdtt_pivot->title_request = kTitleRequestDownload;
    Timer1_Process(f.e);
    // The tick takes the request and resets it, so one request leads to one record.
    EXPECT_EQ(rec.vdtt_pivot->title_request, kTitleRequestNone);
    Bytes r = sent();
    ASSERT_EQ(r.size(), 96u);          // a Read: heads and its 32-byte body
    EXPECT_EQ(get_u32le(&r[40]), 0u);  // Read
    EXPECT_EQ(get_u32le(&r[44]), 17u);
    EXPECT_EQ(get_u32le(&r[68]), 1152u);
    // The packet must be answered first, or the upload below would wait for the 60-second
    // time-out.
    Deliver(Answer(Packet(5, kSession)));
    Parse();

    rec.vdtt_pivot->title_request = kTitleRequestUpload;
    Timer1_Process(f.e);
    r = sent();
    // The Write has the same 96 bytes in front and 1152 of data behind them. Its 1248 bytes stay
    // within the 1280 a payload may carry.
    ASSERT_EQ(r.size(), 96u + 1152u);
    EXPECT_EQ(get_u32le(&r[40]), 1u);  // Write
    EXPECT_EQ(get_u32le(&r[44]), 16u);
    EXPECT_EQ(get_u32le(&r[68]), 1152u);  // the first chunk of the title record
}

}  // namespace
}  // namespace vistrel
