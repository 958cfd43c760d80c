// A recorder that takes the connection and never answers the login head.
#include "net/login_answer_watch.h"

#include "net/transport_fixture.h"

namespace vistrel::testing {
namespace {

using LoginAnswerWatch = TransportTest;

TEST_F(LoginAnswerWatch, AnUnansweredLoginEndsTheConnectionWithNoAnswer) {
    Timer1_Service(f.e, rec);  // the login head leaves
    ASSERT_TRUE(peer.Read_Packet().has_value());
    ASSERT_EQ(rec.login_state, kLoginSent);
    f.time.advance_ms(14999);
    EXPECT_FALSE(ILAN_Login_Answer_Watch(f.e, rec));
    EXPECT_EQ(rec.sub_state, 1u);
    f.time.advance_ms(1);
    EXPECT_TRUE(ILAN_Login_Answer_Watch(f.e, rec));
    EXPECT_EQ(rec.sub_state, 0u);
    EXPECT_EQ(rec.socket, 0);
    EXPECT_EQ(rec.login_state, kLoginNone);
    EXPECT_EQ(rec.fault, kIlanFaultLoginTimeout);
    EXPECT_STRNE(ILAN_Fault_Text(rec.fault), "unknown fault");
}

TEST_F(LoginAnswerWatch, AnAnsweredLoginOrAnIdleSocketIsLeftAlone) {
    f.time.advance_ms(60000);  // connected, nothing sent yet
    EXPECT_FALSE(ILAN_Login_Answer_Watch(f.e, rec));
    Login();
    f.time.advance_ms(60000);
    EXPECT_FALSE(ILAN_Login_Answer_Watch(f.e, rec));
    EXPECT_EQ(rec.sub_state, 1u);
    EXPECT_EQ(rec.fault, kIlanFaultNone);
}

}  // namespace
}  // namespace vistrel::testing
