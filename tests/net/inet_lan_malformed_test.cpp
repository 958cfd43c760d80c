// Bad answers from the recorder, each exact: none may crash or read past a
// buffer, none may change the connection's login, and after each one the
// exchange goes on, at once when the framing was sound, else after the
// 60-second answer time-out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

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

constexpr uint32_t kSession = TransportTest::kSession;

// The head brings its own blank line and Content-Length; the body is appended whatever length the
// head claims.
Bytes Http(const std::string& head, const Bytes& body) {
    return Concat({Text(head), body});
}

// An INET second connect reply record of the recorder.
Bytes Second_Reply(uint32_t session) {
    // Record puts a 32-byte head before this body, so the whole record has 320 bytes. The session
    // number comes first because a reply for another session must be ignored.
    Bytes body(32 + 256, 0);
    put_u32le(&body[0], session);
    put_u32le(&body[4], kInetSecondConnect);
    put_u32le(&body[32], 16);
    return Record(kInetTag, body);
}

// The XOR with a value other than zero is certain to change the byte, where a fixed value might
// happen to match. The record is a copy, so the caller's stays intact.
Bytes With_Wrong_Check_Sum(Bytes record) {
    record[8] ^= 0x5A;
    return record;
}

// Just the 32-byte head, whatever length it claims: 20 is less than the head itself, 400 more than
// the payload holds.
Bytes Record_Of_Length(uint32_t claimed) {
    Bytes r(32, 0);
    put_u32le(&r[0], claimed);
    put_u32le(&r[4], make_tag("INET"));
    return r;
}

// Works on a copy, so one empty packet can serve many cases.
Bytes Set_Word(Bytes packet, size_t at, uint32_t value) {
    put_u32le(&packet[at], value);
    return packet;
}

// The two flags are what the test expects afterwards: framed decides whether the next packet
// leaves at once or after the time-out, and connected is 1 only where a valid second connect reply
// got through.
struct BadAnswer {
    const char* name;
    Bytes bytes;
    bool framed;         // the HTTP framing was sound: the answer counts as answered
    uint32_t connected;  // the session's state afterwards
};

// Many cases sit right at a limit. 294913 is one more than the largest answer accepted; 4294967360
// is 2^32 + 64 and would pass as 64 if it wrapped; 65 and 63 lie on either side of the true packet
// length 64. In "6x4" the digits 6 and 4 are read as 64, which fits the body. The full buffer is
// exact too: the status line with its line end has 17 bytes and the filler takes the rest.
std::vector<BadAnswer> Bad_Answers() {
    // A packet without records is its 64-byte head alone, which is why the sound headers say 64.
    Bytes empty = Packet(5, kSession);
    return {
        {"GarbageBeforeTheStatusLine", Concat({Text("xyz"), Answer(empty)}), false, 0},
        {"AnotherStatusLine", Http("HTTP/1.1 404 Not Found\r\nContent-Length: 64\r\n\r\n", empty),
         false, 0},
        {"StatusLineOfAnotherVersion", Http("HTTP/1.0 200 OK\r\nContent-Length: 64\r\n\r\n", empty),
         false, 0},
        {"NoContentLength", Http("HTTP/1.1 200 OK\r\nServer: dvr\r\n\r\n", empty), false, 0},
        {"ContentLengthZero", Http("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", empty), false,
         0},
        {"ContentLengthWithoutDigits",
         Http("HTTP/1.1 200 OK\r\nContent-Length: none\r\n\r\n", empty), false, 0},
        {"ContentLengthLargerThanTheBuffer",
         Http("HTTP/1.1 200 OK\r\nContent-Length: 294913\r\n\r\n", empty), false, 0},
        {"ContentLengthThatWouldWrapToSixtyFour",
         Http("HTTP/1.1 200 OK\r\nContent-Length: 4294967360\r\n\r\n", empty), false, 0},
        {"ContentLengthWithLeadingZerosIsItsNumber",
         Http("HTTP/1.1 200 OK\r\nContent-Length: 00000000064\r\n\r\n", empty), true, 0},
        {"ContentLengthOfSevenSignificantDigits",
         Http("HTTP/1.1 200 OK\r\nContent-Length: 0001000064\r\n\r\n", empty), false, 0},
        {"ContentLengthWithStrayCharactersCountsItsDigits",
         Http("HTTP/1.1 200 OK\r\nContent-Length: 6x4\r\n\r\n", empty), true, 0},
        {"TruncatedPacket", Answer(Bytes(empty.begin(), empty.begin() + 40)), true, 0},
        {"TotalLengthAboveTheReceivedLength", Answer(Set_Word(empty, 0, 65)), true, 0},
        {"TotalLengthBelowSixtyFour", Answer(Set_Word(empty, 0, 63)), true, 0},
        {"WrongMagic", Answer(Packet(5, kSession, Second_Reply(kSession), make_tag("QNLX"))), true,
         0},
        {"UnknownConnectionIndex",
         Answer(Packet(5, kSession, Second_Reply(kSession), make_tag("QNLP"), 1)), true, 0},
        {"RecordWithAWrongCheckSum",
         Answer(Packet(5, kSession, With_Wrong_Check_Sum(Second_Reply(kSession)))), true, 0},
        {"RecordShorterThanItsHeadEndsTheWalk",
         Answer(Packet(5, kSession, Concat({Record_Of_Length(20), Second_Reply(kSession)}))), true,
         0},
        {"RecordLongerThanThePayload", Answer(Packet(5, kSession, Record_Of_Length(400))), true, 0},
        {"UnknownTagIsSkippedAndTheNextRecordDelivered",
         Answer(Packet(5, kSession,
                       Concat({Record(make_tag("ZZZZ"), Bytes(40, 1)), Second_Reply(kSession)}))),
         true, 1},
        {"UnknownInetTypeIsIgnored",
         Answer(Packet(5, kSession,
                       Record(kInetTag,
                              [] {
                                  // The session is the right one, so the type 9 is the one reason
                                  // to ignore this record.
                                  Bytes b(32 + 256, 0);
                                  put_u32le(&b[0], kSession);
                                  put_u32le(&b[4], 9);
                                  return b;
                              }()))),
         true, 0},
        {"InetReplyForAnotherSession", Answer(Packet(5, kSession, Second_Reply(kSession + 1))),
         true, 0},
        {"RecordsForAnUnknownSession", Answer(Packet(5, kSession + 1, Second_Reply(kSession + 1))),
         true, 0},
        {"KindThreeForAnUnknownSession",
         Answer(Packet(3, kSession + 1, Second_Reply(kSession + 1))), true, 0},
        {"KindTwoForAnUnknownSession", Answer(Packet(2, kSession + 1)), true, 0},
        {"LoginRequestFromTheRecorder", Answer(Packet(0, 0)), true, 0},
        {"UnknownKind", Answer(Packet(6, kSession, Second_Reply(kSession))), true, 0},
        {"KindFourIsIgnored", Answer(Packet(4, kSession, Second_Reply(kSession))), true, 0},
        {"FullBufferWithoutAHeaderEnd",
         Concat({Text("HTTP/1.1 200 OK\r\n"), Bytes(kRcvBufSize - 17, 'a')}), false, 0},
    };
}

// The parameter is an index into the table, not the case itself; each test builds the table anew
// and picks its row.
class MalformedAnswer : public TransportTest, public ::testing::WithParamInterface<size_t> {};

// A request is sent first, so that the bad answer meets a connection that waits for one.
// Afterwards a normal exchange must still bring the session up.
TEST_P(MalformedAnswer, IsSurvivedAndTheExchangeGoesOn) {
    const BadAnswer bad = Bad_Answers()[GetParam()];
    Logged_In();
    Timer1_Service(f.e, rec);
    ASSERT_TRUE(peer.Read_Packet().has_value());

    Deliver(bad.bytes);
    Parse();
    // Even unframed input is thrown away whole, so the next answer starts in an empty buffer.
    EXPECT_EQ(rec.rcv_buf.used, 0u);
    EXPECT_EQ(rec.session_number, kSession);
    EXPECT_EQ(rec.login_state, kLoggedIn);
    EXPECT_STREQ(rec.user_id, "ab");
    EXPECT_STREQ(rec.password, "1");
    EXPECT_EQ(rec.connected, bad.connected);
    EXPECT_EQ(rec.socket != 0, true);

    // A framed answer has ended the wait, so this tick sends. After an unframed one the request
    // still counts as unanswered, and the tick must stay silent until 60,000 ms have passed.
    Timer1_Service(f.e, rec);
    if (!bad.framed) {
        EXPECT_TRUE(peer.Quiet());
        f.time.advance_ms(60000);
        Timer1_Service(f.e, rec);
    }
    ASSERT_TRUE(peer.Read_Packet().has_value());
    // The same reply that was refused in damaged form is accepted now, which shows that no state
    // was left behind to block it.
    Deliver(Answer(Packet(5, kSession, Second_Reply(kSession))));
    Parse();
    EXPECT_EQ(rec.reply_pending, 0u);
    EXPECT_EQ(rec.connected, 1u);
}

// The range follows the table's size, so a new row is tested without a change here.
INSTANTIATE_TEST_SUITE_P(Cases, MalformedAnswer, ::testing::Range<size_t>(0, Bad_Answers().size()),
                         [](const ::testing::TestParamInfo<size_t>& param) {
                             // The name becomes part of the test's name, so it must be unique and
                             // made of letters, digits and underscores.
                             return std::string(Bad_Answers()[param.param].name);
                         });

}  // namespace
}  // namespace vistrel
