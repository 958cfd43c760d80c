// The video-title service, packet type "VDTT": the recorder's channel titles.
// Here its state record, its packet buffer and the title request the service
// tick turns into a transfer; the transfer itself comes with the title pages.
#pragma once

#include <cstdint>
#include <memory>

#include "core/bytes.h"
#include "net/inet_lan.h"
#include "net/lan_service.h"

namespace vistrel {

struct Services_State;

constexpr uint32_t kVdttTag = make_tag("VDTT");
constexpr uint32_t kVdttPacketBufSize = 131072;

// Title requests, turned into a transfer by the next tick.
constexpr uint32_t kTitleRequestNone = 0;
constexpr uint32_t kTitleRequestDownload = 1;
constexpr uint32_t kTitleRequestUpload = 2;

struct VDTT_PIVOT_STRUCT_H {
    uint32_t title_request = 0;  // 1 download at the next tick, 2 start the upload
    uint32_t upload_active = 0;
    uint32_t sent_bytes = 0;
    uint32_t total_bytes = 0;
    ILAN_PIVOT_STRUCT_H* connection = nullptr;
};

struct VDTT_Service {
    VDTT_PIVOT_STRUCT_H vdtt_pivot[kConnectionRecords];
    std::unique_ptr<uint8_t[]> vdtt_packet_buf;
    LAN_ENTRY_STRUCT_H vdtt_lentry;
};

void VDTT_Init(Services_State& e);
void VDTT_Packet_Read(Services_State& e);
int32_t VDTT_Packet_Write(Services_State& e, LAN_ENTRY_STRUCT_H* entry);

}  // namespace vistrel
