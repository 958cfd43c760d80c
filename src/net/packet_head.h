// The 64-byte packet head in front of every packet on the main connection,
// in both directions, and the 32-byte service record head in front of every
// service body inside a payload. All words little-endian, at the offsets
// named below.
#pragma once

#include <cstdint>
#include <span>

#include "core/bytes.h"

namespace vistrel {

// --- Packet head ------------------------------------------------------------

constexpr uint32_t kPacketHeadSize = 64;
constexpr uint32_t kPacketMagic = make_tag("QNLP");
constexpr uint32_t kUserKeySize = 32;  // user-key field, NUL included

constexpr uint32_t kPacketTotalLengthAt = 0;  // 64 + payload length
constexpr uint32_t kPacketMagicAt = 4;
constexpr uint32_t kPacketKindAt = 8;
constexpr uint32_t kPacketSessionAt = 12;
constexpr uint32_t kPacketUserKeyAt = 16;  // 32 bytes, NUL-terminated, rest zero
constexpr uint32_t kPacketConnectionIndexAt = 52;
constexpr uint32_t kPacketSubIndexAt = 56;  // bytes 48..51 and 60..63 are sent as 0

struct ILAN_PACKET_HEAD_STRUCT_H {
    uint32_t total_length = 0;
    uint32_t magic = 0;
    uint32_t kind = 0;
    uint32_t session_number = 0;
    char user_key[kUserKeySize] = {};
    uint32_t connection_index = 0;
    uint32_t sub_index = 0;
};

ILAN_PACKET_HEAD_STRUCT_H Read_Packet_Head(std::span<const uint8_t, kPacketHeadSize> bytes);
// Writes all 64 bytes: the fields at their offsets, zero elsewhere.
void Write_Packet_Head(const ILAN_PACKET_HEAD_STRUCT_H& head,
                       std::span<uint8_t, kPacketHeadSize> bytes);

// --- Service record head ----------------------------------------------------

constexpr uint32_t kServiceHeadSize = 32;  // length, tag, check sum, 20 reserved

constexpr uint32_t kServiceTotalLengthAt = 0;  // the record's length, this head included
constexpr uint32_t kServiceTagAt = 4;          // four characters, first in the lowest byte
constexpr uint32_t kServiceCheckSumAt = 8;     // of the body; bytes 12..31 are reserved

struct LAN_SERVICE_HEAD_STRUCT_H {
    uint32_t total_length = 0;
    uint32_t tag = 0;
    uint32_t check_sum = 0;
};

LAN_SERVICE_HEAD_STRUCT_H Read_Service_Head(std::span<const uint8_t, kServiceHeadSize> bytes);
// Writes all 32 bytes, the reserved ones zero.
void Write_Service_Head(const LAN_SERVICE_HEAD_STRUCT_H& head,
                        std::span<uint8_t, kServiceHeadSize> bytes);

// --- Service sub-head -------------------------------------------------------

// Every service body opens with a 32-byte sub-head whose first word is the
// session number; the other words are the service's own.
constexpr uint32_t kSubHeadSize = 32;
constexpr uint32_t kSubHeadSessionAt = 0;
// Service head and sub-head: where a service packet's body begins.
constexpr uint32_t kServicePacketHeadSize = kServiceHeadSize + kSubHeadSize;

// The common opening of the services' packet writers: zeroes the sub-head
// of the service packet being built in `packet` and writes the session
// number into its first word. Returns the sub-head for the service's words.
std::span<uint8_t, kSubHeadSize> Open_Service_Packet(uint8_t* packet, uint32_t session);

// The sub-head of the services whose second word is their type (the session
// and video data services): packet offsets 32 and 36, the rest zero.
constexpr uint32_t kSubHeadTypeAt = 4;

struct LAN_TYPE_SUB_HEAD_STRUCT_H {
    uint32_t session = 0;
    uint32_t type = 0;
};

inline LAN_TYPE_SUB_HEAD_STRUCT_H Read_Type_Sub_Head(std::span<const uint8_t, kSubHeadSize> b) {
    return {get_u32le<kSubHeadSessionAt>(b), get_u32le<kSubHeadTypeAt>(b)};
}
// Into a sub-head opened by Open_Service_Packet (the reserved bytes zero).
inline void Write_Type_Sub_Head(const LAN_TYPE_SUB_HEAD_STRUCT_H& h,
                                std::span<uint8_t, kSubHeadSize> b) {
    put_u32le<kSubHeadSessionAt>(b, h.session);
    put_u32le<kSubHeadTypeAt>(b, h.type);
}

// The sub-head at the start of a received service body. The caller has
// checked that the body holds it.
inline std::span<const uint8_t, kSubHeadSize> Sub_Head_Of(const uint8_t* body) {
    return fixed_bytes<kSubHeadSize>(body);
}

}  // namespace vistrel
