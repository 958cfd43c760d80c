// Sub-heads and bodies of the service records the recorder reads and writes
// (INET, ICMD, ICTL, VIDO), each at the offsets of its table. Every received
// record is checked for length before a field is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/wire.h"

namespace vistrel::sim {

// Every service record body starts with a 32-byte sub-head whose first word
// is the session number; the service's own body follows at offset 32.
struct ServiceRecord {
    uint32_t session = 0;
    uint32_t w1 = 0, w2 = 0, w3 = 0, w4 = 0;  // sub-head words 1 to 4
    const uint8_t* body = nullptr;
    size_t body_len = 0;
};
bool Read_Service_Record(const RecordView& r, ServiceRecord* out);
// Adds a record with its sub-head (words 0 to 4) and room for body_len bytes;
// returns the body, or nullptr when the answer is full.
uint8_t* Add_Service_Record(AnswerWriter& w, uint32_t tag, uint32_t session, uint32_t w1,
                            uint32_t w2, uint32_t w3, uint32_t w4, size_t body_len);

// --- INET: sub-head word 1 is the type --------------------------------------
enum InetType : uint32_t { kInetFirst = 0, kInetSecond = 1, kInetDisconnect = 2 };
constexpr size_t kInetBody = 256;
struct Identity {
    uint32_t channels = 16;
    uint32_t logo = 0;
    std::string os, serial, board, model;  // without their prefixes
    uint32_t fps = 25;
};
// The second connect reply's 256 bytes.
void Fill_Second_Reply(uint8_t* body, const Identity& id);
// Writes "prefix + text" into a 32-byte field, cut so byte 31 stays NUL.
void Put_Field_Text(uint8_t* field, const std::string& prefix, const std::string& text);

// --- ICMD: words 1 to 4 are access, mode, sender's use mode, sequence --------
enum IcmdAccess : uint32_t { kRead = 1, kWrite = 2, kBack = 4 };
enum IcmdMode : uint32_t {
    kModeLive = 0x100,
    kModePlayback = 0x200,
    kModeBackup = 0x400,
    kModePlayer = 0x800,
    kModeSetup = 0x1000,
};
constexpr size_t kModeBlock = 64;
constexpr size_t kSetupHead = 72;
// Record length of a setup type code, 0 for an unknown code.
size_t Setup_Record_Length(uint32_t type);
// Index 0..4 of a setup type code in the recorder's record table, or -1.
int Setup_Record_Index(uint32_t type);
// Use-mode index of a mode code (0x100 -> 0, 0x200 -> 1, 0x400 -> 2,
// 0x1000 -> 3, 0x800 -> 4), or -1.
int Mode_Use_Index(uint32_t mode);
const char* Mode_Name(uint32_t mode);
const char* Access_Name(uint32_t access);

// --- ICTL: words 1 to 3 are reserved, type, run flag ------------------------
constexpr size_t kCtlNameHead = 256;
constexpr size_t kCtlNameMax = 127;
struct NamedControl {
    std::string name;
    const uint8_t* data = nullptr;
    size_t data_len = 0;
    uint32_t run_flag = 0;
};
// Reads a by-name body; false for a body too short, a body length word that
// disagrees with the record, or a name without its NUL within 128 bytes.
bool Read_Named_Control(const ServiceRecord& r, NamedControl* out);
// Adds a by-name ICTL record carrying data under name.
bool Add_Named_Control(AnswerWriter& w, uint32_t session, const std::string& name,
                       const uint8_t* data, size_t len, uint32_t run_flag);

// --- VIDO: sub-head word 1 is the type (0 data, 1 info) ---------------------
constexpr size_t kVidoHead = 128;
constexpr size_t kInfoBody = 256;
constexpr size_t kMachType = 960;
struct InfoReport {
    uint32_t last_seq[17] = {};  // channel 16 from last_seq_16
    uint32_t credit = 0;
    uint32_t ack_tag = 0;
    uint32_t buffer_size = 0;
};
bool Read_Info_Report(const ServiceRecord& r, InfoReport* out);
struct VidoHead {
    uint32_t interval_ms = 40;
    uint32_t chan_seq = 0;
    uint32_t channel = 0;
    uint32_t ack_tag = 0;
    uint32_t cache_seq = 0;
    uint32_t sec = 0;
    uint32_t frame_in_sec = 0;
    uint32_t kind = 1;
    uint32_t link_tag = 0;
};
// Writes the 128-byte head of a data body of body_len bytes (head included).
void Write_Vido_Head(uint8_t* p, uint32_t body_len, const VidoHead& h);

}  // namespace vistrel::sim
