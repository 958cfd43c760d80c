// The recorder's setup pages in one table: each page's number (the tabs of
// the window's setup view), the name the command line gives it and the
// record types it reads, and the codes by which an arriving record tells the
// setup pages which one came. A page of the recorder's setup is added here,
// once, and read by the services, the engine and both front ends. Plain
// values, so a front end may see them through the engine's face.
#pragma once

#include <cstdint>

namespace vistrel {

// The pages, and what an Apply of each takes (Setup_Apply):
//   1 bitrate:  values[0] list index
//   2 PPPoE:    values[0] mode; strings user name, password
//   3 DDNS:     values[0] list index; strings user name, password, host name
//   4 e-mail:   values[0] mode, values[1] second list entry; count the check
//               box; strings server, port, user, password, sender,
//               receivers 1 to 3, subject, location
//   5 titles:   starts the title upload
//   7 e-mail test: as page 4, the test request only
constexpr int32_t kSetupPageBitrate = 1;
constexpr int32_t kSetupPagePppoe = 2;
constexpr int32_t kSetupPageDdns = 3;
constexpr int32_t kSetupPageSmtp = 4;
constexpr int32_t kSetupPageTitles = 5;
constexpr int32_t kSetupPageNone = 6;
constexpr int32_t kSetupPageSmtpTest = 7;

// Setup type codes (bits; several may be named in one mask).
constexpr uint32_t kSetupTypeBitrate = 1;
constexpr uint32_t kSetupTypePppoe = 2;
constexpr uint32_t kSetupTypeDdns = 4;
constexpr uint32_t kSetupTypeSmtp = 8;
constexpr uint32_t kSetupTypeSmtp2 = 16;

struct Setup_Page_Info {
    int32_t page;      // kSetupPage...
    const char* name;  // as the command line names it
    uint32_t types;    // the record types the page reads, asked for lowest bit first
};

// The pages whose records the recorder's setup mode sends, in the order shown.
inline constexpr Setup_Page_Info kSetupPageRows[] = {
    {kSetupPageBitrate, "bitrate", kSetupTypeBitrate},
    {kSetupPagePppoe, "pppoe", kSetupTypePppoe},
    {kSetupPageDdns, "ddns", kSetupTypeDdns},
    {kSetupPageSmtp, "email", kSetupTypeSmtp | kSetupTypeSmtp2},
};

// The row of `page`, or null.
constexpr const Setup_Page_Info* Find_Setup_Page_Row(int32_t page) {
    for (const Setup_Page_Info& row : kSetupPageRows) {
        if (row.page == page) return &row;
    }
    return nullptr;
}

// The setup-write codes an arriving record leaves for the setup pages: one
// per record type, the two e-mail records together 9, and 5 for the title
// data. The pages take the code once a tick and clear it.
constexpr int32_t kSetupWriteNone = 0;
constexpr int32_t kSetupWriteBitrate = 1;
constexpr int32_t kSetupWritePppoe = 2;
constexpr int32_t kSetupWriteDdns = 3;
constexpr int32_t kSetupWriteSmtp = 4;
constexpr int32_t kSetupWriteTitles = 5;
constexpr int32_t kSetupWriteSmtp2 = 8;
constexpr int32_t kSetupWriteBothSmtp = 9;

// The code after a record of `type` arrived while `current` was waiting.
constexpr int32_t Setup_Write_Code(uint32_t type, int32_t current) {
    switch (type) {
        case kSetupTypeBitrate:
            return kSetupWriteBitrate;
        case kSetupTypePppoe:
            return kSetupWritePppoe;
        case kSetupTypeDdns:
            return kSetupWriteDdns;
        case kSetupTypeSmtp:
            return current == kSetupWriteSmtp2 ? kSetupWriteBothSmtp : kSetupWriteSmtp;
        case kSetupTypeSmtp2:
            return current == kSetupWriteSmtp ? kSetupWriteBothSmtp : kSetupWriteSmtp2;
        default:
            return current;
    }
}

// The record types a code says arrived (none for the title data's code).
constexpr uint32_t Setup_Write_Types(int32_t code) {
    switch (code) {
        case kSetupWriteBitrate:
            return kSetupTypeBitrate;
        case kSetupWritePppoe:
            return kSetupTypePppoe;
        case kSetupWriteDdns:
            return kSetupTypeDdns;
        case kSetupWriteSmtp:
            return kSetupTypeSmtp;
        case kSetupWriteSmtp2:
            return kSetupTypeSmtp2;
        case kSetupWriteBothSmtp:
            return kSetupTypeSmtp | kSetupTypeSmtp2;
        default:
            return 0;
    }
}

}  // namespace vistrel
