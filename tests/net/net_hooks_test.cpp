// The transport alone tells the layers above it only through its hooks: a
// login answer reaches whoever set the logged-in hook, and with no hook set
// the transport still logs in and queues nothing.
#include <gtest/gtest.h>

#include <vector>

#include "net/net_fixture.h"

namespace vistrel {
namespace {

using testing::NetFixture;

struct Seen {
    std::vector<uint32_t> sessions;
};

void Record_Login(void* context, uint32_t session) {
    static_cast<Seen*>(context)->sessions.push_back(session);
}

TEST(NetHooks, ALoginAnswerReachesTheLoggedInHookWithItsSession) {
    NetFixture f;
    ILAN_Init(f.e);
    Seen seen;
    f.e.net_hooks.context = &seen;
    f.e.net_hooks.logged_in = Record_Login;
    f.e.ilan_pivot[0].login_state = kLoginSent;
    EXPECT_EQ(ILAN_Socket_Write_Event(f.e, 77, 0), 0);
    EXPECT_EQ(seen.sessions, std::vector<uint32_t>{77});
    // Session number 0 logs in without starting a session.
    f.e.ilan_pivot[0].session_number = 0;
    EXPECT_EQ(ILAN_Socket_Write_Event(f.e, 0, 0), 0);
    EXPECT_EQ(seen.sessions.size(), 1u);
}

TEST(NetHooks, WithoutHooksALoginAnswerLogsInAndQueuesNothing) {
    NetFixture f;
    ILAN_Init(f.e);
    ILAN_PIVOT_STRUCT_H& rec = f.e.ilan_pivot[0];
    rec.login_state = kLoginSent;
    EXPECT_EQ(ILAN_Socket_Write_Event(f.e, 77, 0), 0);
    EXPECT_EQ(rec.login_state, kLoggedIn);
    const ILAN_PSND_CACHE_STRUCT_H& c = *rec.psnd_cache;
    EXPECT_EQ(get_Loop_Buf_Len(c.write, c.read, kSendCacheSize), 0u);
    // The poll step has nobody to ask either.
    rec.connected = 1;
    Timer2_Service(f.e, rec);
    EXPECT_EQ(get_Loop_Buf_Len(c.write, c.read, kSendCacheSize), 0u);
}

}  // namespace
}  // namespace vistrel
