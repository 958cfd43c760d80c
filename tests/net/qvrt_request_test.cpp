// The secondary channel's stream request, byte for byte, and its builders'
// capacity refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "net/net_state.h"
#include "net_fixture.h"

namespace vistrel {
namespace {

// The request is built from the inside out in one buffer. The inner 256-byte packet goes to offset
// 64, leaving room for the outer head, which is then put in front of it for a total of 320. The
// 0xEE fill shows that both builders clear their unused bytes.
TEST(QvrtRequest, IsExactly320BytesWithBothHeads) {
    testing::NetFixture f;
    ILAN_PIVOT_STRUCT_H& rec = f.e.ilan_pivot[0];
    std::strcpy(rec.user_id, "ad");
    std::strcpy(rec.password, "7");
    std::vector<uint8_t> buf(400, 0xEE);
    // 336 is the room left behind the outer head: 400 - 64.
    ASSERT_EQ(make_QVRT_packet_head(buf.data() + 64, 336, kQvrtCodeGVDO), 256);
    ASSERT_EQ(make_QNLP_packet_head(f.e, rec, buf.data(), 400, buf.data() + 64, 256), 320);
    const uint8_t* p = buf.data();
    EXPECT_EQ(get_u32le(p), 320u);
    EXPECT_EQ(std::memcmp(p + 4, "QNLP", 4), 0);
    EXPECT_EQ(get_u32le(p + 8), 5u);
    EXPECT_EQ(get_u32le(p + 12), 0u);
    EXPECT_EQ(get_u32le(p + 56), 1u) << "sub-connection 1";
    char key[kUserKeySize];
    // The key is made again from the same id and password, and must match the text in the head.
    ASSERT_GT(Refresh_UK_Value(f.e, key, "ad", "7"), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(p + 16), key);
    const uint8_t* q = p + 64;
    EXPECT_EQ(get_u32le(q), 256u);
    EXPECT_EQ(std::memcmp(q + 4, "QVRT", 4), 0);
    EXPECT_EQ(get_u32le(q + 8), 304u) << "byte sum of \"GVDO\"";
    EXPECT_EQ(std::memcmp(q + 32, "GVDO", 4), 0);
    for (int i = 36; i < 256; ++i) ASSERT_EQ(q[i], 0) << i;
    for (int i = 12; i < 32; ++i) ASSERT_EQ(q[i], 0) << i;
    EXPECT_EQ(buf[320], 0xEE) << "nothing written past the request";
}

TEST(QvrtRequest, BuildersRefuseTooLittleRoom) {
    testing::NetFixture f;
    std::vector<uint8_t> buf(400);
    EXPECT_EQ(make_QVRT_packet_head(buf.data(), 255, kQvrtCodeGVDO), -1);
    // One byte short of the 64-byte head plus 256 bytes of payload. The next call has exactly
    // enough and succeeds, even with a null payload pointer.
    EXPECT_EQ(make_QNLP_packet_head(f.e, f.e.ilan_pivot[0], buf.data(), 256 + 63, nullptr, 256),
              -1);
    EXPECT_EQ(make_QNLP_packet_head(f.e, f.e.ilan_pivot[0], buf.data(), 256 + 64, nullptr, 256),
              320);
}

TEST(QvrtChannel, ClosingResetsTheStateAndNothingIsSentWithoutASocket) {
    testing::NetFixture f;
    QVRT_Init(f.e);
    // Set by hand without a socket, so the close has a state to reset.
    f.e.qvrt.qvrt_vss.state = kQvrtStreaming;
    qvrt_socket_close(f.e, f.e.ilan_pivot[0]);
    EXPECT_EQ(f.e.qvrt.qvrt_vss.state, kQvrtClosed);
    EXPECT_EQ(f.e.ilan_pivot[0].qvrt_socket, 0);
    QVRT_Command(f.e, kQvrtCodeGVDO);  // no socket: nothing goes to descriptor 0
    EXPECT_EQ(chk_qvrt_recv(f.e), 0);
}

}  // namespace
}  // namespace vistrel
