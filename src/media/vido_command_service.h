// The video data service ("VIDO"): receives the recorder's video and audio
// bodies into the connection's receive cache, and sends the recorder the
// 256-byte info report (free buffer room, last accepted sequence numbers,
// decode times) by which it paces its sending.
#pragma once

#include <cstdint>
#include <memory>

#include "core/bytes.h"
#include "net/lan_service.h"
#include "services/command_seq.h"

namespace vistrel {

struct Media_State;
struct ILAN_PIVOT_STRUCT_H;
struct VIDO_PIVOT_STRUCT_H;

constexpr uint32_t kVidoTypeData = 0;
constexpr uint32_t kVidoTypeInfo = 1;
constexpr uint32_t kVidoPacketBufSize = 270336;
constexpr uint32_t kVidoSendBufSize = 4096;          // each of the two send buffers
constexpr uint32_t kVidoSubHeadSize = kSubHeadSize;  // session, type, 24 zero bytes
constexpr uint32_t kVidoInfoSize = 256;
constexpr uint32_t kVidoInitialCredit = 0x40000;
constexpr uint32_t kVidoCreditReserve = 0x80000;  // room kept back from the credit
constexpr int kVidoInfoChannels = 16;

// The VIDO sub-head is the plain one of net/packet_head.h: the session
// number at packet offset 32, the VIDO type (0 data, 1 info) at 36.
using VIDO_SUB_HEAD_STRUCT_H = LAN_TYPE_SUB_HEAD_STRUCT_H;

// Offsets of the info report's fields; the words between them are zero.
constexpr uint32_t kVidoInfoLastSeqAt = 0x00;   // 16 words
constexpr uint32_t kVidoInfoDecodeMsAt = 0x40;  // 16 words
constexpr uint32_t kVidoInfoCreditAt = 0x80;
constexpr uint32_t kVidoInfoAckTagAt = 0x88;
constexpr uint32_t kVidoInfoLastSeq16At = 0x90;
constexpr uint32_t kVidoInfoDecodeMs16At = 0x94;
constexpr uint32_t kVidoInfoBufferSizeAt = 0x98;

// The info report, kept live by the player and sent as the info body.
struct VIDO_INFO_STRUCT_H {
    uint32_t last_seq[kVidoInfoChannels] = {};   // 0x00 chan_seq last accepted, channels 0-15
    uint32_t decode_ms[kVidoInfoChannels] = {};  // 0x40 smoothed decode time, channels 0-15
    uint32_t credit = kVidoInitialCredit;        // 0x80 free room minus 512 KiB, or 0
    uint32_t ack_tag = 0;                        // 0x88 of the last unit taken
    uint32_t last_seq_16 = 0;                    // 0x90
    uint32_t decode_ms_16 = 0;                   // 0x94
    uint32_t buffer_size = 0;                    // 0x98 size of the video stream buffer
};
// Writes all 256 bytes.
void Write_VIDO_Info(const VIDO_INFO_STRUCT_H& info, std::span<uint8_t, kVidoInfoSize> bytes);

// Handed to a type handler, built for one call.
struct VIDO_ENTRY_STRUCT_H {
    uint32_t len = 0;               // write side: bytes of data to send
    uint32_t extra = 0;             // write side: further caller value (unused)
    const uint8_t* data = nullptr;  // received: the type body; sent: data to copy
    uint8_t* out = nullptr;         // write side: where the type body goes
    uint32_t out_capacity = 0;
    VIDO_PIVOT_STRUCT_H* pivot = nullptr;
};

using Vido_Type_Read = void (*)(Media_State&, VIDO_ENTRY_STRUCT_H&);
using Vido_Type_Write = uint32_t (*)(Media_State&, VIDO_ENTRY_STRUCT_H&);

struct VIDO_TYPE_ENTRY_STRUCT_H {
    uint32_t type = 0;
    Vido_Type_Read read = nullptr;
    Vido_Type_Write write = nullptr;
};

// The video data service; the sequence it reports back (icmd_seq) is the
// part the command service writes.
struct VIDO_PIVOT_STRUCT_H : VIDO_SEQ_STRUCT_H {
    ILAN_PIVOT_STRUCT_H* connection = nullptr;
    uint8_t head_template[128] = {};  // used by the data writer only
    VIDO_INFO_STRUCT_H info;
    VIDO_TYPE_ENTRY_STRUCT_H video_type_entry[2];
    std::unique_ptr<uint8_t[]> vido_packet_buf;      // the largest payload the slot takes
    std::unique_ptr<uint8_t[]> vido_packet_snd_buf;  // two send buffers
    LAN_ENTRY_STRUCT_H vido_lentry;
    int64_t last_report_clock = 0;  // clock() reading of the last info report
};

// Registers "VIDO", fills the type table, links the instance with the
// connection record both ways and sets the credit to 256 KiB.
void VIDO_Init(Media_State& e);
void VIDO_Packet_Read(Media_State& e, std::span<const uint8_t> body);
int32_t VIDO_Packet_Write(Media_State& e, LAN_ENTRY_STRUCT_H* entry);
// Queues one VIDO packet; the client sends only type 1 (the info report).
void VIDO_Command(Media_State& e, uint32_t session, uint32_t type, const void* data, uint32_t len,
                  uint32_t selector, uint32_t extra);

void VIDO_Type_Data_Read(Media_State& e, VIDO_ENTRY_STRUCT_H& entry);
uint32_t VIDO_Type_Data_Write(Media_State& e, VIDO_ENTRY_STRUCT_H& entry);
void VIDO_Type_Inf_Read(Media_State& e, VIDO_ENTRY_STRUCT_H& entry);
uint32_t VIDO_Type_Inf_Write(Media_State& e, VIDO_ENTRY_STRUCT_H& entry);

// The info report's part of the transport's poll step, run just before a poll
// leaves: while the connection is logged in and connected and the use mode is
// not the player, queues the info report; for recorders that stream over the
// secondary channel at most once per 500 clock() units.
void VIDO_Poll_Report(Media_State& e, ILAN_PIVOT_STRUCT_H& connection);

// Recomputes the credit from the free room of the player's video stream buffer.
void VIDO_Update_Credit(Media_State& e);

}  // namespace vistrel
