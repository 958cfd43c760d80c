/*
 * Routes service records to and from the handlers registered by tag, and does the position
 * arithmetic for loop buffers. On receipt, Check_Cache_Rcv_Buf cuts a payload into records, checks
 * the sum, copies the body into its slot's buffer and runs the read handler, which can fetch it
 * with Received_Body. The next good record of that tag overwrites the buffer, so a body must be
 * used or copied before then. The loop-buffer functions keep no state: the caller owns the area
 * and both positions.
 */
#include "net/lan_service.h"

#include <cstring>

#include "core/A_Function.h"
#include "core/bytes.h"
#include "net/inet_lan.h"
#include "net/net_state.h"

namespace vistrel {

// Registering a tag twice fills a second slot, but lookups stop at the lowest one, so the first
// registration keeps serving the tag.
void Add_Lan_Pivot_Point(Net_State& e, uint32_t tag, Lan_Read_Handler read, Lan_Write_Handler write,
                         uint8_t* buffer, uint32_t capacity) {
    for (LAN_PIVOT_STRUCT_H& slot : e.registry.lan_pivot) {
        if (slot.in_use == 1) continue;
        slot = LAN_PIVOT_STRUCT_H{1, tag, read, write, buffer, capacity, 0};
        return;
    }
}

LAN_PIVOT_STRUCT_H* Find_Lan_Pivot(Net_State& e, uint32_t tag) {
    for (LAN_PIVOT_STRUCT_H& slot : e.registry.lan_pivot) {
        if (slot.in_use == 1 && slot.tag == tag) return &slot;
    }
    return nullptr;
}

// A null return comes with length 0. A minimum of 0 also accepts a slot that has received nothing
// yet.
const uint8_t* Received_Body(Net_State& e, uint32_t tag, uint32_t minimum, uint32_t& length) {
    const LAN_PIVOT_STRUCT_H* slot = Find_Lan_Pivot(e, tag);
    length = 0;
    if (slot == nullptr || slot->buffer == nullptr || slot->received < minimum) return nullptr;
    length = slot->received;
    return slot->buffer;
}

int32_t Check_Cache_Snd_Buf(Net_State& e, uint32_t tag, LAN_ENTRY_STRUCT_H* request) {
    LAN_PIVOT_STRUCT_H* slot = Find_Lan_Pivot(e, tag);
    if (slot == nullptr || slot->write == nullptr) return -1;
    return slot->write(e, request);
}

void Check_Cache_Rcv_Buf(Net_State& e, uint32_t user, const uint8_t* data, uint32_t length) {
    if (data == nullptr || Search_ILAN_User(e, user) < 0) return;
    ByteReader payload(data, length);
    for (int handled = 0; handled < kMaxRecordsPerPayload; ++handled) {
        // A record needs its whole head, and its length must cover the head
        // and stay inside the payload; the walk ends at the first that fails.
        const auto head_bytes = payload.record<kServiceHeadSize>();
        if (!head_bytes) return;
        const LAN_SERVICE_HEAD_STRUCT_H head = Read_Service_Head(*head_bytes);
        // Without this test the unsigned subtraction would wrap: a length of 20 would give a body
        // of 4294967284 bytes.
        if (head.total_length < kServiceHeadSize) return;
        const uint32_t body_length = head.total_length - kServiceHeadSize;
        // The body is taken before its tag is looked up, so a record with an unknown tag is
        // stepped over and the walk goes on.
        const uint8_t* body = payload.take(body_length);
        if (body == nullptr) return;
        LAN_PIVOT_STRUCT_H* slot = Find_Lan_Pivot(e, head.tag);
        // A body that does not fit its slot's buffer is skipped like a bad check sum.
        if (slot != nullptr && slot->buffer != nullptr && body_length <= slot->capacity) {
            if (Record_Check_Sum(body, body_length) == head.check_sum) {
                ILAN_Note_Progress(e.ilan_pivot[Search_ILAN_User(e, user)]);
                std::memcpy(slot->buffer, body, body_length);
                // Set before the handler runs, because Received_Body reports this length to it.
                slot->received = body_length;
                if (slot->read != nullptr) slot->read(e);
            } else {
                ++e.ilan_pivot[Search_ILAN_User(e, user)].rcv_note.bad_sums;
            }
        }
    }
}

void Make_Service_Head(uint8_t* record, uint32_t tag, uint32_t body_length) {
    LAN_SERVICE_HEAD_STRUCT_H head;
    head.total_length = kServiceHeadSize + body_length;
    head.tag = tag;
    head.check_sum = Record_Check_Sum(record + kServiceHeadSize, body_length);
    Write_Service_Head(head, fixed_bytes<kServiceHeadSize>(record));
}

// Equal positions mean empty. With size 100, write 10 and read 90, the data wraps and its length
// is 10 + 100 - 90 = 20.
uint32_t get_Loop_Buf_Len(uint32_t write, uint32_t read, uint32_t size) {
    return write >= read ? write - read : write + size - read;
}

// With size 1000 and 200 bytes held, 800 * 95 / 100 = 760 may be written. The product is 64-bit
// because 95 times a size above about 45 million overflows 32 bits.
uint32_t get_Loop_Buf_Free(uint32_t write, uint32_t read, uint32_t size) {
    return static_cast<uint32_t>((uint64_t{size} - get_Loop_Buf_Len(write, read, size)) * 95u /
                                 100u);
}

int add_Loop_Buf(const uint8_t* source, uint8_t* area, uint32_t count, uint32_t* write,
                 uint32_t* read, uint32_t size) {
    if (source == nullptr || area == nullptr || write == nullptr || read == nullptr) return -1;
    if (count == 0 || count > get_Loop_Buf_Free(*write, *read, size)) return -1;
    uint32_t to_end = size - *write;
    // With size 100, write 90 and count 15, 10 bytes go to the end, 5 to the start, and write
    // becomes 5. A count that exactly reaches the end copies nothing at the start and wraps write
    // to 0.
    if (count >= to_end) {
        std::memcpy(area + *write, source, to_end);
        std::memcpy(area, source + to_end, count - to_end);
    } else {
        std::memcpy(area + *write, source, count);
    }
    *write += count;
    if (*write >= size) *write -= size;
    return 0;
}

// Copies without consuming or checking anything; the caller must keep count within the bytes held,
// as sub_Loop_Buf does.
int copy_Loop_Buf(const uint8_t* area, uint8_t* destination, uint32_t count, uint32_t /*write*/,
                  uint32_t read, uint32_t size) {
    uint32_t to_end = size - read;
    if (count >= to_end) {
        std::memcpy(destination, area + read, to_end);
        std::memcpy(destination + to_end, area, count - to_end);
    } else {
        std::memcpy(destination, area + read, count);
    }
    return 0;
}

int sub_Loop_Buf(uint8_t* area, uint8_t* destination, uint32_t count, uint32_t* write,
                 uint32_t* read, uint32_t size) {
    if (area == nullptr || destination == nullptr || write == nullptr || read == nullptr) return -1;
    if (count == 0 || count > get_Loop_Buf_Len(*write, *read, size)) return -1;
    copy_Loop_Buf(area, destination, count, *write, *read, size);
    return add_Loop_Buf_Read_P(count, *write, read, size);
}

int add_Loop_Buf_Read_P(uint32_t count, uint32_t write, uint32_t* read, uint32_t size) {
    if (read == nullptr || count > get_Loop_Buf_Len(write, *read, size)) return -1;
    *read += count;
    if (*read >= size) *read -= size;
    return 0;
}

// Steps the read position back, wrapping below zero: read 5 less 10 in size 100 gives 95. The
// caller must know that the bytes stepped over are still intact.
int sub_Loop_Buf_Read_P(uint32_t count, uint32_t /*write*/, uint32_t* read, uint32_t size) {
    if (read == nullptr || count >= size) return -1;
    if (*read < count) *read += size;
    *read -= count;
    return 0;
}

}  // namespace vistrel
