// The command service, packet type "ICMD": carries the client's viewing
// state to the recorder and back. The state record holds one 64-byte block
// per mode (live, playback, backup); sending a mode copies its block out,
// receiving a Write or Back of a mode copies the block in. Three small tables
// drive it: access codes (Read, Write, Back), modes, and setup types.
#pragma once

#include <cstdint>
#include <memory>

#include "core/bytes.h"
#include "net/inet_lan.h"
#include "net/lan_service.h"
#include "services/icmd_layout.h"
#include "services/icmd_setup_records.h"

namespace vistrel {

struct Services_State;
struct INET_PIVOT_STRUCT_H;

constexpr uint32_t kIcmdTag = make_tag("ICMD");
constexpr uint32_t kIcmdPacketBufSize = 2048;
constexpr uint32_t kIcmdHeadSize = kServicePacketHeadSize;  // service head and sub-head

// Access codes.
constexpr uint32_t kIcmdRead = 1;
constexpr uint32_t kIcmdWrite = 2;
constexpr uint32_t kIcmdBack = 4;

// Mode codes on the wire.
constexpr uint32_t kModeLive = 0x100;
constexpr uint32_t kModePlayback = 0x200;
constexpr uint32_t kModeBackup = 0x400;
constexpr uint32_t kModePlayer = 0x800;
constexpr uint32_t kModeSetup = 0x1000;

// Use-mode indexes kept by the rest of the client.
constexpr uint32_t kUseLive = 0;
constexpr uint32_t kUsePlayback = 1;
constexpr uint32_t kUseBackup = 2;
constexpr uint32_t kUseSetup = 3;
constexpr uint32_t kUsePlayer = 4;

// Setup record lengths, in the order the records are kept.
constexpr uint32_t kSetupBitrateSize = 4;
constexpr uint32_t kSetupPppoeSize = 68;
constexpr uint32_t kSetupDdnsSize = 116;
constexpr uint32_t kSetupSmtpSize = 256;
constexpr uint32_t kSetupSmtp2Size = 256;

struct ICMD_LIVE_BLOCK_STRUCT_H {
    uint32_t split_mode = 0;  // 0 single channel, 1 four-way, 2 nine-way, 3 sixteen-way
    uint32_t split_first = 0;
    uint32_t channel = 0;       // full-screen channel 0..15
    uint32_t channel_mask = 0;  // bit n open channel n; bit 31 while one channel is selected
    uint32_t width = 704;
    uint32_t height = 576;
    uint32_t reserved[10] = {};
};

struct ICMD_PLAYBACK_BLOCK_STRUCT_H {
    uint32_t reserved0[2] = {};
    uint32_t channel = 0;
    int32_t play_status = 0;
    int32_t direction = 0;   // -1, 0 or 1
    uint32_t play_time = 0;  // time stamp
    uint32_t reserved[10] = {};
};

// backup_status: 0 off, 1 downloading, 2 ended (the recorder has sent all it
// holds of the range, or the download was stopped).
constexpr uint32_t kBackupStatusOn = 1;
constexpr uint32_t kBackupStatusEnded = 2;

struct ICMD_BACKUP_BLOCK_STRUCT_H {
    uint32_t reserved0[2] = {};
    uint32_t channel = 0;
    uint32_t backup_status = 0;
    uint32_t start_time = 0;  // time stamp
    uint32_t end_time = 0;    // time stamp
    uint32_t reserved[10] = {};
};
static_assert(sizeof(ICMD_LIVE_BLOCK_STRUCT_H) == kIcmdBlockSize);
static_assert(sizeof(ICMD_PLAYBACK_BLOCK_STRUCT_H) == kIcmdBlockSize);
static_assert(sizeof(ICMD_BACKUP_BLOCK_STRUCT_H) == kIcmdBlockSize);

// The setup records (bitrate, PPPoE, DDNS, e-mail and second e-mail) are
// the Setup_Record_Bytes part, their fields named as before.
struct ICMD_PIVOT_STRUCT_H : Setup_Record_Bytes {
    uint32_t use_mode = 0;       // 0 live, 1 playback, 2 backup, 3 setup, 4 player
    uint32_t send_sequence = 0;  // raised before every ICMD packet sent
    ICMD_LIVE_BLOCK_STRUCT_H live_block;
    ICMD_PLAYBACK_BLOCK_STRUCT_H playback_block;
    ICMD_BACKUP_BLOCK_STRUCT_H backup_block;
    uint32_t pending_mask = 0;  // setup types applied locally, not yet confirmed
    // Applied types the recorder answered with a record that does not hold
    // the values sent (cleared by an echo that does).
    uint32_t unconfirmed_mask = 0;
    ILAN_PIVOT_STRUCT_H* connection = nullptr;
};

// What a received packet's handler is given.
struct ICMD_ENTRY_STRUCT_H {
    uint32_t user = 0;
    uint32_t access = 0;
    uint32_t mode = 0;
    uint32_t sender_use_mode = 0;
    const uint8_t* body = nullptr;
    uint32_t body_length = 0;  // bytes of body that arrived
};

using ICMD_Access_Handler = void (*)(Services_State& e, const ICMD_ENTRY_STRUCT_H& entry);
// Builds a mode's body at `body`; returns its length.
using ICMD_Make_Op = uint32_t (*)(Services_State& e, uint8_t* body, ICMD_PIVOT_STRUCT_H& state,
                                  uint32_t arg);
// Stores a received body of `length` bytes; returns what a Back carries as arg.
using ICMD_Write_Op = uint32_t (*)(Services_State& e, const uint8_t* body, uint32_t length,
                                   ICMD_PIVOT_STRUCT_H& state, uint32_t access,
                                   uint32_t sender_use_mode);

struct ICMD_RW_ENTRY_STRUCT_H {
    uint32_t access = 0;
    ICMD_Access_Handler handler = nullptr;
};

struct ICMD_MODE_ENTRY_STRUCT_H {
    uint32_t active = 0;
    uint32_t mode = 0;
    uint32_t make_mask = 0;
    uint32_t back_mask = 0;
    uint32_t role_mask = 0;
    ICMD_Make_Op make = nullptr;
    ICMD_Write_Op write = nullptr;
};

// A setup type: its code bit and the record it travels with. The operations
// that fill and read the setup pages come with the setup records.
struct ICMD_TYPE_ENTRY_STRUCT_H {
    uint32_t active = 0;
    uint32_t type = 0;
    uint8_t* record = nullptr;
    uint32_t length = 0;
};

constexpr int kIcmdAccessRows = 3;
constexpr int kIcmdModeRows = 5;
constexpr int kIcmdTypeRows = kSetupRecordTypes;

struct ICMD_Service {
    ICMD_PIVOT_STRUCT_H icmd_pivot[kConnectionRecords];
    ICMD_RW_ENTRY_STRUCT_H icmd_rw_entry[kIcmdAccessRows];
    ICMD_MODE_ENTRY_STRUCT_H icmd_mode_entry[kIcmdModeRows];
    ICMD_TYPE_ENTRY_STRUCT_H icmd_type_entry[kIcmdTypeRows];
    std::unique_ptr<uint8_t[]> icmd_packet_buf;
    LAN_ENTRY_STRUCT_H icmd_lentry;
    // Model family of the recorder (its model text holds "[N] 6"), read by
    // the media pipeline and the movie writer.
    uint32_t mach_alt_flag = 0;
    uint32_t Audio_Offset = 0;
    // E-mail test requests sent since start-up; byte 254 of the e-mail
    // record carries it modulo 256.
    uint32_t smtp_test_count = 0;
};

void ICMD_Init(Services_State& e);
// Queues one ICMD packet for the connection holding `user`; `arg` goes to the
// mode's make operation (the setup type for the setup mode).
void ICMD_Command(Services_State& e, uint32_t user, uint32_t access, uint32_t mode, uint32_t arg);
[[nodiscard]] int32_t ICMD_Packet_Write(Services_State& e, LAN_ENTRY_STRUCT_H* entry);
void ICMD_Packet_Read(Services_State& e, std::span<const uint8_t> body);
void ICMD_RW_Read_Event(Services_State& e, const ICMD_ENTRY_STRUCT_H& entry);
void ICMD_RW_Write_Event(Services_State& e, const ICMD_ENTRY_STRUCT_H& entry);
// Answers a received write with Backs to the slots that should see it.
void ICMD_Back_Command(Services_State& e, int32_t origin_slot, uint32_t mode, uint32_t arg);
// Detects the model family from the model text of the second connect reply.
void ICMS_Setup_Init(Services_State& e, const INET_PIVOT_STRUCT_H& session);
// The mode code of a use-mode index, 0 for an index above 4.
uint32_t ICMD_Mode_Code(uint32_t use_mode);

// A key press of the control panel applied to the command state and sent.
void Key_Change_Write(Services_State& e, int32_t connection, int32_t channel_count,
                      int32_t use_mode, int32_t play_action, int32_t view_code, int32_t no_send);

// The mode operations of the table.
uint32_t make_ICMD_Mode_Live(Services_State& e, uint8_t* body, ICMD_PIVOT_STRUCT_H& state,
                             uint32_t arg);
uint32_t make_ICMD_Mode_Playback(Services_State& e, uint8_t* body, ICMD_PIVOT_STRUCT_H& state,
                                 uint32_t arg);
uint32_t make_ICMD_Mode_Backup(Services_State& e, uint8_t* body, ICMD_PIVOT_STRUCT_H& state,
                               uint32_t arg);
uint32_t make_ICMD_Mode_Setup(Services_State& e, uint8_t* body, ICMD_PIVOT_STRUCT_H& state,
                              uint32_t arg);
uint32_t write_ICMD_Mode_Live(Services_State& e, const uint8_t* body, uint32_t length,
                              ICMD_PIVOT_STRUCT_H& state, uint32_t access,
                              uint32_t sender_use_mode);
uint32_t write_ICMD_Mode_Playback(Services_State& e, const uint8_t* body, uint32_t length,
                                  ICMD_PIVOT_STRUCT_H& state, uint32_t access,
                                  uint32_t sender_use_mode);
uint32_t write_ICMD_Mode_Backup(Services_State& e, const uint8_t* body, uint32_t length,
                                ICMD_PIVOT_STRUCT_H& state, uint32_t access,
                                uint32_t sender_use_mode);
uint32_t write_ICMD_Mode_Setup(Services_State& e, const uint8_t* body, uint32_t length,
                               ICMD_PIVOT_STRUCT_H& state, uint32_t access,
                               uint32_t sender_use_mode);
uint32_t write_ICMD_Mode_Player(Services_State& e, const uint8_t* body, uint32_t length,
                                ICMD_PIVOT_STRUCT_H& state, uint32_t access,
                                uint32_t sender_use_mode);

// Mode blocks to and from their 64 wire bytes (reserved words carried).
void Put_Live_Block(std::span<uint8_t, kIcmdBlockSize> out, const ICMD_LIVE_BLOCK_STRUCT_H& block);
void Put_Playback_Block(std::span<uint8_t, kIcmdBlockSize> out,
                        const ICMD_PLAYBACK_BLOCK_STRUCT_H& block);
void Put_Backup_Block(std::span<uint8_t, kIcmdBlockSize> out,
                      const ICMD_BACKUP_BLOCK_STRUCT_H& block);
ICMD_LIVE_BLOCK_STRUCT_H Get_Live_Block(std::span<const uint8_t, kIcmdBlockSize> in);
ICMD_PLAYBACK_BLOCK_STRUCT_H Get_Playback_Block(std::span<const uint8_t, kIcmdBlockSize> in);
ICMD_BACKUP_BLOCK_STRUCT_H Get_Backup_Block(std::span<const uint8_t, kIcmdBlockSize> in);

}  // namespace vistrel
