// The wire layouts of the command service: its sub-head, the 64-byte mode
// block (live, playback and backup share one shape) and the 72-byte setup
// head. Offsets are from the start of each record; words little-endian.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "core/bytes.h"
#include "net/packet_head.h"

namespace vistrel {

// --- Sub-head (packet offsets 32..63) ---------------------------------------

constexpr uint32_t kIcmdSessionAt = kSubHeadSessionAt;  // packet offset 32
constexpr uint32_t kIcmdAccessAt = 4;                   // 36: 1 Read, 2 Write, 4 Back
constexpr uint32_t kIcmdModeAt = 8;                     // 40: the mode code
constexpr uint32_t kIcmdUseModeAt = 12;                 // 44: the sender's use-mode index
constexpr uint32_t kIcmdSequenceAt = 16;                // 48: the sender's send_sequence

struct ICMD_SUB_HEAD_STRUCT_H {
    uint32_t session = 0;
    uint32_t access = 0;
    uint32_t mode = 0;
    uint32_t use_mode = 0;
    uint32_t sequence = 0;
};

inline ICMD_SUB_HEAD_STRUCT_H Read_ICMD_Sub_Head(std::span<const uint8_t, kSubHeadSize> b) {
    return {get_u32le<kIcmdSessionAt>(b), get_u32le<kIcmdAccessAt>(b), get_u32le<kIcmdModeAt>(b),
            get_u32le<kIcmdUseModeAt>(b), get_u32le<kIcmdSequenceAt>(b)};
}
// Into a sub-head opened by Open_Service_Packet (the reserved bytes zero).
inline void Write_ICMD_Sub_Head(const ICMD_SUB_HEAD_STRUCT_H& h,
                                std::span<uint8_t, kSubHeadSize> b) {
    put_u32le<kIcmdSessionAt>(b, h.session);
    put_u32le<kIcmdAccessAt>(b, h.access);
    put_u32le<kIcmdModeAt>(b, h.mode);
    put_u32le<kIcmdUseModeAt>(b, h.use_mode);
    put_u32le<kIcmdSequenceAt>(b, h.sequence);
}

// --- Mode block (the body of live, playback and backup) ---------------------

constexpr uint32_t kIcmdBlockSize = 64;
constexpr uint32_t kIcmdReserved0At = 0;  // playback and backup: two reserved words
constexpr uint32_t kIcmdReserved1At = 4;
constexpr uint32_t kIcmdSplitModeAt = 0;      // live
constexpr uint32_t kIcmdSplitFirstAt = 4;     // live
constexpr uint32_t kIcmdChannelAt = 8;        // all three
constexpr uint32_t kIcmdChannelMaskAt = 12;   // live
constexpr uint32_t kIcmdPlayStatusAt = 12;    // playback
constexpr uint32_t kIcmdBackupStatusAt = 12;  // backup
constexpr uint32_t kIcmdWidthAt = 16;         // live
constexpr uint32_t kIcmdDirectionAt = 16;     // playback
constexpr uint32_t kIcmdStartTimeAt = 16;     // backup
constexpr uint32_t kIcmdHeightAt = 20;        // live
constexpr uint32_t kIcmdPlayTimeAt = 20;      // playback
constexpr uint32_t kIcmdEndTimeAt = 20;       // backup
constexpr uint32_t kIcmdReservedAt = 24;      // ten reserved words, carried through
constexpr uint32_t kIcmdReservedWords = 10;
static_assert(kIcmdReservedAt + 4 * kIcmdReservedWords == kIcmdBlockSize);

// --- Setup head (the body of the setup mode, before the record) -------------

constexpr uint32_t kIcmdSetupHeadSize = 72;
constexpr uint32_t kIcmdSetupTypeAt = 0;      // setup type code 1, 2, 4, 8 or 16
constexpr uint32_t kIcmdSetupLengthAt = 4;    // 72 + record length
constexpr uint32_t kIcmdSetupCheckSumAt = 8;  // of the record; 0 when none follows

struct ICMD_SETUP_HEAD_STRUCT_H {
    uint32_t type = 0;
    uint32_t body_length = 0;
    uint32_t check_sum = 0;
};

inline ICMD_SETUP_HEAD_STRUCT_H Read_ICMD_Setup_Head(
    std::span<const uint8_t, kIcmdSetupHeadSize> b) {
    return {get_u32le<kIcmdSetupTypeAt>(b), get_u32le<kIcmdSetupLengthAt>(b),
            get_u32le<kIcmdSetupCheckSumAt>(b)};
}
// Writes all 72 bytes, the reserved ones zero.
inline void Write_ICMD_Setup_Head(const ICMD_SETUP_HEAD_STRUCT_H& h,
                                  std::span<uint8_t, kIcmdSetupHeadSize> b) {
    std::memset(b.data(), 0, b.size());
    put_u32le<kIcmdSetupTypeAt>(b, h.type);
    put_u32le<kIcmdSetupLengthAt>(b, h.body_length);
    put_u32le<kIcmdSetupCheckSumAt>(b, h.check_sum);
}

}  // namespace vistrel
