/*
 * Runs the VIDO service in both directions on an engine that a fixture sets up. Outgoing info
 * reports are checked as raw bytes in the send cache of connection 0. Incoming records go through
 * Check_Cache_Rcv_Buf into the cache and from there, by Check_Cache_Rcv, into the video buffer.
 * Both directions share one layout, a 32-byte service head, a 32-byte sub-head and the body, so a
 * report with its 256-byte body takes 320 bytes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/A_Function.h"
#include "play_fixture.h"

namespace vistrel {
namespace {

using testing::Body;
using testing::kTestSession;
using testing::PlayFixture;
using testing::Unit_Fields;

// The bytes queued on the connection's send cache.
std::vector<uint8_t> Queued(Engine& e) {
    // The cache is read through a const reference and the cursors stay where they are, so reports
    // add up: after two of them the result is 640 bytes.
    const ILAN_PSND_CACHE_STRUCT_H& c = e.ilan.ilan_psnd_cache[0];
    uint32_t n = get_Loop_Buf_Len(c.write, c.read, kSendCacheSize);
    std::vector<uint8_t> out(n);
    if (n != 0) copy_Loop_Buf(c.area.get(), out.data(), n, c.write, c.read, kSendCacheSize);
    return out;
}

// A VIDO service record as the recorder sends it: service head, sub-head
// (session, type, zeros) and the type body.
std::vector<uint8_t> Record(uint32_t session, uint32_t type, const std::vector<uint8_t>& body) {
    // The vector starts zeroed, which leaves sub-head bytes 40 to 63 at zero. The head is made
    // last, once the payload is in place, and the length passed to it leaves out the head itself.
    std::vector<uint8_t> r(kServiceHeadSize + kVidoSubHeadSize + body.size());
    put_u32le(&r[32], session);
    put_u32le(&r[36], type);
    std::copy(body.begin(), body.end(), r.begin() + 64);
    Make_Service_Head(r.data(), make_tag("VIDO"), uint32_t(r.size() - kServiceHeadSize));
    return r;
}

TEST(VidoServiceTest, InfoReportIsA320BytePacketWithTheLiveReport) {
    PlayFixture f;
    // Slots 0 to 15 form arrays in the report: last_seq[3] lands at 3 * 4 = 0x0c and decode_ms[15]
    // at 0x40 + 60 = 0x7c. The _16 fields lie past the arrays, at 0x90 and 0x94.
    f.Info().last_seq[3] = 41;
    f.Info().decode_ms[15] = 12;
    f.Info().ack_tag = 0xABCD;
    f.Info().last_seq_16 = 7;
    f.Info().decode_ms_16 = 9;
    VIDO_Command(f.e, kTestSession, kVidoTypeInfo, nullptr, 0, 1, 0);
    const std::vector<uint8_t> q = Queued(f.e);
    ASSERT_EQ(q.size(), 320u);
    EXPECT_EQ(get_u32le(&q[0]), 320u);
    EXPECT_EQ(get_u32le(&q[4]), make_tag("VIDO"));
    // The sum leaves out the head that carries it: 320 - 32 = 288 bytes.
    EXPECT_EQ(get_u32le(&q[8]), Record_Check_Sum(&q[32], 288));
    EXPECT_EQ(get_u32le(&q[32]), kTestSession);
    EXPECT_EQ(get_u32le(&q[36]), kVidoTypeInfo);
    for (int i = 40; i < 64; ++i) EXPECT_EQ(q[i], 0) << i;
    const uint8_t* info = &q[64];
    EXPECT_EQ(get_u32le(info + 0x0c), 41u);
    EXPECT_EQ(get_u32le(info + 0x40 + 15 * 4), 12u);
    EXPECT_EQ(get_u32le(info + 0x80), kPlayBufferSize * 95 / 100 - 0x80000);
    EXPECT_EQ(get_u32le(info + 0x88), 0xABCDu);
    EXPECT_EQ(get_u32le(info + 0x90), 7u);
    EXPECT_EQ(get_u32le(info + 0x94), 9u);
    EXPECT_EQ(get_u32le(info + 0x98), kPlayBufferSize);
    for (int i = 0x9c; i < 256; ++i) EXPECT_EQ(info[i], 0) << i;
}

TEST(VidoServiceTest, CreditFollowsTheFreeRoomOfTheVideoBuffer) {
    PlayFixture f;
    PLAY_LOOP_BUF_STRUCT_H& v = f.Player().video;
    // With 524288 bytes free, 95 percent is 498073, less than the 524288 held back, so the credit
    // has to stop at 0 instead of wrapping to a huge unsigned number.
    v.write = kPlayBufferSize - 0x80000;  // free room below the 512 KiB reserve
    VIDO_Update_Credit(f.e);
    EXPECT_EQ(f.Info().credit, 0u);
    v.write = 0x100000;
    VIDO_Update_Credit(f.e);
    EXPECT_EQ(f.Info().credit, (kPlayBufferSize - 0x100000) * 95 / 100 - 0x80000);
}

TEST(VidoServiceTest, FirstReportShowsTheStartCreditWithoutAPlayer) {
    testing::EngineFixture f;
    ILAN_Init(f.e);
    INET_Init(f.e);
    ICMD_Init(f.e);
    VIDO_Init(f.e);
    f.e.ilan_pivot[0].session_number = kTestSession;
    // Nothing in this test calls VIDO_Update_Credit, so the credit word at body offset 0x80 still
    // shows its start value.
    VIDO_Command(f.e, kTestSession, kVidoTypeInfo, nullptr, 0, 0, 0);
    const std::vector<uint8_t> q = Queued(f.e);
    ASSERT_EQ(q.size(), 320u);
    EXPECT_EQ(get_u32le(&q[64 + 0x80]), 0x40000u);
}

TEST(VidoServiceTest, ReceivedDataBodiesReachTheCacheThroughTheRegistry) {
    struct Case {
        const char* what;
        uint32_t session;
        uint32_t type;
        void (*change)(std::vector<uint8_t>&);
        uint32_t cached;
    };
    const Case cases[] = {
        {"data body", kTestSession, kVidoTypeData, [](std::vector<uint8_t>&) {}, 1},
        {"unknown session", kTestSession + 1, kVidoTypeData, [](std::vector<uint8_t>&) {}, 0},
        {"info body from the recorder", kTestSession, kVidoTypeInfo, [](std::vector<uint8_t>&) {},
         0},
        {"type without a row", kTestSession, 2, [](std::vector<uint8_t>&) {}, 0},
        {"longer than what arrived", kTestSession, kVidoTypeData,
         [](std::vector<uint8_t>& b) { put_u32le(b.data(), uint32_t(b.size()) + 1); }, 0},
        {"zero length", kTestSession, kVidoTypeData,
         [](std::vector<uint8_t>& b) { put_u32le(b.data(), 0); }, 0},
        {"head cut short", kTestSession, kVidoTypeData,
         [](std::vector<uint8_t>& b) { b.resize(100); }, 0},
    };
    for (const Case& c : cases) {
        PlayFixture f;
        Unit_Fields s;
        s.channel = 5;
        s.sec = 1234;
        s.frame_in_sec = 17;
        s.cache_seq = 1;
        std::vector<uint8_t> body = Body(s);
        // The body is changed before Record wraps it, so the service head fits the changed body
        // and a refusal comes from the checks on what is inside the record.
        c.change(body);
        std::vector<uint8_t> record = Record(c.session, c.type, body);
        // The receiving connection is the same in each case; for the unknown session only the
        // number inside the record differs.
        Check_Cache_Rcv_Buf(f.e, kTestSession, record.data(), uint32_t(record.size()));
        EXPECT_EQ(f.Cache().pending, c.cached) << c.what;
        if (c.cached != 0) {
            // The newest second and frame are already set on receipt, before Check_Cache_Rcv moves
            // the unit on to the video buffer.
            EXPECT_EQ(f.Player().chan[5].newest_sec, 1234u);
            EXPECT_EQ(f.Player().chan[5].newest_frame, 17u);
            Check_Cache_Rcv(f.e, f.e.ilan_pivot[0]);
            EXPECT_EQ(f.Video_Stored(), body.size()) << c.what;
        }
    }
}

TEST(VidoServiceTest, ThePollStepQueuesTheReportOnlyWhenItMay) {
    PlayFixture f;
    ILAN_PIVOT_STRUCT_H& c = f.e.ilan_pivot[0];
    c.login_state = kLoggedIn;
    VIDO_Poll_Report(f.e, c);
    EXPECT_EQ(Queued(f.e).size(), 0u) << "not before the session is connected";
    c.connected = 1;
    f.Command().use_mode = kUseModePlayer;
    VIDO_Poll_Report(f.e, c);
    EXPECT_EQ(Queued(f.e).size(), 0u) << "not in player mode";
    f.Command().use_mode = kUseModeLive;
    VIDO_Poll_Report(f.e, c);
    VIDO_Poll_Report(f.e, c);
    EXPECT_EQ(Queued(f.e).size(), 640u) << "on every poll";

    PlayFixture g;
    ILAN_PIVOT_STRUCT_H& d = g.e.ilan_pivot[0];
    d.login_state = kLoggedIn;
    d.connected = 1;
    g.Set_Mach_Word(kMachSecondaryChannelAt, 1);
    g.time.set_cpu_clock(10000);
    VIDO_Poll_Report(g.e, d);
    // 499 units after the report at 10000 is too soon, while exactly 500, at 10500, is enough.
    g.time.set_cpu_clock(10499);
    VIDO_Poll_Report(g.e, d);
    EXPECT_EQ(Queued(g.e).size(), 320u) << "secondary-channel recorders: 500 clock units apart";
    g.time.set_cpu_clock(10500);
    VIDO_Poll_Report(g.e, d);
    EXPECT_EQ(Queued(g.e).size(), 640u);
}

}  // namespace
}  // namespace vistrel
