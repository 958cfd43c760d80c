/*
 * Pins the byte layout of the packet and service heads against images laid out by hand. The packet
 * tests start from Wire_Head, read it into a struct and, in the first, write it back for a
 * whole-array comparison. The writing tests fill their target with 0xEE beforehand, so a byte that
 * was skipped can be told from one that was set to zero.
 */
#include "net/packet_head.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace vistrel {
namespace {

// A head as a recorder sends it, every field a distinct value at its offset.
std::array<uint8_t, kPacketHeadSize> Wire_Head() {
    std::array<uint8_t, kPacketHeadSize> b{};
    const auto word = [&b](size_t at, uint32_t v) { put_u32le(b.data() + at, v); };
    word(0, 64 + 100);  // total length
    std::memcpy(b.data() + 4, "QNLP", 4);
    word(8, 5);      // kind
    word(12, 4242);  // session number
    // Copied without its NUL; the zero-filled array supplies the end of the string.
    std::memcpy(b.data() + 16, "key-text", 8);
    word(52, 0x0A0B0C0D);  // connection index
    word(56, 0x01020304);  // sub-connection index
    return b;
}

TEST(PacketHead, FieldsAreReadFromTheirOffsetsAndWrittenBackByteForByte) {
    const std::array<uint8_t, kPacketHeadSize> wire = Wire_Head();
    const ILAN_PACKET_HEAD_STRUCT_H h = Read_Packet_Head(wire);
    EXPECT_EQ(h.total_length, 164u);
    EXPECT_EQ(h.magic, kPacketMagic);
    EXPECT_EQ(h.kind, 5u);
    EXPECT_EQ(h.session_number, 4242u);
    EXPECT_STREQ(h.user_key, "key-text");
    EXPECT_EQ(h.connection_index, 0x0A0B0C0Du);
    EXPECT_EQ(h.sub_index, 0x01020304u);
    std::array<uint8_t, kPacketHeadSize> back;
    back.fill(0xEE);  // the reserved words must come out zero
    Write_Packet_Head(h, back);
    EXPECT_EQ(back, wire);
}

TEST(PacketHead, AFullLengthUserKeyIsReadWithoutPassingItsField) {
    std::array<uint8_t, kPacketHeadSize> wire = Wire_Head();
    std::memset(wire.data() + kPacketUserKeyAt, 'k', kUserKeySize);  // no NUL in the field
    const ILAN_PACKET_HEAD_STRUCT_H h = Read_Packet_Head(wire);
    // The last character gives way to the terminator, so a full field loses one byte instead of
    // running on into what follows.
    EXPECT_EQ(std::strlen(h.user_key), kUserKeySize - 1);
    EXPECT_EQ(h.connection_index, 0x0A0B0C0Du);
}

TEST(ServiceHead, LengthTagAndCheckSumSitAtTheirOffsetsAndTheReservedBytesAreZero) {
    std::array<uint8_t, kServiceHeadSize> b;
    b.fill(0xEE);
    Write_Service_Head({32 + 9, make_tag("ICMD"), 0xCAFE}, b);
    std::array<uint8_t, kServiceHeadSize> want{};
    want[0] = 41;
    std::memcpy(want.data() + 4, "ICMD", 4);
    // The sum goes out low byte first: 0xCAFE becomes FE, CA. The length 41 fits in one byte.
    want[8] = 0xFE;
    want[9] = 0xCA;
    EXPECT_EQ(b, want);
    const LAN_SERVICE_HEAD_STRUCT_H h = Read_Service_Head(b);
    EXPECT_EQ(h.total_length, 41u);
    EXPECT_EQ(h.tag, make_tag("ICMD"));
    EXPECT_EQ(h.check_sum, 0xCAFEu);
}

TEST(ServiceSubHead, OpeningZeroesTheSubHeadAndPutsTheSessionFirst) {
    std::array<uint8_t, kServicePacketHeadSize + 4> packet;
    packet.fill(0xEE);
    const std::span<uint8_t, kSubHeadSize> sub = Open_Service_Packet(packet.data(), 0x01020304);
    EXPECT_EQ(sub.data(), packet.data() + kServiceHeadSize);
    for (size_t i = 0; i < packet.size(); ++i) {
        const bool in_sub = i >= kServiceHeadSize && i < kServicePacketHeadSize;
        uint8_t want = 0xEE;  // the service head and the body are left alone
        // The session 0x01020304 is also stored low byte first, so the first four bytes count down
        // 4, 3, 2, 1 and the rest of the sub-head is 0.
        if (in_sub) want = i < kServiceHeadSize + 4 ? uint8_t(4 - (i - kServiceHeadSize)) : 0;
        EXPECT_EQ(packet[i], want) << "byte " << i;
    }
}

}  // namespace
}  // namespace vistrel
