// The setup records of the command service's setup mode: bitrate, PPPoE,
// dynamic DNS, e-mail and second e-mail, each read and written at its named
// offsets over its fixed bytes. The builders here refuse what does not fit
// instead of sending it cut or empty: an empty user name or password would
// overwrite the credentials the recorder holds.
//
// Passwords are user data: they live in these records in memory only and are
// never logged or written to disk.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "core/bytes.h"
#include "services/setup_page_table.h"  // the setup type codes

namespace vistrel {

// --- Bitrate record, 4 bytes ------------------------------------------------
constexpr size_t kBitrateRecordSize = 4;
constexpr size_t kBitrateLevelAt = 0;  // u32: index in the bitrate list; 9 at start
constexpr uint32_t kBitrateLevelAtStart = 9;
constexpr int32_t kBitrateLevels = 10;  // the entries of the bitrate page's list

// --- PPPoE record, 68 bytes -------------------------------------------------
constexpr size_t kPppoeRecordSize = 68;
constexpr size_t kPppoeModeAt = 0;  // u16: 0 off, 1 on
constexpr size_t kPppoeUserNameAt = 4;
constexpr size_t kPppoePasswordAt = 36;
constexpr size_t kPppoeTextSize = 32;  // each text NUL-terminated inside

// --- DDNS record, 116 bytes -------------------------------------------------
constexpr size_t kDdnsRecordSize = 116;
constexpr size_t kDdnsProviderAt = 2;  // u16: 0 off, 1 and 3 public providers, 2 the brand's own
constexpr size_t kDdnsUserNameAt = 4;
constexpr size_t kDdnsPasswordAt = 36;
constexpr size_t kDdnsHostNameAt = 68;
constexpr size_t kDdnsTextSize = 32;
constexpr size_t kDdnsHostSize = 48;

// --- E-mail record, 256 bytes -----------------------------------------------
constexpr size_t kSmtpRecordSize = 256;
constexpr size_t kSmtpKindAt = 0;  // u8: 0x14
constexpr size_t kSmtpUseAt = 1;   // u8: 9 settings, 0x10 test request
constexpr size_t kSmtpFieldsAt = 2;
constexpr size_t kSmtpFieldsEnd = 254;  // twelve NUL-terminated texts end before here
constexpr size_t kSmtpTestCountAt = 254;
constexpr size_t kSmtpLastAt = 255;  // u8: 0
constexpr uint8_t kSmtpKind = 0x14;
constexpr uint8_t kSmtpUseSettings = 9;
constexpr uint8_t kSmtpUseTest = 0x10;
constexpr int kSmtpFields = 12;
// The text fields in record order.
enum Smtp_Field : int {
    kSmtpMode = 0,  // one digit: 0 off, 1 on, 2 the default mail server
    kSmtpServer,
    kSmtpPort,  // as typed
    kSmtpUser,
    kSmtpPassword,
    kSmtpCheck,  // one digit: 1 checked
    kSmtpSender,
    kSmtpReceiver1,
    kSmtpReceiver2,
    kSmtpReceiver3,
    kSmtpSubject,
    kSmtpLocation,
};
// A field's name, for messages ("SMTP server", "password", ...).
const char* Smtp_Field_Name(int field);

// --- Second e-mail record, 256 bytes ----------------------------------------
constexpr size_t kSmtp2RecordSize = 256;
constexpr size_t kSmtp2ValueAt = 0;  // i16: 0..60
constexpr int32_t kSmtp2Max = 60;

using Bitrate_Bytes = std::span<uint8_t, kBitrateRecordSize>;
using Pppoe_Bytes = std::span<uint8_t, kPppoeRecordSize>;
using Ddns_Bytes = std::span<uint8_t, kDdnsRecordSize>;
using Smtp_Bytes = std::span<uint8_t, kSmtpRecordSize>;
using Smtp2_Bytes = std::span<uint8_t, kSmtp2RecordSize>;

struct Setup_PPPoE {
    uint16_t mode = 0;
    std::string user_name;
    std::string password;
};

struct Setup_DDNS {
    uint16_t provider = 0;
    std::string user_name;
    std::string password;
    std::string host_name;
};

// An e-mail record as read: valid when its kind byte is 0x14 and its use 9
// or 0x10; `count` fields were found (a field missing from a short record is
// left empty).
struct Setup_SMTP {
    bool valid = false;
    uint8_t use = 0;
    int count = 0;
    std::array<std::string, kSmtpFields> fields;
    uint8_t test_count = 0;
};

// The setup records as the client holds them, wire layouts kept as bytes.
// A record type of the recorder's setup is added here and in
// Setup_Record_Slots, which gives the command service its type table.
struct Setup_Record_Bytes {
    uint8_t bitrate_record[kBitrateRecordSize] = {};
    uint8_t pppoe_record[kPppoeRecordSize] = {};
    uint8_t ddns_record[kDdnsRecordSize] = {};
    uint8_t smtp_record[kSmtpRecordSize] = {};
    uint8_t smtp2_record[kSmtp2RecordSize] = {};
};

// One record of Setup_Record_Bytes with its type code.
struct Setup_Record_Slot {
    uint32_t type;
    uint8_t* bytes;
    uint32_t size;
};
constexpr int kSetupRecordTypes = 5;
// Every record of `b`, lowest type code first.
std::array<Setup_Record_Slot, kSetupRecordTypes> Setup_Record_Slots(Setup_Record_Bytes& b);

// Every setup record as the client holds it, decoded.
struct Setup_Records {
    uint32_t bitrate_level = 0;  // the stored list index (0 to 9 on the page's list)
    Setup_PPPoE pppoe;
    Setup_DDNS ddns;
    Setup_SMTP smtp;
    int32_t smtp_interval = 0;  // the second e-mail record, 0 to 60
};

// Every record of `b`, decoded.
Setup_Records Read_Setup_Records(const Setup_Record_Bytes& b);

uint32_t Read_Bitrate_Record(std::span<const uint8_t, kBitrateRecordSize> b);
void Write_Bitrate_Record(uint32_t level, Bitrate_Bytes b);

// Texts are read up to their NUL or the field's last byte, never past it.
Setup_PPPoE Read_PPPoE_Record(std::span<const uint8_t, kPppoeRecordSize> b);
Setup_DDNS Read_DDNS_Record(std::span<const uint8_t, kDdnsRecordSize> b);
Setup_SMTP Read_SMTP_Record(std::span<const uint8_t, kSmtpRecordSize> b);
// The second record's value clamped to 0..60.
int32_t Read_SMTP2_Record(std::span<const uint8_t, kSmtp2RecordSize> b);

// A text of `length` bytes fits a field of `size` bytes when at most
// `size` - 1 characters survive. The recorder's records have always cut a
// text of exactly `size` characters to `size` - 1; a longer one is refused.
constexpr bool Setup_Text_Refused(size_t length, size_t size) {
    return length > size;
}

// Writes the mode or provider and the texts (each field zeroed first); the
// reserved word is carried through as the recorder sent it. Returns null, or
// the name of the first text too long for its field, in which case the
// record is left as it was.
const char* Write_PPPoE_Record(const Setup_PPPoE& r, Pppoe_Bytes b);
const char* Write_DDNS_Record(const Setup_DDNS& r, Ddns_Bytes b);
// Writes the whole record from the twelve field texts. Returns -1, or the
// index of the first field that does not end before byte 254, in which case
// the record is left as it was.
[[nodiscard]] int Write_SMTP_Record(const std::array<std::string, kSmtpFields>& fields, bool test,
                                    uint8_t test_count, Smtp_Bytes b);
// Writes the value clamped to 0..60, the rest zero.
void Write_SMTP2_Record(int32_t value, Smtp2_Bytes b);

// Whether the record the recorder answered an applied Write with holds the
// values the client sent (`sent`, the local record): the fields a page sets,
// never the reserved bytes or the e-mail test count. An e-mail test request
// is answered with the recorder's settings, not the request, so any echo of
// one holds it.
[[nodiscard]] bool Setup_Echo_Holds(uint32_t type, const uint8_t* sent, const uint8_t* echo);

// How the setup pages show a record: the e-mail port text as a number (25
// when empty, at most 65535), the e-mail mode's list index (0 off, 1 on, 2
// the default server, which only the brand variant, logo word 1, offers)
// and the DDNS list index of a provider (0 off, 1 providers 1 and 2, 2
// provider 3).
uint32_t Smtp_Port_Shown(const std::string& port);
// The brand variant of the setup pages (its own DDNS service and default
// mail server) is a logo word of exactly 1; pages and apply share this rule,
// so an entry is always sent as the service the page showed.
[[nodiscard]] inline bool Brand_Variant(uint32_t logo) {
    return logo == 1;
}
[[nodiscard]] int32_t Smtp_Mode_Shown(const std::string& mode, uint32_t logo);
[[nodiscard]] int32_t Ddns_Index_Shown(uint16_t provider);

}  // namespace vistrel
