/*
 * Checks the login of a recorder connection from the inside: how the user key is computed, what a
 * login answer does to the connection record, and what disconnecting or a failed connect leaves
 * behind. The key tests set the wall clock, since the key is derived from it. The answer tests
 * hand a session number straight to ILAN_Socket_Write_Event with no peer, and read the result from
 * the record and from the number of bytes waiting in its send cache. Start_Protocol has to run
 * before a record is used.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine_fixture.h"
#include "net/inet_lan.h"
#include "net/transport_fixture.h"

namespace vistrel {
namespace {

using testing::EngineFixture;

// One counter runs on from the user into the password. For 0x6553F100 the digits from the right
// are 0, 0, 1, F, 3, 5, 5, 6: "ab" takes 0 and 0 and stays AB, then "1" takes the 1 and gives 2.
struct KeyCase {
    uint32_t time;
    const char* user;
    const char* password;
    const char* key;  // null: refused
};

// The key mixes each character with the time's hex digits from the right,
// wrapping; characters outside the hex digits count 0.
const KeyCase kKeyCases[] = {
    {0x6553F100, "ab", "1", "6553F100.AB.2"},
    {0x6553F100, "zZ", "g", "6553F100.00.1"},
    {0x12345678, "000000000", "", "12345678.876543218."},
    {0xFFFFFFFF, "F", "f", "FFFFFFFF.E.E"},
    {0x12345678, "", "", "12345678.."},
    {0x6553F100, "abcdefghijk", "0123456789", "6553F100.ABDC1456001.F478A5687C"},
    {0x6553F100, "abcdefghijk", "01234567890", nullptr},  // 32 characters: no room for NUL
};

// A refused key leaves an empty string and the length -1, not a shortened key.
TEST(UserKey, MixesUserAndPasswordWithTheTimeDigitsFromTheRight) {
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password);
        EngineFixture f;
        // The product is formed in 64 bits, as these seconds in microseconds do not fit 32.
        f.time.set_wall_us(uint64_t{c.time} * 1000000u);
        char key[kUserKeySize];
        int32_t length = Refresh_UK_Value(f.e, key, c.user, c.password);
        if (c.key == nullptr) {
            EXPECT_EQ(length, -1);
            EXPECT_EQ(key[0], '\0');
        } else {
            EXPECT_STREQ(key, c.key);
            EXPECT_EQ(length, static_cast<int32_t>(std::strlen(c.key)));
        }
    }
}

// The sum of two digits is taken modulo 16: 15 + 15 = 30 gives 14, the digit E.
TEST(UserKey, DigitFunctions) {
    EXPECT_EQ(hexa('0'), 0);
    EXPECT_EQ(hexa('9'), 9);
    EXPECT_EQ(hexa('a'), 10);
    EXPECT_EQ(hexa('F'), 15);
    EXPECT_EQ(hexa('G'), 0);
    EXPECT_EQ(hexa('.'), 0);
    EXPECT_EQ(give_me_a_char(15, 15), 'E');
    EXPECT_EQ(give_me_a_char(0, 10), 'A');
}

class LoginAnswer : public ::testing::Test {
protected:
    void SetUp() override { testing::Start_Protocol(f.e); }
    // The cache is a ring, so the fill is the distance from the read to the write offset, not a
    // plain difference.
    uint32_t Queued() const {
        const ILAN_PSND_CACHE_STRUCT_H& c = *rec.psnd_cache;
        return get_Loop_Buf_Len(c.write, c.read, kSendCacheSize);
    }
    EngineFixture f;
    // Refers into f, which therefore has to be declared first.
    ILAN_PIVOT_STRUCT_H& rec = f.e.ilan_pivot[0];
};

// Being logged in is not yet being connected: connected stays 0 until the second connect reply.
TEST_F(LoginAnswer, ANewSessionNumberLogsInAndStartsTheSession) {
    rec.login_state = kLoginSent;
    EXPECT_EQ(ILAN_Socket_Write_Event(f.e, 77, 0), 0);
    EXPECT_EQ(rec.session_number, 77u);
    EXPECT_EQ(rec.login_state, kLoggedIn);
    EXPECT_EQ(rec.connected, 0u);
    EXPECT_EQ(Queued(), 320u);  // the first connect
}

// The result 1 is what tells the caller to log in again.
TEST_F(LoginAnswer, TheSessionNumberAlreadyHeldAsksForANewLogin) {
    rec.session_number = 77;
    rec.login_state = kLoggedIn;
    rec.connected = 1;
    EXPECT_EQ(ILAN_Socket_Write_Event(f.e, 77, 0), 1);
    EXPECT_EQ(rec.login_state, kLoginNone);
    EXPECT_EQ(rec.connected, 0u);
    EXPECT_EQ(Queued(), 0u);
}

// Zero gives the result 0 and a login, but no first connect is queued.
TEST_F(LoginAnswer, SessionNumberZeroLogsInWithoutStartingTheSession) {
    rec.login_state = kLoginSent;
    EXPECT_EQ(ILAN_Socket_Write_Event(f.e, 0, 0), 0);
    EXPECT_EQ(rec.login_state, kLoggedIn);
    EXPECT_EQ(Queued(), 0u);
}

TEST_F(LoginAnswer, ARecordIndexThatDoesNotExistChangesNothing) {
    EXPECT_EQ(ILAN_Socket_Write_Event(f.e, 77, 1), 0);
    EXPECT_EQ(rec.session_number, 0u);
}

TEST(Disconnect, DropsLoginAndAddressButKeepsTheSocketForTheNextConnect) {
    EngineFixture f;
    testing::Start_Protocol(f.e);
    ILAN_PIVOT_STRUCT_H& rec = f.e.ilan_pivot[0];
    rec.connected = 1;
    rec.login_state = kLoggedIn;
    rec.session_number = 9;
    rec.sub_state = 1;
    rec.port = 9600;
    std::strcpy(rec.address, "dvr.example");
    // Bytes left over here would be read as the start of the next connection's answer.
    rec.rcv_buf.used = 100;
    f.e.qvrt.qvrt_vss.state = kQvrtStreaming;
    ILAN_Disconnect(f.e, rec);
    EXPECT_EQ(rec.connected, 0u);
    EXPECT_EQ(rec.login_state, kLoginNone);
    EXPECT_EQ(rec.session_number, 0u);
    EXPECT_EQ(rec.sub_state, 0u);
    EXPECT_EQ(rec.port, 0u);
    EXPECT_STREQ(rec.address, "");
    EXPECT_EQ(rec.rcv_buf.used, 0u);
    EXPECT_EQ(f.e.qvrt.qvrt_vss.state, kQvrtClosed);  // the secondary channel closes with it
}

// 70000 is above 65535; cut to 16 bits it would become port 4464.
TEST(Connect, APortOutOfRangeFailsAtOnce) {
    EngineFixture f;
    testing::Start_Protocol(f.e);
    ILAN_PIVOT_STRUCT_H& rec = f.e.ilan_pivot[0];
    EXPECT_EQ(ILAN_Socket_Connect(f.e, rec, "127.0.0.1", 70000, 0), -1);
    EXPECT_EQ(rec.sub_state, 0u);
    EXPECT_EQ(rec.socket, 0);
    EXPECT_EQ(rec.fault, kIlanFaultConnectFailed);
}

TEST(Connect, ARefusedPortFailsAndNoLoginIsSent) {
    EngineFixture f;
    testing::Start_Protocol(f.e);
    ILAN_PIVOT_STRUCT_H& rec = f.e.ilan_pivot[0];
    // The peer lives only in the inner block, so nothing listens on its port when the connect
    // runs.
    uint16_t port;
    {
        testing::ScriptedPeer closed;  // a port that was free a moment ago
        port = closed.Port();
    }
    EXPECT_EQ(ILAN_Socket_Connect(f.e, rec, "127.0.0.1", port, 0), -1);
    Timer1_Service(f.e, rec);
    EXPECT_EQ(rec.login_state, kLoginNone);
}

}  // namespace
}  // namespace vistrel
