#include "services/Setup_Apply.h"

#include <array>
#include <string>

#include "services/icmd_setup_records.h"
#include "services/inet_command_service.h"
#include "services/services_state.h"

namespace vistrel {

// ICMD_Init registers these records with the kSetup lengths, so a record size that differs stops
// the build instead of sending a cut or overlong record.
static_assert(kSetupBitrateSize == kBitrateRecordSize);
static_assert(kSetupPppoeSize == kPppoeRecordSize);
static_assert(kSetupDdnsSize == kDdnsRecordSize);
static_assert(kSetupSmtpSize == kSmtpRecordSize);
static_assert(kSetupSmtp2Size == kSmtp2RecordSize);

namespace {

// DDNS list entries of the setup page.
constexpr int32_t kDdnsEntryFirst = 1;   // the first public provider, or the brand's own
constexpr int32_t kDdnsEntrySecond = 2;  // the second public provider
constexpr int kSmtpStrings = 10;

std::string Text(const char* const* strings, int i) {
    if (strings == nullptr || strings[i] == nullptr) return {};
    return strings[i];
}

void Refuse(const char** refused_field, const char* name) {
    if (refused_field != nullptr) *refused_field = name;
}

// Entry 1 is the brand's own DDNS service only where the page listed it.
bool Brand_Logo(const Services_State& e, int32_t connection) {
    return Brand_Variant(get_u32le(e.inet.inet_pivot[connection].second_reply + kInetLogoAt));
}

// Entry 1 gives provider 2 when the logo bit is set and 1 when it is clear; entry 2 gives 3 either
// way, and other entries give 0.
uint16_t DDNS_Provider(const Services_State& e, int32_t connection, int32_t entry) {
    if (entry == kDdnsEntrySecond) return 3;
    if (entry == kDdnsEntryFirst) return Brand_Logo(e, connection) ? 2 : 1;
    return 0;
}

// The twelve e-mail texts from the page's values, check box and ten strings.
std::array<std::string, kSmtpFields> SMTP_Fields(const int32_t* values, int32_t count,
                                                 const char* const* strings) {
    std::array<std::string, kSmtpFields> f;
    // The mode becomes one character, so 2 is written as "2"; only 0 to 9 give a digit.
    f[kSmtpMode] = std::string(1, static_cast<char>('0' + values[0]));
    f[kSmtpCheck] = count == 1 ? "1" : "0";
    // Position i names the field that strings[i] fills, so this order must match the order in
    // which the page passes its strings.
    static constexpr int kFieldOfString[kSmtpStrings] = {
        kSmtpServer,    kSmtpPort,      kSmtpUser,      kSmtpPassword, kSmtpSender,
        kSmtpReceiver1, kSmtpReceiver2, kSmtpReceiver3, kSmtpSubject,  kSmtpLocation};
    for (int i = 0; i < kSmtpStrings; ++i) f[kFieldOfString[i]] = Text(strings, i);
    return f;
}

void Send_Type(Services_State& e, int32_t connection, uint32_t type) {
    ICMD_Command(e, e.ilan_pivot[connection].session_number, kIcmdWrite, kModeSetup, type);
}

// Builds the e-mail record (a settings record or a test request) and counts
// a test; refuses a record whose texts do not all fit.
bool Build_SMTP(Services_State& e, ICMD_PIVOT_STRUCT_H& state, const int32_t* values, int32_t count,
                const char* const* strings, bool test, const char** refused) {
    // Only the low byte of the count goes into the record: after 255 tests the next one carries 0.
    // The stored count moves on only once the record is accepted, so a refused test uses no
    // number.
    const uint32_t tests = e.icmd.smtp_test_count + (test ? 1 : 0);
    const int bad = Write_SMTP_Record(SMTP_Fields(values, count, strings), test,
                                      static_cast<uint8_t>(tests), state.smtp_record);
    if (bad >= 0) {
        Refuse(refused, Smtp_Field_Name(bad));
        return false;
    }
    e.icmd.smtp_test_count = tests;
    state.pending_mask |= kSetupTypeSmtp;
    return true;
}

// The e-mail port as typed: digits only, 1 to 65535. The field a user sees
// stops at 65535, so a larger number is refused rather than sent as typed.
bool Smtp_Port_Valid(const std::string& port) {
    if (port.empty() || port.size() > 5) return false;
    uint32_t value = 0;
    for (char c : port) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return value >= 1 && value <= 65535;
}

// Values the recorder does not offer; null when all are within range.
const char* Out_Of_Range(int32_t page, const int32_t* values, const char* const* strings) {
    switch (page) {
        case kSetupPageBitrate:
            return values[0] >= 0 && values[0] < kBitrateLevels ? nullptr
                                                                : "bitrate level (1 to 10)";
        case kSetupPageSmtp:
        case kSetupPageSmtpTest:
            if (!Text(strings, 1).empty() && !Smtp_Port_Valid(Text(strings, 1)))
                return "e-mail server port (1 to 65535)";
            return nullptr;
        default:
            return nullptr;
    }
}

}  // namespace

bool Setup_Allowed(const char* user_id) {
    return user_id != nullptr && std::string(user_id) == "9";
}
void Setup_Change(Services_State& e, int32_t connection, int32_t page) {
    if (connection < 0 || connection >= kConnectionRecords) return;
    const uint32_t user = e.ilan_pivot[connection].session_number;
    ICMD_PIVOT_STRUCT_H& state = e.icmd.icmd_pivot[connection];
    if (const Setup_Page_Info* row = Find_Setup_Page_Row(page)) {
        // One read per record type of the page, lowest type first.
        for (uint32_t type = 1; type != 0 && type <= row->types; type <<= 1) {
            if ((row->types & type) != 0) ICMD_Command(e, user, kIcmdRead, kModeSetup, type);
        }
    } else if (page == kSetupPageTitles) {
        VDTT_PIVOT_STRUCT_H& titles = e.vdtt.vdtt_pivot[connection];
        if (titles.upload_active == 0) titles.title_request = kTitleRequestDownload;
    } else {
        state.pending_mask = 0;
    }
}

int32_t Setup_Apply(Services_State& e, int32_t connection, int32_t page, const int32_t* values,
                    int32_t count, const char* const* strings, const char** refused_field) {
    if (connection < 0 || connection >= kConnectionRecords) return 0;
    ICMD_PIVOT_STRUCT_H& state = e.icmd.icmd_pivot[connection];
    if (const char* bad = Out_Of_Range(page, values, strings)) {
        Refuse(refused_field, bad);
        return -1;
    }
    switch (page) {
        case kSetupPageBitrate:
            state.pending_mask |= kSetupTypeBitrate;
            Write_Bitrate_Record(static_cast<uint32_t>(values[0]), state.bitrate_record);
            Send_Type(e, connection, kSetupTypeBitrate);
            return 0;
        case kSetupPagePppoe: {
            Setup_PPPoE r{static_cast<uint16_t>(values[0]), Text(strings, 0), Text(strings, 1)};
            if (const char* bad = Write_PPPoE_Record(r, state.pppoe_record)) {
                Refuse(refused_field, bad);
                return -1;
            }
            state.pending_mask |= kSetupTypePppoe;
            Send_Type(e, connection, kSetupTypePppoe);
            return 0;
        }
        case kSetupPageDdns: {
            Setup_DDNS r{DDNS_Provider(e, connection, values[0]), Text(strings, 0),
                         Text(strings, 1), Text(strings, 2)};
            if (const char* bad = Write_DDNS_Record(r, state.ddns_record)) {
                Refuse(refused_field, bad);
                return -1;
            }
            state.pending_mask |= kSetupTypeDdns;
            Send_Type(e, connection, kSetupTypeDdns);
            return 0;
        }
        case kSetupPageSmtp:
            if (!Build_SMTP(e, state, values, count, strings, false, refused_field)) return -1;
            Send_Type(e, connection, kSetupTypeSmtp);
            Write_SMTP2_Record(values[1], state.smtp2_record);
            Send_Type(e, connection, kSetupTypeSmtp2);
            return 0;
        case kSetupPageTitles:
            Video_Title_Apply(e, connection);
            return 0;
        case kSetupPageSmtpTest:
            if (!Build_SMTP(e, state, values, count, strings, true, refused_field)) return -1;
            Send_Type(e, connection, kSetupTypeSmtp);
            return 0;
        default:
            return 0;
    }
}

}  // namespace vistrel
