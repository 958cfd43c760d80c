// The named-control service, packet type "ICTL": small blocks of data moved
// between client and recorder by name. A received packet's data is copied
// into the variable bound to its name and, with run flag 1, the name's
// callback runs. The client exchanges the machine-type record with it.
#pragma once

#include <cstdint>
#include <memory>

#include "core/bytes.h"
#include "net/inet_lan.h"
#include "net/lan_service.h"
#include "services/ictl_layout.h"

namespace vistrel {

struct Services_State;

constexpr uint32_t kIctlTag = make_tag("ICTL");
constexpr uint32_t kIctlPacketBufSize = 65536;
constexpr int kCtrlNamePivots = 40;
constexpr uint32_t kCtrlNameSize = 128;  // name field of an entry, NUL included
constexpr uint32_t kCtrlNameMaxLength = 127;
constexpr uint32_t kIctlTypeName = 0;
constexpr uint32_t kIctlTypeAddr = 1;

using Ctrl_Name_Callback = void (*)(Services_State& e, uint32_t session);

struct CTRL_NAME_PIVOT_STRUCT_H {
    uint32_t active = 0;
    char name[kCtrlNameSize] = {};
    uint32_t size = 0;        // expected data length; 0 accepts any length
    uint8_t* data = nullptr;  // receives the data; none refuses it
    Ctrl_Name_Callback callback = nullptr;
    uint32_t stored = 0;  // times data arrived and was stored, so callers can wait for it
};

struct ICTL_PIVOT_STRUCT_H {
    ILAN_PIVOT_STRUCT_H* connection = nullptr;
};

struct ICTL_TYPE_ENTRY_STRUCT_H {
    uint32_t type = 0;
    // Acts on a received body of `length` bytes.
    void (*read)(Services_State& e, uint32_t session, uint32_t run_flag, const uint8_t* body,
                 uint32_t length) = nullptr;
    // Builds the body from the request; returns its length (0: nothing to send).
    uint32_t (*write)(const LAN_ENTRY_STRUCT_H& entry, uint8_t* body, uint32_t room) = nullptr;
};

constexpr int kIctlTypes = 2;

struct ICTL_Service {
    ICTL_PIVOT_STRUCT_H ictl_pivot[kConnectionRecords];
    ICTL_TYPE_ENTRY_STRUCT_H ictl_type_entry[kIctlTypes];
    CTRL_NAME_PIVOT_STRUCT_H ctrl_name_pivot[kCtrlNamePivots];
    std::unique_ptr<uint8_t[]> ictl_packet_buf;
    LAN_ENTRY_STRUCT_H ictl_lentry;
    // Variables bound to the named controls that no other part keeps.
    uint8_t Watermark_Camera[4] = {};
    uint8_t Watermark_Var[160] = {};
    uint8_t upnpc_upnp_port[4] = {};
    uint8_t INet_ACK[4] = {};
};

void ICTL_Init(Services_State& e);
// Adds the seven named controls of the client.
void Ctrl_Name_Pivot_Init(Services_State& e);
void Add_Ctrl_Name_Pivot_Point(Services_State& e, const char* name, uint8_t* data, uint32_t size,
                               Ctrl_Name_Callback callback);
// Queues `length` bytes of `data` under `name` with the run flag.
void ICTL_Name_Command(Services_State& e, uint32_t session, const char* name, const uint8_t* data,
                       uint32_t length, uint32_t run_flag);
// Applies a received named control.
void Ctrl_Name_Run(Services_State& e, const char* name, const uint8_t* data, uint32_t length,
                   uint32_t run_flag, uint32_t session);
// The entry named `name`, or null.
const CTRL_NAME_PIVOT_STRUCT_H* Find_Ctrl_Name_Pivot(const Services_State& e, const char* name);
void ICTL_Packet_Read(Services_State& e, std::span<const uint8_t> body);
int32_t ICTL_Packet_Write(Services_State& e, LAN_ENTRY_STRUCT_H* entry);

}  // namespace vistrel
