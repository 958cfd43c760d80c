// The wire layouts of the session service: its sub-head and the fixed words
// of the client's two connect bodies (the second connect reply's offsets are
// beside the session record). Words little-endian.
#pragma once

#include <cstdint>
#include <span>

#include "core/bytes.h"
#include "net/packet_head.h"

namespace vistrel {

// --- Sub-head (packet offsets 32..63) ---------------------------------------

// The INET sub-head is the plain one of net/packet_head.h: the session
// number at 32, the INET type (0, 1 or 2) at 36, bytes 40..63 zero.
using INET_SUB_HEAD_STRUCT_H = LAN_TYPE_SUB_HEAD_STRUCT_H;

// --- The client's first connect body (256 bytes, the rest zero) -------------

constexpr uint32_t kInetFirstKindAt = 0;    // word 0: 1
constexpr uint32_t kInetFirstWord1At = 4;   // word 1: 1
constexpr uint32_t kInetFirstCodeAAt = 10;  // u16 0x0811
constexpr uint32_t kInetFirstCodeBAt = 12;  // u16 0x1234
constexpr uint32_t kInetFirstCodeCAt = 14;  // u16 0x0001

// The client's second connect body has the second reply's shape: channels at
// 0, logo word at 4, the word at 8, then the four texts.
constexpr uint32_t kInetSecondWord2At = 8;

}  // namespace vistrel
