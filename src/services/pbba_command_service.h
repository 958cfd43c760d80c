// The playback-bar service, packet type "PBBA": asks the recorder which
// stretches of a time window hold recordings. A request names a bar kind (the
// cell length) and a window around a time; the recorder answers with one
// 16-bit cell word per cell, which become the panel's day-bar and month flags.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "core/bytes.h"
#include "net/inet_lan.h"
#include "net/lan_service.h"

namespace vistrel {

struct Services_State;

constexpr uint32_t kPbbaTag = make_tag("PBBA");
constexpr uint32_t kPbbaPacketBufSize = 4096;
constexpr uint32_t kPbbaKinds = 8;
constexpr uint32_t kPbbaKindMonth = 4;  // one cell a day: the month calendar
constexpr uint32_t kPbbaKindDay = 7;    // one cell a half hour: the day bar
constexpr int kPbbaMonthCells = 42;
constexpr int kPbbaDayCells = 48;
constexpr uint32_t kPbbaRead = 0;
constexpr uint32_t kPbbaWrite = 1;
// A cell holds recordings when any of these bits is set.
constexpr uint16_t kPbbaRecordedBits = 0x1F;

// Cell length in seconds and reach of a window (cells on each side of its
// base), per bar kind.
extern const uint32_t HDD_PB_Bar_Table[kPbbaKinds];
extern const uint32_t PBBA_Range_Limit_Table[kPbbaKinds];

// The 32-byte sub-head after the record head.
constexpr size_t kPbbaSubHeadSize = 32;
struct PBBA_SUB_HEAD_STRUCT_H {
    uint32_t session = 0;
    uint32_t kind = 0;
    uint32_t access = 0;
    uint32_t arg = 0;  // the channel the bar belongs to
};
PBBA_SUB_HEAD_STRUCT_H Read_PBBA_Sub_Head(std::span<const uint8_t, kPbbaSubHeadSize> b);
void Write_PBBA_Sub_Head(const PBBA_SUB_HEAD_STRUCT_H& h, std::span<uint8_t, kPbbaSubHeadSize> b);

// The 72-byte body head: a Read's whole body (window only, the rest zero)
// and the head in front of a Write's cell data.
constexpr size_t kPbbaBodyHeadSize = 72;
struct PBBA_BODY_HEAD_STRUCT_H {
    uint32_t start = 0;        // window start (time stamp)
    uint32_t end = 0;          // window end (time stamp)
    uint32_t body_length = 0;  // 72 plus the data length (Write only)
    uint32_t data_sum = 0;     // byte sum of the data (Write only)
};
PBBA_BODY_HEAD_STRUCT_H Read_PBBA_Body_Head(std::span<const uint8_t, kPbbaBodyHeadSize> b);
void Write_PBBA_Body_Head(const PBBA_BODY_HEAD_STRUCT_H& h,
                          std::span<uint8_t, kPbbaBodyHeadSize> b);

// A window of one bar kind.
struct PBBA_WINDOW_STRUCT_H {
    uint32_t start = 0;
    uint32_t end = 0;
};

struct PBBA_PIVOT_STRUCT_H {
    PBBA_WINDOW_STRUCT_H request[kPbbaKinds];  // last window asked for
    PBBA_WINDOW_STRUCT_H result[kPbbaKinds];   // last window the recorder asked for
    ILAN_PIVOT_STRUCT_H* connection = nullptr;
    // Accepted answers per kind and the window of the last one, so a caller
    // can tell which window the panel flags now describe.
    uint32_t answers[kPbbaKinds] = {};
    PBBA_WINDOW_STRUCT_H answered[kPbbaKinds];
    // The channel each kind was last asked for (and whether it was asked at
    // all); answers that do not fit the request are refused, counted, and
    // the last refusal's reason kept (`PBBA_Refusal`).
    uint32_t request_arg[kPbbaKinds] = {};
    bool requested[kPbbaKinds] = {};
    uint32_t refused[kPbbaKinds] = {};
    uint32_t refusal[kPbbaKinds] = {};
};

// Why an answer of the day bar or the month calendar was refused.
enum PBBA_Refusal : uint32_t {
    kPbbaRefusedNone = 0,
    kPbbaRefusedUnasked,  // no such request was made
    kPbbaRefusedWindow,   // it answers another time window
    kPbbaRefusedChannel,  // it answers for another camera
    kPbbaRefusedCells,    // it does not carry one cell word per cell
};
// The refusal as a text for the user: "for another camera" and the like.
const char* PBBA_Refusal_Text(uint32_t refusal);

struct PBBA_RW_ENTRY_STRUCT_H {
    uint32_t access = 0;
    // Acts on a received body of `length` bytes.
    void (*read)(Services_State& e, uint32_t session, uint32_t kind, uint32_t arg,
                 const uint8_t* body, uint32_t length, PBBA_PIVOT_STRUCT_H& state) = nullptr;
    // Builds the 72-byte body for `kind` from the state.
    void (*write)(const PBBA_PIVOT_STRUCT_H& state, uint32_t kind,
                  std::span<uint8_t, kPbbaBodyHeadSize> body) = nullptr;
};

struct PBBA_Service {
    PBBA_PIVOT_STRUCT_H pbba_pivot[kConnectionRecords];
    PBBA_RW_ENTRY_STRUCT_H pbba_rw_entry[2];
    std::unique_ptr<uint8_t[]> pbba_packet_buf;
    LAN_ENTRY_STRUCT_H pbba_lentry;
};

void PBBA_Init(Services_State& e);
// Asks for the window of `kind` around `time` (nothing for kind 8 or more or
// an unknown session).
void PBBA_Command_Write_Ctrl(Services_State& e, uint32_t user, uint32_t kind, uint32_t access,
                             uint32_t arg, uint32_t time);
// The window PBBA_Command_Write_Ctrl asks for.
PBBA_WINDOW_STRUCT_H PBBA_Window(uint32_t kind, uint32_t time);
void PBBA_Command(Services_State& e, uint32_t user, uint32_t kind, uint32_t access, uint32_t arg);
[[nodiscard]] int32_t PBBA_Packet_Write(Services_State& e, LAN_ENTRY_STRUCT_H* entry);
void PBBA_Packet_Read(Services_State& e, std::span<const uint8_t> body);

}  // namespace vistrel
