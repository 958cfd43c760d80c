// The packet-type registry: 32 slots, each a four-character tag with a read
// handler, a write handler and the service's packet buffer. Services send by
// asking the registry to run their write handler; received payloads are walked
// record by record and each body is handed to the read handler of its tag's
// slot where it lies in the receive buffer, as a span (no copy). A slot takes
// no body longer than its buffer's capacity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The loop buffers' arithmetic lives in core; included here because the
// registry's users (the transport and every service) use both.
#include "core/loop_buffer.h"
#include "net/packet_head.h"

namespace vistrel {

struct Net_State;

// The request record every service fills before sending.
struct LAN_ENTRY_STRUCT_H {
    uint32_t user = 0;  // session number of the connection to send on
    uint32_t type = 0;  // the service's type or access code
    uint32_t p1 = 0;
    uint32_t p2 = 0;
    uint32_t p3 = 0;
    uint32_t p4 = 0;
    uint32_t p5 = 0;
    char name[512] = {};
    const void* data = nullptr;
};

// A read handler gets the body of one record whose check sum matched. The
// span is valid only during the call: the bytes lie in the receive buffer.
using Lan_Read_Handler = void (*)(Net_State&, std::span<const uint8_t> body);
using Lan_Write_Handler = int32_t (*)(Net_State&, LAN_ENTRY_STRUCT_H*);

// A service registers its handlers on its own layer's state; the registry
// hands them back the state they were registered on, which is that layer's
// (the engine derives from every layer's state).
template <class State, void (*Read)(State&, std::span<const uint8_t>)>
void Lan_Read_As(Net_State& e, std::span<const uint8_t> body) {
    Read(static_cast<State&>(e), body);
}
template <class State, int32_t (*Write)(State&, LAN_ENTRY_STRUCT_H*)>
int32_t Lan_Write_As(Net_State& e, LAN_ENTRY_STRUCT_H* request) {
    return Write(static_cast<State&>(e), request);
}

struct LAN_PIVOT_STRUCT_H {
    uint32_t in_use = 0;  // 1 = slot taken
    uint32_t tag = 0;     // first tag character in the lowest byte
    Lan_Read_Handler read = nullptr;
    Lan_Write_Handler write = nullptr;
    uint8_t* buffer = nullptr;  // where the service builds its records
    uint32_t capacity = 0;      // bytes of the buffer; no longer body is delivered
};

constexpr int kLanPivots = 32;
constexpr int kMaxRecordsPerPayload = 1000;

struct Lan_Registry {
    LAN_PIVOT_STRUCT_H lan_pivot[kLanPivots];
};

// Takes the first free slot; with all 32 taken the call does nothing.
void Add_Lan_Pivot_Point(Net_State& e, uint32_t tag, Lan_Read_Handler read, Lan_Write_Handler write,
                         uint8_t* buffer, uint32_t capacity);
// The lowest slot in use with `tag`, or null.
LAN_PIVOT_STRUCT_H* Find_Lan_Pivot(Net_State& e, uint32_t tag);
// Runs the write handler of `tag` for `request`; -1 when no slot has the tag.
[[nodiscard]] int32_t Check_Cache_Snd_Buf(Net_State& e, uint32_t tag, LAN_ENTRY_STRUCT_H* request);
// Dispatches the service records of one received payload.
void Check_Cache_Rcv_Buf(Net_State& e, uint32_t user, const uint8_t* data, uint32_t length);

// Writes a service record head (length, tag, check sum of the body) in front
// of `body_length` body bytes that already follow it at record + 32.
void Make_Service_Head(uint8_t* record, uint32_t tag, uint32_t body_length);

}  // namespace vistrel
