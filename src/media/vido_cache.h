// The connection's receive cache for video data bodies: bodies arrive out of
// order, sit in a 2 MiB ring of bodies with a 512-slot index, and are handed
// to the player's stream buffers strictly in their order numbers. A missing
// body holds every later one back until 512 more bodies have arrived, or for
// at most kCacheGapWaitMs; then the cache jumps forward and the missing ones
// are never delivered.
#pragma once

#include <cstdint>
#include <memory>

#include "core/loop_buffer.h"

namespace vistrel {

struct Media_State;
struct ILAN_PIVOT_STRUCT_H;

constexpr uint32_t kCacheSlots = 512;
// After a clear, bodies that must come before delivery resumes in a numbering
// that went on.
constexpr uint32_t kCacheResumeAfter = 3;
// How far ahead of its 1 a restarted numbering's bodies may come.
constexpr uint32_t kCacheRestartAhead = 16;
constexpr uint32_t kCacheStoreSize = 2097152;  // bytes of the body ring
// How long delivery waits for a missing body. A recorder paces by what the
// client has taken, so waiting for 512 more bodies behind a hole that never
// fills would stop the stream for good.
constexpr uint64_t kCacheGapWaitMs = 250;

// A loop buffer of bodies, addressed by position (size 0 until allocated).
struct ILAN_CACHE_STRUCT_H : Loop_Buffer {};

struct ILAN_CACHE_SLOT_STRUCT_H {
    uint32_t seq = 0;
    uint32_t pos = 0;  // where the body starts in the store
    uint32_t len = 0;  // 0 = empty slot
    uint32_t kind = 0;
};
static_assert(sizeof(ILAN_CACHE_SLOT_STRUCT_H) == 16);

struct ILAN_RCV_CACHE_STRUCT_H {
    uint32_t add_count = 0;            // bodies added; the slot used is add_count mod 512
    uint32_t adds_since_delivery = 0;  // bodies added since the last delivery
    uint32_t last_delivered = 0;       // order number of the last body delivered
    uint32_t pending = 0;              // bodies in the cache not yet delivered
    uint32_t local_next = 0;           // offset used when the client numbers bodies itself
    uint32_t resume = 0;  // 1 after a clear until delivery has found where the numbering is
    uint64_t blocked_since_us = 0;  // when delivery found its next body missing (0: it is not)
    ILAN_CACHE_SLOT_STRUCT_H cache_slots[kCacheSlots];  // the slot index
    ILAN_CACHE_STRUCT_H store;
};

// Allocates the 2 MiB store the first time and empties it; later calls only
// empty it. Called at start-up and on every connection start.
void ILAN_Packet_Rcv_Tmp_Init(ILAN_PIVOT_STRUCT_H& connection);
// Clears the counters and the slot index together (the store keeps its bytes).
void Clear_Cache_Rcv(ILAN_PIVOT_STRUCT_H& connection);

// Adds one received body with its order number and kind (2 = audio).
void Add_Cache_Rcv(Media_State& e, ILAN_PIVOT_STRUCT_H& connection, const uint8_t* body,
                   uint32_t len, uint32_t seq, uint32_t kind);
// Delivers, in order, every body whose turn has come. Once per service tick.
void Check_Cache_Rcv(Media_State& e, ILAN_PIVOT_STRUCT_H& connection);
// Hands one body, which lies at the store's read position, to the player.
void Sub_Cache_Rcv(Media_State& e, ILAN_PIVOT_STRUCT_H& connection, ILAN_CACHE_STRUCT_H& store,
                   uint32_t len, uint32_t kind);

}  // namespace vistrel
