// A recorder that does not answer the connect: the window's thread is not
// held while the connect is under way; the tick completes or gives it up.
#include <gtest/gtest.h>

#include "engine/inet_main.h"
#include "engine_fixture.h"
#include "net/inet_lan.h"
#include "net/silent_listener.h"
#include "net/transport_fixture.h"

namespace vistrel {
namespace {

using testing::EngineFixture;
using testing::Silent_Listener;

// A listener that never answers keeps the connect under way: ILAN_Socket_Connect returns 1 at
// once, and the outcome is left to Timer1_Service or ILAN_Disconnect. The clock belongs to the
// fixture and is moved by hand, so the 20 seconds pass without waiting.
TEST(ConnectPending, TheTickGivesUpAConnectWithoutAnswerAfter20Seconds) {
    Silent_Listener silent;
    EngineFixture f;
    testing::Start_Protocol(f.e);
    ILAN_PIVOT_STRUCT_H& rec = f.e.ilan_pivot[0];
    const int32_t r = ILAN_Socket_Connect(f.e, rec, "127.0.0.1", silent.port, 0);
    if (r == 0) GTEST_SKIP() << "this system answered the connect anyway";
    ASSERT_EQ(r, 1) << "under way, not waited for";
    EXPECT_EQ(rec.sub_state, 0u);
    EXPECT_EQ(rec.fault, kIlanFaultNone) << "the window shows \"Connecting ...\" meanwhile";
    // The ten ticks fall at 0 to 9 s and must leave the connect pending. The clock then stands at
    // 10 s, and the next step brings it to exactly 20.
    for (int t = 0; t < 10; ++t) {
        Timer1_Service(f.e, rec);
        f.time.advance_ms(1000);
    }
    EXPECT_EQ(rec.connect_pending, 1u);
    f.time.advance_ms(10000);
    Timer1_Service(f.e, rec);
    EXPECT_EQ(rec.connect_pending, 0u);
    EXPECT_EQ(rec.fault, kIlanFaultConnectFailed) << "a clear failure";
    EXPECT_EQ(rec.socket, 0);
}

TEST(ConnectPending, ADisconnectAbandonsAConnectUnderWay) {
    Silent_Listener silent;
    EngineFixture f;
    testing::Start_Protocol(f.e);
    ILAN_PIVOT_STRUCT_H& rec = f.e.ilan_pivot[0];
    // Without a pending connect there is nothing to abandon, so the test is skipped.
    if (ILAN_Socket_Connect(f.e, rec, "127.0.0.1", silent.port, 0) != 1) GTEST_SKIP();
    ILAN_Disconnect(f.e, rec);
    EXPECT_EQ(rec.connect_pending, 0u);
    EXPECT_EQ(rec.socket, 0) << "it can never log in behind the user's back";
}

}  // namespace
}  // namespace vistrel
