#include "media/vido_cache.h"

#include "core/loop_buffer.h"
#include "media/frame_head.h"
#include "media/media_state.h"
#include "media/play_links.h"
#include "media/play_service.h"
#include "media/vido_command_service.h"
#include "net/inet_lan.h"

namespace vistrel {

namespace {

// True when the ring ranges [a, a + a_len) and [b, b + b_len) share a byte.
bool Ring_Overlap(uint32_t a, uint32_t a_len, uint32_t b, uint32_t b_len, uint32_t size) {
    uint32_t b_from_a = b >= a ? b - a : b + size - a;
    uint32_t a_from_b = a >= b ? a - b : a + size - b;
    return b_from_a < a_len || a_from_b < b_len;
}

void Empty_Slot(ILAN_RCV_CACHE_STRUCT_H& cache, ILAN_CACHE_SLOT_STRUCT_H& slot) {
    if (slot.len != 0 && cache.pending > 0) --cache.pending;
    slot = ILAN_CACHE_SLOT_STRUCT_H{};
}

// The store is a ring of bodies: a new body may overwrite undelivered ones.
// Their slots are emptied, so that overwritten bytes are never delivered as
// a body; the gap they leave is handled like a body that never arrived.
void Forget_Overwritten(ILAN_RCV_CACHE_STRUCT_H& cache, const ILAN_CACHE_SLOT_STRUCT_H& fresh) {
    for (ILAN_CACHE_SLOT_STRUCT_H& slot : cache.cache_slots) {
        if (&slot == &fresh || slot.len == 0) continue;
        if (Ring_Overlap(slot.pos, slot.len, fresh.pos, fresh.len, cache.store.size)) {
            Empty_Slot(cache, slot);
        }
    }
}

void Forget_Above(ILAN_RCV_CACHE_STRUCT_H& cache, uint32_t seq) {
    for (ILAN_CACHE_SLOT_STRUCT_H& slot : cache.cache_slots) {
        if (slot.len != 0 && slot.seq > seq) Empty_Slot(cache, slot);
    }
}

// After a clear for a new command, a recorder whose numbering went on sends
// no body numbered 1: once a few bodies have come, delivery resumes at the
// lowest of them instead of waiting 512 bodies for numbers sent before. A few,
// not the first, so that bodies that come out of order are still put back in
// order.
void Resume_After_Clear(ILAN_RCV_CACHE_STRUCT_H& cache) {
    if (cache.resume == 0 || cache.pending < kCacheResumeAfter) return;
    uint32_t lowest = 0;
    for (const ILAN_CACHE_SLOT_STRUCT_H& slot : cache.cache_slots) {
        if (slot.len == 0) continue;
        if (slot.seq == cache.last_delivered + 1) return;  // delivery goes on by itself
        if (lowest == 0 || slot.seq < lowest) lowest = slot.seq;
    }
    if (lowest != 0) cache.last_delivered = lowest - 1;
    cache.resume = 0;
}

// Delivers every slot holding the next order number, in index order; returns
// how many were delivered.
uint32_t Deliver_Pass(Media_State& e, ILAN_PIVOT_STRUCT_H& connection) {
    ILAN_RCV_CACHE_STRUCT_H& cache = *connection.rcv_cache;
    uint32_t delivered = 0;
    for (ILAN_CACHE_SLOT_STRUCT_H& slot : cache.cache_slots) {
        if (slot.len == 0 || slot.seq != cache.last_delivered + 1) continue;
        cache.adds_since_delivery = 0;
        cache.resume = 0;
        cache.last_delivered = slot.seq;
        cache.local_next = 1;
        cache.store.read = slot.pos;
        Sub_Cache_Rcv(e, connection, cache.store, slot.len, slot.kind);
        Empty_Slot(cache, slot);
        ++delivered;
    }
    return delivered;
}

}  // namespace

void ILAN_Packet_Rcv_Tmp_Init(ILAN_PIVOT_STRUCT_H& connection) {
    ILAN_CACHE_STRUCT_H& store = connection.rcv_cache->store;
    store.Allocate(kCacheStoreSize);
}

void Clear_Cache_Rcv(ILAN_PIVOT_STRUCT_H& connection) {
    ILAN_RCV_CACHE_STRUCT_H& cache = *connection.rcv_cache;
    cache.add_count = 0;
    cache.adds_since_delivery = 0;
    cache.last_delivered = 0;
    cache.pending = 0;
    cache.local_next = 0;
    cache.resume = 1;
    for (ILAN_CACHE_SLOT_STRUCT_H& slot : cache.cache_slots) slot = ILAN_CACHE_SLOT_STRUCT_H{};
}

void Add_Cache_Rcv(Media_State& e, ILAN_PIVOT_STRUCT_H& connection, const uint8_t* body,
                   uint32_t len, uint32_t seq, uint32_t kind) {
    ILAN_RCV_CACHE_STRUCT_H& cache = *connection.rcv_cache;
    ILAN_CACHE_STRUCT_H& store = cache.store;
    if (body == nullptr || len == 0 || !store.area) return;
    ++cache.add_count;
    ++cache.adds_since_delivery;
    ILAN_CACHE_SLOT_STRUCT_H& slot = cache.cache_slots[cache.add_count % kCacheSlots];
    if (cache.pending == 0) cache.local_next = 1;
    if (!Play_Bodies_Numbered(e)) {
        // The recorder does not number its bodies: they go out in arrival order.
        seq = cache.last_delivered + cache.local_next;
        ++cache.local_next;
    } else if (seq == 1 && (cache.last_delivered != 0 || cache.resume != 0)) {
        // The recorder numbers again from 1 (it does so after each command).
        // Bodies of its old numbering that still wait are dropped; bodies of
        // the new one that came ahead of this one stay.
        Forget_Above(cache, cache.last_delivered > kCacheRestartAhead ? cache.last_delivered
                                                                      : kCacheRestartAhead);
        cache.last_delivered = 0;
        cache.resume = 0;
    }
    Empty_Slot(cache, slot);
    slot.seq = seq;
    slot.kind = kind;
    slot.len = len;
    slot.pos = store.write;
    store.read = store.write;
    if (store.Append(body, len) != 0) {
        slot = ILAN_CACHE_SLOT_STRUCT_H{};
        ++cache.last_delivered;
        return;
    }
    Forget_Overwritten(cache, slot);
    if (cache.adds_since_delivery > kCacheSlots - 1) {
        // 512 bodies without a delivery: give up on the missing ones and go
        // on from this body.
        for (ILAN_CACHE_SLOT_STRUCT_H& other : cache.cache_slots) {
            if (&other != &slot) other = ILAN_CACHE_SLOT_STRUCT_H{};
        }
        cache.add_count = 0;
        cache.pending = 0;
        cache.last_delivered = seq - 1;
    }
    ++cache.pending;
}

namespace {

// Delivers what is in order; returns how many bodies went out.
uint32_t Deliver_In_Order(Media_State& e, ILAN_PIVOT_STRUCT_H& connection) {
    ILAN_RCV_CACHE_STRUCT_H& cache = *connection.rcv_cache;
    uint32_t total = 0;
    uint32_t delivered = 1;
    for (uint32_t pass = 0; pass < kCacheSlots && cache.pending > 0 && delivered > 0; ++pass) {
        delivered = Deliver_Pass(e, connection);
        total += delivered;
    }
    return total;
}

// The order number of the lowest body still to come after the last one
// delivered; 0 when none waits. (A body that came too late stays in its slot
// but is never delivered.)
uint32_t Lowest_Pending(const ILAN_RCV_CACHE_STRUCT_H& cache) {
    uint32_t lowest = 0;
    for (const ILAN_CACHE_SLOT_STRUCT_H& slot : cache.cache_slots) {
        if (slot.len == 0 || slot.seq <= cache.last_delivered) continue;
        if (lowest == 0 || slot.seq < lowest) lowest = slot.seq;
    }
    return lowest;
}

// Bodies wait behind a missing one: once it has been missing for
// kCacheGapWaitMs, delivery goes on from the lowest body that came.
bool Skip_Long_Missing(ILAN_RCV_CACHE_STRUCT_H& cache, uint64_t now_us, bool delivered) {
    if (cache.pending == 0) {
        cache.blocked_since_us = 0;
        return false;
    }
    if (delivered || cache.blocked_since_us == 0 || now_us < cache.blocked_since_us) {
        cache.blocked_since_us = now_us;
        return false;
    }
    if (now_us - cache.blocked_since_us < kCacheGapWaitMs * 1000u) return false;
    const uint32_t lowest = Lowest_Pending(cache);
    if (lowest == 0) return false;
    cache.last_delivered = lowest - 1;
    cache.resume = 0;
    cache.blocked_since_us = 0;
    return true;
}

}  // namespace

void Check_Cache_Rcv(Media_State& e, ILAN_PIVOT_STRUCT_H& connection) {
    ILAN_RCV_CACHE_STRUCT_H& cache = *connection.rcv_cache;
    if (!cache.store.area) return;
    Resume_After_Clear(cache);
    const bool delivered = Deliver_In_Order(e, connection) > 0;
    if (Skip_Long_Missing(cache, e.time.wall_us(), delivered)) Deliver_In_Order(e, connection);
}

void Sub_Cache_Rcv(Media_State& e, ILAN_PIVOT_STRUCT_H& connection, ILAN_CACHE_STRUCT_H& store,
                   uint32_t len, uint32_t kind) {
    VIDO_PIVOT_STRUCT_H* vido = connection.vido_pivot;
    PLAY_PIVOT_STRUCT_H* player = connection.play_pivot;
    if (vido == nullptr || player == nullptr || connection.icmd_pivot == nullptr) return;
    PLAY_LOOP_BUF_STRUCT_H& video = player->video;
    uint32_t use_mode = Play_Use_Mode(e);
    if (len > Play_Video_Free(*player) && use_mode == kUseModeLive) {
        // Live view has fallen too far behind: start again from the next key frame.
        video.Empty();
        return;
    }
    // No body is longer than a VIDO payload.
    if (len > kVidoPacketBufSize) return;
    // Recorders that stream over the secondary channel send nothing useful here.
    if (Play_Qvrt_Streaming(e)) return;
    // The body goes from the store straight into the stream buffer (in two
    // pieces where it wraps in either).
    const Loop_Pieces body = store.Pieces(store.read, len);
    if (body.size() != len) return;
    if (kind == kVidoKindAudio) {
        if (player->started != 1) return;
        if (Audio_Stream_Append(e, body, false) == 0 && use_mode != kUseModeBackup) {
            Trumpet_Audio_Present(e);
        }
        return;
    }
    static_cast<void>(video.Append(body));
}

}  // namespace vistrel
