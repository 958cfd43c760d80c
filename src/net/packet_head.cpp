/*
 * Converts heads between their wire bytes and structs field by field, so neither struct padding
 * nor the host's byte order reaches the wire. The readers check nothing: magic, lengths and sums
 * are the caller's to test. To build a service packet, call Open_Service_Packet, fill the sub-head
 * and body, and call Make_Service_Head last, since its sum covers both.
 */
#include "net/packet_head.h"

#include <cstring>

namespace vistrel {

ILAN_PACKET_HEAD_STRUCT_H Read_Packet_Head(std::span<const uint8_t, kPacketHeadSize> b) {
    ILAN_PACKET_HEAD_STRUCT_H h;
    h.total_length = get_u32le<kPacketTotalLengthAt>(b);
    h.magic = get_u32le<kPacketMagicAt>(b);
    h.kind = get_u32le<kPacketKindAt>(b);
    h.session_number = get_u32le<kPacketSessionAt>(b);
    const std::span<const uint8_t, kUserKeySize> key =
        field_bytes<kPacketUserKeyAt, kUserKeySize>(b);
    copy_text_field(h.user_key, kUserKeySize, key.data(), key.size());
    h.connection_index = get_u32le<kPacketConnectionIndexAt>(b);
    h.sub_index = get_u32le<kPacketSubIndexAt>(b);
    return h;
}

void Write_Packet_Head(const ILAN_PACKET_HEAD_STRUCT_H& h, std::span<uint8_t, kPacketHeadSize> b) {
    // Must come before the fields; it also clears the gaps that no field covers.
    std::memset(b.data(), 0, b.size());
    put_u32le<kPacketTotalLengthAt>(b, h.total_length);
    put_u32le<kPacketMagicAt>(b, h.magic);
    put_u32le<kPacketKindAt>(b, h.kind);
    put_u32le<kPacketSessionAt>(b, h.session_number);
    // Copies all 32 bytes, including those after the NUL, so the caller must have zeroed the rest
    // of the key.
    std::memcpy(field_bytes<kPacketUserKeyAt, kUserKeySize>(b).data(), h.user_key, kUserKeySize);
    put_u32le<kPacketConnectionIndexAt>(b, h.connection_index);
    put_u32le<kPacketSubIndexAt>(b, h.sub_index);
}

LAN_SERVICE_HEAD_STRUCT_H Read_Service_Head(std::span<const uint8_t, kServiceHeadSize> b) {
    LAN_SERVICE_HEAD_STRUCT_H h;
    h.total_length = get_u32le<kServiceTotalLengthAt>(b);
    h.tag = get_u32le<kServiceTagAt>(b);
    h.check_sum = get_u32le<kServiceCheckSumAt>(b);
    return h;
}

void Write_Service_Head(const LAN_SERVICE_HEAD_STRUCT_H& h,
                        std::span<uint8_t, kServiceHeadSize> b) {
    std::memset(b.data(), 0, b.size());
    put_u32le<kServiceTotalLengthAt>(b, h.total_length);
    put_u32le<kServiceTagAt>(b, h.tag);
    put_u32le<kServiceCheckSumAt>(b, h.check_sum);
}

// Leaves the 32 service head bytes in front untouched; Make_Service_Head writes them later.
std::span<uint8_t, kSubHeadSize> Open_Service_Packet(uint8_t* packet, uint32_t session) {
    const std::span<uint8_t, kSubHeadSize> sub =
        fixed_bytes<kSubHeadSize>(packet + kServiceHeadSize);
    std::memset(sub.data(), 0, sub.size());
    put_u32le<kSubHeadSessionAt>(sub, session);
    return sub;
}

}  // namespace vistrel
