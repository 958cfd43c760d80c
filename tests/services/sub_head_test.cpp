// The services' sub-heads: each word at its offset from the start of the
// packet, as the recorder reads it, and read back from there.
#include <gtest/gtest.h>

#include <array>

#include "net/packet_head.h"
#include "services/icmd_layout.h"
#include "services/ictl_layout.h"

namespace vistrel {
namespace {

using Packet = std::array<uint8_t, kServicePacketHeadSize>;

uint32_t Word_At(const Packet& p, size_t packet_offset) {
    return get_u32le(p.data() + packet_offset);
}

TEST(SubHead, EachServicesWordsSitAtTheirPacketOffsets) {
    Packet p{};
    Write_ICMD_Sub_Head({11, 2, 0x1000, 3, 99}, Open_Service_Packet(p.data(), 11));
    EXPECT_EQ(Word_At(p, 32), 11u);
    EXPECT_EQ(Word_At(p, 36), 2u);
    EXPECT_EQ(Word_At(p, 40), 0x1000u);
    EXPECT_EQ(Word_At(p, 44), 3u);
    EXPECT_EQ(Word_At(p, 48), 99u);
    const ICMD_SUB_HEAD_STRUCT_H icmd = Read_ICMD_Sub_Head(Sub_Head_Of(p.data() + 32));
    EXPECT_EQ(icmd.sequence, 99u);
    EXPECT_EQ(icmd.use_mode, 3u);

    p = Packet{};
    Write_ICTL_Sub_Head({12, 1, 1}, Open_Service_Packet(p.data(), 12));
    EXPECT_EQ(Word_At(p, 32), 12u);
    EXPECT_EQ(Word_At(p, 36), 0u);  // reserved
    EXPECT_EQ(Word_At(p, 40), 1u);  // type
    EXPECT_EQ(Word_At(p, 44), 1u);  // run flag
    const ICTL_SUB_HEAD_STRUCT_H ictl = Read_ICTL_Sub_Head(Sub_Head_Of(p.data() + 32));
    EXPECT_EQ(ictl.type, 1u);
    EXPECT_EQ(ictl.run_flag, 1u);

    // The session and video data services: session and type, the rest zero.
    p = Packet{};
    Write_Type_Sub_Head({13, 1}, Open_Service_Packet(p.data(), 13));
    EXPECT_EQ(Word_At(p, 32), 13u);
    EXPECT_EQ(Word_At(p, 36), 1u);
    for (size_t at = 40; at < 64; at += 4) EXPECT_EQ(Word_At(p, at), 0u);
    EXPECT_EQ(Read_Type_Sub_Head(Sub_Head_Of(p.data() + 32)).type, 1u);
}

}  // namespace
}  // namespace vistrel
