// Fuzz target for the setup records: setup bodies as the recorder's Backs and
// Writes of the setup mode bring them (bitrate, PPPoE, DDNS, e-mail, second
// e-mail, any bytes at all), taken in by the command service, then every
// record read as the setup pages and the command-line tool read it, and
// written back from what was read, as a user's apply of an unchanged page
// does. An input is a run of arrivals, each:
//   byte 0   bits 0-2 the setup type: 0..4 the five records, 5 a type word
//            from the next four bytes, 6 type 0, 7 two types in one mask;
//            bit 3 the target puts the right check sum in the head; bit 4 the
//            head's length word comes from the next four bytes (else the
//            record's whole length); bit 5 the page was applied first, so the
//            arrival is the recorder's echo of it
//   then     a u16 count of record bytes (little-endian), and those bytes
// Nothing may read outside the body or the records, a text read is always
// shorter than its field, the values shown stay within their lists, and a
// record written back from what was read reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/A_Function.h"
#include "core/bytes.h"
#include "core/time_source.h"
#include "engine/engine.h"
#include "engine/headless_window.h"
#include "net/inet_lan.h"
#include "net/lan_service.h"
#include "services/Setup_Apply.h"
#include "services/icmd_command_service.h"
#include "services/icmd_layout.h"
#include "services/icmd_setup_records.h"
#include "services/inet_command_service.h"

namespace {

using namespace vistrel;

// An invariant that does not hold is a finding: the line says which.
void Check_At(bool holds, int line) {
    if (holds) return;
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
}
#define Check(holds) Check_At((holds), __LINE__)

constexpr uint32_t kSession = 0x5E70;
constexpr uint32_t kTypes[] = {kSetupTypeBitrate, kSetupTypePppoe, kSetupTypeDdns, kSetupTypeSmtp,
                               kSetupTypeSmtp2};
constexpr uint8_t kTypeMask = 0x07;
constexpr uint8_t kRepairSum = 0x08;
constexpr uint8_t kLengthFromInput = 0x10;
constexpr uint8_t kAppliedFirst = 0x20;
constexpr size_t kLargestRecord = kSmtpRecordSize;

struct Rig {
    ManualTimeSource time{1'700'000'000'000'000ull};
    HeadlessWindow window;
    std::unique_ptr<Engine> engine = std::make_unique<Engine>(time, window);
    Engine& e = *engine;

    void Reset() {
        ILAN_Init(e);
        INET_Init(e);
        ICMD_Init(e);
        Start_C_Time(e.clocks, e.time, 1);
        ILAN_PIVOT_STRUCT_H& record = e.ilan_pivot[0];
        record.session_number = kSession;
        record.login_state = kLoggedIn;
        e.isSetupSuccessful = 0;
        e.Setup_Write_flag = 0;
    }
    ICMD_PIVOT_STRUCT_H& state() { return e.icmd.icmd_pivot[0]; }
};

uint32_t Record_Length(uint32_t type) {
    switch (type) {
        case kSetupTypeBitrate:
            return kSetupBitrateSize;
        case kSetupTypePppoe:
            return kSetupPppoeSize;
        case kSetupTypeDdns:
            return kSetupDdnsSize;
        case kSetupTypeSmtp:
            return kSetupSmtpSize;
        case kSetupTypeSmtp2:
            return kSetupSmtp2Size;
        default:
            return 0;
    }
}

// The page a record belongs to.
int32_t Page_Of(uint32_t type) {
    switch (type) {
        case kSetupTypeBitrate:
            return kSetupPageBitrate;
        case kSetupTypePppoe:
            return kSetupPagePppoe;
        case kSetupTypeDdns:
            return kSetupPageDdns;
        default:
            return kSetupPageSmtp;
    }
}

// A text as a record written back holds it: one that filled its whole field
// is cut before the field's last byte, as the records have always done.
std::string Kept(const std::string& text, size_t field) {
    return text.substr(0, field - 1);
}

// Applies the page of `type` unchanged, as a user's apply of what the page
// shows, and checks that the records then read back what was read.
void Apply_Unchanged(Rig& rig, uint32_t type) {
    ICMD_PIVOT_STRUCT_H& s = rig.state();
    const uint32_t logo = get_u32le(rig.e.inet.inet_pivot[0].second_reply + kInetLogoAt);
    const int32_t page = Page_Of(type);
    if (page == kSetupPageBitrate) {
        // A level beyond the page's list (a recorder's stray value) is
        // refused unsent and leaves the record as it was.
        const uint32_t stored = Read_Bitrate_Record(s.bitrate_record);
        const int32_t level = static_cast<int32_t>(stored);
        const bool offered = stored < static_cast<uint32_t>(kBitrateLevels);
        Check((Setup_Apply(rig.e, 0, page, &level, 1, nullptr) == 0) == offered);
        Check(Read_Bitrate_Record(s.bitrate_record) == stored);
    } else if (page == kSetupPagePppoe) {
        const Setup_PPPoE r = Read_PPPoE_Record(s.pppoe_record);
        const int32_t mode = r.mode;
        const char* strings[] = {r.user_name.c_str(), r.password.c_str()};
        Check(Setup_Apply(rig.e, 0, page, &mode, 1, strings) == 0);
        const Setup_PPPoE again = Read_PPPoE_Record(s.pppoe_record);
        Check(again.mode == r.mode && again.user_name == Kept(r.user_name, kPppoeTextSize) &&
              again.password == Kept(r.password, kPppoeTextSize));
    } else if (page == kSetupPageDdns) {
        const Setup_DDNS r = Read_DDNS_Record(s.ddns_record);
        const int32_t entry = Ddns_Index_Shown(r.provider);
        const char* strings[] = {r.user_name.c_str(), r.password.c_str(), r.host_name.c_str()};
        Check(Setup_Apply(rig.e, 0, page, &entry, 1, strings) == 0);
        const Setup_DDNS again = Read_DDNS_Record(s.ddns_record);
        Check(again.user_name == Kept(r.user_name, kDdnsTextSize) &&
              again.password == Kept(r.password, kDdnsTextSize) &&
              again.host_name == Kept(r.host_name, kDdnsHostSize) &&
              Ddns_Index_Shown(again.provider) == entry);
    } else {
        const Setup_SMTP r = Read_SMTP_Record(s.smtp_record);
        const auto& f = r.fields;
        const int32_t values[] = {r.valid ? Smtp_Mode_Shown(f[kSmtpMode], logo) : 0,
                                  Read_SMTP2_Record(s.smtp2_record)};
        const int32_t checked = f[kSmtpCheck] == "1" ? 1 : 0;
        const char* strings[] = {f[kSmtpServer].c_str(),    f[kSmtpPort].c_str(),
                                 f[kSmtpUser].c_str(),      f[kSmtpPassword].c_str(),
                                 f[kSmtpSender].c_str(),    f[kSmtpReceiver1].c_str(),
                                 f[kSmtpReceiver2].c_str(), f[kSmtpReceiver3].c_str(),
                                 f[kSmtpSubject].c_str(),   f[kSmtpLocation].c_str()};
        // Fields that filled the record may not fit again with the NULs of
        // the ones it lacked: a refusal then leaves the record as it was.
        const std::vector<uint8_t> before(s.smtp_record, s.smtp_record + kSmtpRecordSize);
        const char* refused = nullptr;
        if (Setup_Apply(rig.e, 0, page, values, checked, strings, &refused) != 0) {
            Check(refused != nullptr);
            Check(std::memcmp(before.data(), s.smtp_record, kSmtpRecordSize) == 0);
            return;
        }
        const Setup_SMTP again = Read_SMTP_Record(s.smtp_record);
        Check(again.valid);
        for (int i : {kSmtpServer, kSmtpUser, kSmtpPassword, kSmtpSender, kSmtpReceiver1,
                      kSmtpReceiver2, kSmtpReceiver3, kSmtpSubject, kSmtpLocation}) {
            Check(again.fields[i] == f[i]);
        }
        Check(Read_SMTP2_Record(s.smtp2_record) == values[1]);
    }
}

// Every record as the pages read it: texts inside their fields, the shown
// values inside their lists.
void Read_All(Rig& rig) {
    ICMD_PIVOT_STRUCT_H& s = rig.state();
    const Setup_PPPoE p = Read_PPPoE_Record(s.pppoe_record);
    Check(p.user_name.size() <= kPppoeTextSize && p.password.size() <= kPppoeTextSize);
    const Setup_DDNS d = Read_DDNS_Record(s.ddns_record);
    Check(d.user_name.size() <= kDdnsTextSize && d.password.size() <= kDdnsTextSize &&
          d.host_name.size() <= kDdnsHostSize);
    const int32_t entry = Ddns_Index_Shown(d.provider);
    Check(entry >= 0 && entry <= 2);
    const Setup_SMTP m = Read_SMTP_Record(s.smtp_record);
    Check(m.count >= 0 && m.count <= kSmtpFields);
    size_t text = 0;
    for (const std::string& f : m.fields) text += f.size() + 1;
    Check(!m.valid || text <= kSmtpFieldsEnd - kSmtpFieldsAt + kSmtpFields);
    for (uint32_t logo : {0u, 1u, 3u}) {
        const int32_t mode = Smtp_Mode_Shown(m.fields[kSmtpMode], logo);
        Check(mode >= 0 && mode <= 2);
    }
    Check(Smtp_Port_Shown(m.fields[kSmtpPort]) <= 65535);
    const int32_t interval = Read_SMTP2_Record(s.smtp2_record);
    Check(interval >= 0 && interval <= kSmtp2Max);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Rig rig;
    rig.Reset();
    Engine& e = rig.e;
    static uint8_t body[kIcmdSetupHeadSize + kLargestRecord + 64];
    size_t at = 0;
    while (at + 3 <= size) {
        const uint8_t how = data[at++];
        const uint8_t kind = how & kTypeMask;
        uint32_t type = kind < 5 ? kTypes[kind] : kind == 6 ? 0 : kSetupTypePppoe | kSetupTypeDdns;
        if (kind == 5 && at + 4 <= size) {
            type = get_u32le(data + at);
            at += 4;
        }
        uint32_t length_word = kIcmdSetupHeadSize + Record_Length(type);
        if ((how & kLengthFromInput) != 0 && at + 4 <= size) {
            length_word = get_u32le(data + at);
            at += 4;
        }
        if (at + 2 > size) break;
        size_t n = get_u16le(data + at);
        at += 2;
        n = std::min({n, size - at, sizeof body - kIcmdSetupHeadSize});
        std::memset(body, 0, sizeof body);
        std::memcpy(body + kIcmdSetupHeadSize, data + at, n);
        at += n;
        // Unrepaired, the sum is the record's last four bytes: seldom right.
        uint32_t sum = n >= 4 ? get_u32le(data + at - 4) : 0;
        if ((how & kRepairSum) != 0) {
            sum = Check_Sum_Process(body + kIcmdSetupHeadSize,
                                    std::min<uint32_t>(Record_Length(type), kLargestRecord));
        }
        Write_ICMD_Setup_Head({type, length_word, sum}, fixed_bytes<kIcmdSetupHeadSize>(body));
        ICMD_PIVOT_STRUCT_H& s = rig.state();
        const std::vector<uint8_t> pending_before(s.pppoe_record,
                                                  s.pppoe_record + kPppoeRecordSize);
        if ((how & kAppliedFirst) != 0) s.pending_mask |= type;
        const uint32_t got = write_ICMD_Mode_Setup(
            e, body, static_cast<uint32_t>(kIcmdSetupHeadSize + n), s, kIcmdBack, kUseSetup);
        Check(got == type);
        // The echo of an applied record confirms it, never overwrites it.
        if ((how & kAppliedFirst) != 0 && type == kSetupTypePppoe) {
            Check(std::memcmp(pending_before.data(), s.pppoe_record, kPppoeRecordSize) == 0);
        }
        Read_All(rig);
        if (Record_Length(type) != 0) Apply_Unchanged(rig, type);
        // What the applies queued leaves the send cache in one piece.
        ILAN_PSnd_Cache_Init(e, 0);
        s.pending_mask = 0;
    }
    return 0;
}
