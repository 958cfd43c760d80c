// The wire layouts of the named-control service: its sub-head and the
// 256-byte head of a body (by name or by address) in front of the data.
// Words little-endian.
#pragma once

#include <cstdint>
#include <span>

#include "core/bytes.h"
#include "net/packet_head.h"

namespace vistrel {

// --- Sub-head (packet offsets 32..63) ---------------------------------------

constexpr uint32_t kIctlSessionAt = kSubHeadSessionAt;  // packet offset 32; 36 is reserved
constexpr uint32_t kIctlTypeAt = 8;                     // 40: 0 by name, 1 by address
constexpr uint32_t kIctlRunFlagAt = 12;                 // 44: 1 runs the callback after storing

struct ICTL_SUB_HEAD_STRUCT_H {
    uint32_t session = 0;
    uint32_t type = 0;
    uint32_t run_flag = 0;
};

inline ICTL_SUB_HEAD_STRUCT_H Read_ICTL_Sub_Head(std::span<const uint8_t, kSubHeadSize> b) {
    return {get_u32le<kIctlSessionAt>(b), get_u32le<kIctlTypeAt>(b), get_u32le<kIctlRunFlagAt>(b)};
}
// Into a sub-head opened by Open_Service_Packet (the reserved bytes zero).
inline void Write_ICTL_Sub_Head(const ICTL_SUB_HEAD_STRUCT_H& h,
                                std::span<uint8_t, kSubHeadSize> b) {
    put_u32le<kIctlSessionAt>(b, h.session);
    put_u32le<kIctlTypeAt>(b, h.type);
    put_u32le<kIctlRunFlagAt>(b, h.run_flag);
}

// --- Body head --------------------------------------------------------------

constexpr uint32_t kIctlNameHeadSize = 256;  // body length word and name field
constexpr uint32_t kIctlBodyLengthAt = 0;    // 256 + data length
constexpr uint32_t kIctlNameAt = 4;          // by name: NUL-terminated, the rest zero
constexpr uint32_t kIctlAddressAt = 4;       // by address: the address word
constexpr uint32_t kIctlDataAt = kIctlNameHeadSize;

}  // namespace vistrel
