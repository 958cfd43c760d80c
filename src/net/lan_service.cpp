#include "net/lan_service.h"

#include "core/A_Function.h"
#include "core/bytes.h"
#include "net/inet_lan.h"
#include "net/net_state.h"

namespace vistrel {

void Add_Lan_Pivot_Point(Net_State& e, uint32_t tag, Lan_Read_Handler read, Lan_Write_Handler write,
                         uint8_t* buffer, uint32_t capacity) {
    for (LAN_PIVOT_STRUCT_H& slot : e.registry.lan_pivot) {
        if (slot.in_use == 1) continue;
        slot = LAN_PIVOT_STRUCT_H{1, tag, read, write, buffer, capacity};
        return;
    }
}

LAN_PIVOT_STRUCT_H* Find_Lan_Pivot(Net_State& e, uint32_t tag) {
    for (LAN_PIVOT_STRUCT_H& slot : e.registry.lan_pivot) {
        if (slot.in_use == 1 && slot.tag == tag) return &slot;
    }
    return nullptr;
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
        if (head.total_length < kServiceHeadSize) return;
        const uint32_t body_length = head.total_length - kServiceHeadSize;
        const uint8_t* body = payload.take(body_length);
        if (body == nullptr) return;
        LAN_PIVOT_STRUCT_H* slot = Find_Lan_Pivot(e, head.tag);
        // A body that does not fit its slot's buffer is skipped like a bad check sum.
        if (slot != nullptr && slot->buffer != nullptr && body_length <= slot->capacity) {
            if (Record_Check_Sum(body, body_length) == head.check_sum) {
                ILAN_Note_Progress(e.ilan_pivot[Search_ILAN_User(e, user)]);
                // Handed on where it lies: the handler reads the body in the
                // receive buffer, which nothing changes during the call.
                if (slot->read != nullptr) slot->read(e, {body, body_length});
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

}  // namespace vistrel
