#include "services/icmd_setup_records.h"

#include <algorithm>
#include <cstring>

namespace vistrel {

namespace {

// A NUL-terminated text of a fixed field, never read past the field.
template <size_t At, size_t Size, size_t N>
std::string Get_Text(std::span<const uint8_t, N> record) {
    const std::span<const uint8_t, Size> field = field_bytes<At, Size>(record);
    const auto* p = reinterpret_cast<const char*>(field.data());
    // A field filled to its last byte has no NUL, and then all Size bytes become the text.
    return std::string(p, strnlen(p, Size));
}

// Copies a text that fits (checked by the caller) and zeroes the rest of the
// field; the field's last byte is always 0.
template <size_t At, size_t Size, size_t N>
void Put_Text(std::span<uint8_t, N> record, const std::string& text) {
    const std::span<uint8_t, Size> field = field_bytes<At, Size>(record);
    std::memset(field.data(), 0, Size);
    // The cap keeps the copy inside the field and its final zero intact, even if a caller's check
    // let a longer text through.
    std::memcpy(field.data(), text.data(), std::min(text.size(), Size - 1));
}

uint16_t Get_U16(const uint8_t* p) {
    return get_u16le(p);
}

}  // namespace

const char* Smtp_Field_Name(int field) {
    static constexpr const char* kNames[kSmtpFields] = {
        "mode",   "SMTP server", "SMTP port",  "user name",  "password", "e-mail check box",
        "sender", "receiver 1",  "receiver 2", "receiver 3", "subject",  "location",
    };
    // The -1 that Write_SMTP_Record returns on success gives an empty name here.
    return field >= 0 && field < kSmtpFields ? kNames[field] : "";
}

uint32_t Read_Bitrate_Record(std::span<const uint8_t, kBitrateRecordSize> b) {
    return get_u32le<kBitrateLevelAt>(b);
}

void Write_Bitrate_Record(uint32_t level, Bitrate_Bytes b) {
    put_u32le<kBitrateLevelAt>(b, level);
}

Setup_PPPoE Read_PPPoE_Record(std::span<const uint8_t, kPppoeRecordSize> b) {
    Setup_PPPoE r;
    r.mode = Get_U16(b.data() + kPppoeModeAt);
    r.user_name = Get_Text<kPppoeUserNameAt, kPppoeTextSize>(b);
    r.password = Get_Text<kPppoePasswordAt, kPppoeTextSize>(b);
    return r;
}

Setup_DDNS Read_DDNS_Record(std::span<const uint8_t, kDdnsRecordSize> b) {
    Setup_DDNS r;
    r.provider = Get_U16(b.data() + kDdnsProviderAt);
    r.user_name = Get_Text<kDdnsUserNameAt, kDdnsTextSize>(b);
    r.password = Get_Text<kDdnsPasswordAt, kDdnsTextSize>(b);
    r.host_name = Get_Text<kDdnsHostNameAt, kDdnsHostSize>(b);
    return r;
}

Setup_SMTP Read_SMTP_Record(std::span<const uint8_t, kSmtpRecordSize> b) {
    Setup_SMTP r;
    r.use = b[kSmtpUseAt];
    r.test_count = b[kSmtpTestCountAt];
    r.valid = b[kSmtpKindAt] == kSmtpKind && (r.use == kSmtpUseSettings || r.use == kSmtpUseTest);
    if (!r.valid) return r;
    // Up to twelve texts from byte 2 on, each ended by its NUL; a text
    // without one before byte 254 (the test count) is not a field, as the
    // writer never lets one reach it.
    size_t at = kSmtpFieldsAt;
    while (r.count < kSmtpFields && at < kSmtpFieldsEnd) {
        const auto* p = reinterpret_cast<const char*>(b.data() + at);
        const size_t length = strnlen(p, kSmtpFieldsEnd - at);
        if (at + length >= kSmtpFieldsEnd) break;
        r.fields[static_cast<size_t>(r.count++)].assign(p, length);
        at += length + 1;
    }
    return r;
}

int32_t Read_SMTP2_Record(std::span<const uint8_t, kSmtp2RecordSize> b) {
    // The stored word is signed: 0xFFFF reads as -1 and is then raised to 0.
    const auto value = static_cast<int16_t>(Get_U16(b.data() + kSmtp2ValueAt));
    return std::clamp<int32_t>(value, 0, kSmtp2Max);
}

// Returns nullptr on success, otherwise the name of the first text refused, with b unchanged.
// Bytes outside the three fields keep their old content.
const char* Write_PPPoE_Record(const Setup_PPPoE& r, Pppoe_Bytes b) {
    if (Setup_Text_Refused(r.user_name.size(), kPppoeTextSize)) return "PPPoE user name";
    if (Setup_Text_Refused(r.password.size(), kPppoeTextSize)) return "PPPoE password";
    put_u16le<kPppoeModeAt>(b, r.mode);
    Put_Text<kPppoeUserNameAt, kPppoeTextSize>(b, r.user_name);
    Put_Text<kPppoePasswordAt, kPppoeTextSize>(b, r.password);
    return nullptr;
}

const char* Write_DDNS_Record(const Setup_DDNS& r, Ddns_Bytes b) {
    if (Setup_Text_Refused(r.user_name.size(), kDdnsTextSize)) return "DDNS user name";
    if (Setup_Text_Refused(r.password.size(), kDdnsTextSize)) return "DDNS password";
    if (Setup_Text_Refused(r.host_name.size(), kDdnsHostSize)) return "DDNS host name";
    put_u16le<kDdnsProviderAt>(b, r.provider);
    Put_Text<kDdnsUserNameAt, kDdnsTextSize>(b, r.user_name);
    Put_Text<kDdnsPasswordAt, kDdnsTextSize>(b, r.password);
    Put_Text<kDdnsHostNameAt, kDdnsHostSize>(b, r.host_name);
    return nullptr;
}

// Returns -1 on success, otherwise the index of the first text that holds a NUL or no longer fits.
int Write_SMTP_Record(const std::array<std::string, kSmtpFields>& fields, bool test,
                      uint8_t test_count, Smtp_Bytes b) {
    // Check first, so that a refused record leaves the old one whole.
    size_t end = kSmtpFieldsAt;
    for (int i = 0; i < kSmtpFields; ++i) {
        const std::string& text = fields[static_cast<size_t>(i)];
        // A NUL inside a text would split it into two fields at the recorder.
        if (text.find('\0') != std::string::npos) return i;
        // Each text costs its length plus one NUL, so twelve empty texts still take 12 bytes.
        // Ending exactly at kSmtpFieldsEnd is allowed.
        end += text.size() + 1;
        if (end > kSmtpFieldsEnd) return i;
    }
    // The loop below copies no terminators; the NUL after each text is a zero left by this fill.
    std::memset(b.data(), 0, b.size());
    b[kSmtpKindAt] = kSmtpKind;
    b[kSmtpUseAt] = test ? kSmtpUseTest : kSmtpUseSettings;
    size_t at = kSmtpFieldsAt;
    for (const std::string& text : fields) {
        std::memcpy(b.data() + at, text.data(), text.size());
        at += text.size() + 1;
    }
    b[kSmtpTestCountAt] = test_count;
    b[kSmtpLastAt] = 0;
    return -1;
}

void Write_SMTP2_Record(int32_t value, Smtp2_Bytes b) {
    std::memset(b.data(), 0, b.size());
    // Clamping has to come before the narrowing: 65537 cut to 16 bits first would be stored as 1
    // instead of the maximum.
    put_u16le<kSmtp2ValueAt>(
        b, static_cast<uint16_t>(static_cast<int16_t>(std::clamp(value, 0, kSmtp2Max))));
}

// An empty text shows 25. Otherwise the leading digits count, so "80x" gives 80 and a text
// starting with a letter gives 0.
uint32_t Smtp_Port_Shown(const std::string& port) {
    if (port.empty()) return 25;
    uint64_t value = 0;
    for (char c : port) {
        if (c < '0' || c > '9') break;
        // Capping at every digit keeps value small, so a digit string of any length cannot
        // overflow it.
        value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(c - '0'), 65535);
    }
    return static_cast<uint32_t>(value);
}

int32_t Smtp_Mode_Shown(const std::string& mode, uint32_t logo) {
    const int32_t index = mode == "2" ? 2 : mode == "1" ? 1 : 0;
    return !Brand_Variant(logo) && index != 0 ? 1 : index;
}

// Providers 1 and 2 share index 1, so the stored provider cannot be recovered from the index.
int32_t Ddns_Index_Shown(uint16_t provider) {
    if (provider == 3) return 2;
    return provider == 1 || provider == 2 ? 1 : 0;
}

namespace {

// The byte ranges of a record that carry what a page set.
struct Set_Span {
    size_t at;
    size_t size;
};

bool Same(const uint8_t* a, const uint8_t* b, std::initializer_list<Set_Span> spans) {
    for (const Set_Span& s : spans) {
        if (std::memcmp(a + s.at, b + s.at, s.size) != 0) return false;
    }
    return true;
}

}  // namespace

bool Setup_Echo_Holds(uint32_t type, const uint8_t* sent, const uint8_t* echo) {
    switch (type) {
        case kSetupTypeBitrate:
            return Same(sent, echo, {{kBitrateLevelAt, 4}});
        case kSetupTypePppoe:
            return Same(sent, echo, {{kPppoeModeAt, 2}, {kPppoeUserNameAt, kPppoeTextSize * 2}});
        case kSetupTypeDdns:
            return Same(
                sent, echo,
                {{kDdnsProviderAt, 2}, {kDdnsUserNameAt, kDdnsTextSize * 2 + kDdnsHostSize}});
        case kSetupTypeSmtp:
            if (sent[kSmtpUseAt] == kSmtpUseTest) return true;
            return Same(sent, echo, {{kSmtpKindAt, kSmtpFieldsEnd}});
        case kSetupTypeSmtp2:
            return Same(sent, echo, {{kSmtp2ValueAt, 2}});
        default:
            return false;
    }
}

std::array<Setup_Record_Slot, kSetupRecordTypes> Setup_Record_Slots(Setup_Record_Bytes& b) {
    return {{
        {kSetupTypeBitrate, b.bitrate_record, kBitrateRecordSize},
        {kSetupTypePppoe, b.pppoe_record, kPppoeRecordSize},
        {kSetupTypeDdns, b.ddns_record, kDdnsRecordSize},
        {kSetupTypeSmtp, b.smtp_record, kSmtpRecordSize},
        {kSetupTypeSmtp2, b.smtp2_record, kSmtp2RecordSize},
    }};
}

Setup_Records Read_Setup_Records(const Setup_Record_Bytes& b) {
    Setup_Records r;
    r.bitrate_level = Read_Bitrate_Record(b.bitrate_record);
    r.pppoe = Read_PPPoE_Record(b.pppoe_record);
    r.ddns = Read_DDNS_Record(b.ddns_record);
    r.smtp = Read_SMTP_Record(b.smtp_record);
    r.smtp_interval = Read_SMTP2_Record(b.smtp2_record);
    return r;
}

}  // namespace vistrel
