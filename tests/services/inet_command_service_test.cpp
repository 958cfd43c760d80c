/*
 * Checks the INET exchange that opens and closes a session. The client sends a first connect; the
 * recorder's first reply is kept and answered with the second connect; the second reply marks the
 * connection as made, sets up the panel and requests the machine type. Tests either call
 * INET_Command and read the queued record, or deliver a reply built by Inet_Record through Arrive.
 * The session's replies are kept in slot 0 of inet_pivot, and the connection's own state is in
 * rec.
 */
#include "services/inet_command_service.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "services/ictl_command_service.h"
#include "services/services_fixture.h"

namespace vistrel {
namespace {

using testing::Bytes;
using testing::Record;
using testing::ServicesTest;


// The session and type words open a 32-byte command head, which Record wraps with the outer head.
// In the finished record they therefore sit at 32 and 36, and the body at 64.
Bytes Inet_Record(uint32_t session, uint32_t type, const Bytes& body) {
    Bytes b(32 + body.size(), 0);
    put_u32le(&b[0], session);
    put_u32le(&b[4], type);
    std::copy(body.begin(), body.end(), b.begin() + 32);
    return Record(kInetTag, b);
}

Bytes Second_Reply_Body(uint32_t channels, uint32_t logo, uint32_t video_std) {
    Bytes b(256, 0);
    put_u32le(&b[0], channels);
    put_u32le(&b[4], logo);
    std::string os = "[OS] " + std::string(40, 'v');  // runs past its field
    // The text has 5 + 40 = 45 characters, so copying 32 of them fills the field to its last byte
    // and leaves no terminating zero. The receiver has to add one itself.
    std::memcpy(&b[12], os.data(), 32);
    std::memcpy(&b[44], "[SN] 77", 7);
    std::memcpy(&b[76], "[B] R2", 6);
    std::memcpy(&b[108], "[N] 6008", 8);
    put_u32le(&b[140], video_std);
    return b;
}

using InetTest = ServicesTest;

TEST_F(InetTest, TheFirstConnectIs320BytesWithTheClientsGreeting) {
    INET_Command(f.e, kSession, kInetFirstConnect);
    auto records = Take_Queued();
    ASSERT_EQ(records.size(), 1u);
    const Bytes& r = records[0];
    // That is 32 bytes of record head, 32 of command head and a 256-byte body. The check sum
    // covers the last two, 288 bytes.
    ASSERT_EQ(r.size(), 320u);
    EXPECT_EQ(get_u32le(&r[0]), 320u);
    EXPECT_EQ(get_u32le(&r[8]), Check_Sum_Process(&r[32], 288));
    EXPECT_EQ(get_u32le(&r[32]), kSession);
    EXPECT_EQ(get_u32le(&r[36]), 0u);
    const uint8_t* body = &r[64];
    EXPECT_EQ(get_u32le(body), 1u);
    EXPECT_EQ(get_u32le(body + 4), 1u);
    EXPECT_EQ(get_u16le(body + 8), 0u);
    EXPECT_EQ(get_u16le(body + 10), 0x0811u);
    EXPECT_EQ(get_u16le(body + 12), 0x1234u);
    EXPECT_EQ(get_u16le(body + 14), 0x0001u);
}

TEST_F(InetTest, TheSecondConnectDescribesTheClient) {
    INET_Command(f.e, kSession, kInetSecondConnect);
    auto records = Take_Queued();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].size(), 320u);
    const uint8_t* body = &records[0][64];
    EXPECT_EQ(get_u32le(body), 16u);
    EXPECT_EQ(get_u32le(body + 8), 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(body + 12), "[OS] 2.9.2_138ED");
    EXPECT_STREQ(reinterpret_cast<const char*>(body + 44), "[SN] 1234567890");
    EXPECT_STREQ(reinterpret_cast<const char*>(body + 76), "[B] REV:1.9");
    EXPECT_STREQ(reinterpret_cast<const char*>(body + 108), "[N] 7104");
}

TEST_F(InetTest, ADisconnectIsExactly64Bytes) {
    INET_Command(f.e, kSession, kInetDisconnect);
    auto records = Take_Queued();
    ASSERT_EQ(records.size(), 1u);
    // The two 32-byte heads with no body after them.
    EXPECT_EQ(records[0].size(), 64u);
    EXPECT_EQ(get_u32le(&records[0][36]), 2u);
}

TEST_F(InetTest, TheFirstReplyIsKeptAndAnsweredWithTheSecondConnect) {
    Bytes body(256, 0);
    // The first word of the first reply is the role that INET_Session_Role returns.
    put_u32le(&body[0], 2);
    Arrive(Inet_Record(kSession, kInetFirstConnect, body));
    EXPECT_EQ(INET_Session_Role(f.e.inet.inet_pivot[0]), 2u);
    auto records = Take_Queued();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(get_u32le(&records[0][36]), kInetSecondConnect);
}

TEST_F(InetTest, TheSecondReplySetsUpTheSessionAndAsksForTheMachineType) {
    // A leftover from an earlier connection; it has to be back at 0 once the session is set up, so
    // that a new numbering is not measured against the old one.
    rec.rcv_cache->last_delivered = 99;
    Arrive(Inet_Record(kSession, kInetSecondConnect, Second_Reply_Body(16, 1, 0)));
    const INET_PIVOT_STRUCT_H& session = f.e.inet.inet_pivot[0];
    EXPECT_EQ(rec.connected, 1u);
    EXPECT_EQ(rec.rcv_cache->last_delivered, 0u);
    // The last byte of the 32-byte field is overwritten with a zero, leaving 31 characters: the 5
    // of "[OS] " and 26 of the 40 letters.
    EXPECT_EQ(session.second_reply[12 + 31], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(session.second_reply + 12)),
              "[OS] " + std::string(26, 'v'));
    // The panel is set up for the recorder: its channel count and logo, the live page.
    EXPECT_EQ(f.e.UI_Main_Doing.IE_M_CH, 16);
    EXPECT_EQ(f.e.UI_Main_Doing.IE_Logo, 1);
    EXPECT_EQ(f.e.UI_Main_Doing.IE_Page2, 0);
    EXPECT_EQ(f.e.UI_Main_Doing.IE_Page[0], 1);
    EXPECT_EQ(f.e.max_channels, 16);
    EXPECT_EQ(f.e.frame_init_flag, 1);
    EXPECT_EQ(f.e.icmd.mach_alt_flag, 1u);  // "[N] 6008"

    // First the panel's opening view (an ICMD write), then the request.
    auto records = Take_Queued();
    // The order matters to the checks below: setting up the panel queues its record before the
    // machine type is requested.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(std::memcmp(&records[0][4], "ICMD", 4), 0);
    const Bytes& r = records[1];
    ASSERT_EQ(r.size(), 64u + 256u + 960u);  // exactly one full payload
    EXPECT_EQ(std::memcmp(&r[4], "ICTL", 4), 0);
    EXPECT_EQ(get_u32le(&r[32]), kSession);
    EXPECT_EQ(get_u32le(&r[40]), kIctlTypeName);
    // The run flag is 1, so the control's callback is to run where the record is received.
    EXPECT_EQ(get_u32le(&r[44]), 1u);
    EXPECT_EQ(get_u32le(&r[64]), 256u + 960u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&r[68]), "INet_Mach_Type_Data_W");
}

TEST_F(InetTest, AReplyTooShortForItsBodyIsIgnored) {
    // A second reply needs its 256-byte body; with 100 bytes the connection must not be marked as
    // made, and nothing is sent in answer.
    Arrive(Inet_Record(kSession, kInetSecondConnect, Bytes(100, 1)));
    EXPECT_EQ(rec.connected, 0u);
    EXPECT_TRUE(Take_Queued().empty());
}

TEST_F(InetTest, TheRecordersDisconnectDropsTheConnectionAndSaysSo) {
    std::vector<std::string> lines;
    // The sink and its context are set before the record arrives, so the one line reported about
    // the disconnect is collected.
    f.e.diagnostic_sink = testing::Collect_Line;
    f.e.diagnostic_context = &lines;
    rec.connected = 1;
    Arrive(Inet_Record(kSession, kInetDisconnect, {}));
    EXPECT_EQ(rec.connected, 0u);
    // The session number is cleared along with the login state, and the fault records that the
    // session was ended.
    EXPECT_EQ(rec.session_number, 0u);
    EXPECT_EQ(rec.login_state, kLoginNone);
    EXPECT_EQ(rec.fault, kIlanFaultSessionEnded);
    EXPECT_EQ(lines.size(), 1u);
}

}  // namespace
}  // namespace vistrel
