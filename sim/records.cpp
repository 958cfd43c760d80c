/*
 * Translates between the byte layouts of service records and plain structs, and maps setup, mode
 * and access codes to lengths, indexes and names. Received records pass through
 * Read_Service_Record first, which splits off the sub-head; the readers for named controls and
 * info reports then work on the body it leaves. In the other direction Add_Service_Record reserves
 * the record and writes the sub-head, and its caller fills the body. Readers return false before
 * touching their output when a length does not fit.
 */
#include "sim/records.h"

#include <cstring>

namespace vistrel::sim {

bool Read_Service_Record(const RecordView& r, ServiceRecord* out) {
    if (r.body_len < kSubHeadSize) return false;
    out->session = rd32(r.body + 0);
    out->w1 = rd32(r.body + 4);
    out->w2 = rd32(r.body + 8);
    out->w3 = rd32(r.body + 12);
    out->w4 = rd32(r.body + 16);
    // Points into the record's own bytes without copying, so `out` must not be used after that
    // buffer is gone.
    out->body = r.body + kSubHeadSize;
    out->body_len = r.body_len - kSubHeadSize;
    return true;
}

uint8_t* Add_Service_Record(AnswerWriter& w, uint32_t tag, uint32_t session, uint32_t w1,
                            uint32_t w2, uint32_t w3, uint32_t w4, size_t body_len) {
    uint8_t* p = w.Add_Record(tag, kSubHeadSize + body_len);
    if (p == nullptr) return nullptr;
    wr32(p + 0, session);
    wr32(p + 4, w1);
    wr32(p + 8, w2);
    wr32(p + 12, w3);
    wr32(p + 16, w4);
    return p + kSubHeadSize;
}

void Put_Field_Text(uint8_t* field, const std::string& prefix, const std::string& text) {
    std::string s = prefix + text;
    // The prefix counts towards the 31 characters: "[OS] " leaves 26 for the text.
    if (s.size() > 31) s.resize(31);
    std::memset(field, 0, 32);
    std::memcpy(field, s.data(), s.size());
}

void Fill_Second_Reply(uint8_t* body, const Identity& id) {
    std::memset(body, 0, kInetBody);
    wr32(body + 0, id.channels);
    wr32(body + 4, id.logo);
    // The four text fields are 32 bytes each and lie back to back, from 12 up to 140, where the
    // rate word follows.
    Put_Field_Text(body + 12, "[OS] ", id.os);
    Put_Field_Text(body + 44, "[SN] ", id.serial);
    Put_Field_Text(body + 76, "[B] ", id.board);
    Put_Field_Text(body + 108, "[N] ", id.model);
    // Only 30 frames a second gives 0; any other rate, the default 25 included, gives 1.
    wr32(body + 140, id.fps == 30 ? 0 : 1);
}

// Codes are single bits, so a combination such as 3 counts as unknown. Setup_Record_Index must
// know the same codes.
size_t Setup_Record_Length(uint32_t type) {
    switch (type) {
        case 1:
            return 4;
        case 2:
            return 68;
        case 4:
            return 116;
        case 8:
            return 256;
        case 16:
            return 256;
        default:
            return 0;
    }
}

int Setup_Record_Index(uint32_t type) {
    switch (type) {
        case 1:
            return 0;
        case 2:
            return 1;
        case 4:
            return 2;
        case 8:
            return 3;
        case 16:
            return 4;
        default:
            return -1;
    }
}

// The indexes do not follow the numeric order of the codes (0x1000 is 3, 0x800 is 4), so they
// cannot be had by shifting.
int Mode_Use_Index(uint32_t mode) {
    switch (mode) {
        case kModeLive:
            return 0;
        case kModePlayback:
            return 1;
        case kModeBackup:
            return 2;
        case kModeSetup:
            return 3;
        case kModePlayer:
            return 4;
        default:
            return -1;
    }
}

const char* Mode_Name(uint32_t mode) {
    switch (mode) {
        case kModeLive:
            return "live";
        case kModePlayback:
            return "playback";
        case kModeBackup:
            return "backup";
        case kModeSetup:
            return "setup";
        case kModePlayer:
            return "player";
        default:
            return "unknown";
    }
}

const char* Access_Name(uint32_t access) {
    switch (access) {
        case kRead:
            return "read";
        case kWrite:
            return "write";
        case kBack:
            return "back";
        default:
            return "unknown";
    }
}

bool Read_Named_Control(const ServiceRecord& r, NamedControl* out) {
    // Must come before the length word is read, as a shorter body may not even hold that word.
    if (r.body_len < kCtlNameHead) return false;
    uint32_t len = rd32(r.body);
    // The body length word must name a body that the record really holds.
    if (len < kCtlNameHead || len > r.body_len) return false;
    const char* name = reinterpret_cast<const char*>(r.body + 4);
    // Looks at 128 bytes at most; a result of 128 means no NUL was found, so the longest name
    // accepted has 127 characters.
    size_t n = strnlen(name, kCtlNameMax + 1);
    if (n > kCtlNameMax) return false;
    out->name.assign(name, n);
    out->data = r.body + kCtlNameHead;
    // The length word counts the 256-byte head: 300 means 44 bytes of data. Record bytes beyond
    // that length are ignored.
    out->data_len = len - kCtlNameHead;
    out->run_flag = r.w3;
    return true;
}

bool Add_Named_Control(AnswerWriter& w, uint32_t session, const std::string& name,
                       const uint8_t* data, size_t len, uint32_t run_flag) {
    // Checked before the record is added, so a name that is too long leaves the answer as it was.
    if (name.size() > kCtlNameMax) return false;
    uint8_t* b = Add_Service_Record(w, kTagIctl, session, 0, 0, run_flag, 0, kCtlNameHead + len);
    if (b == nullptr) return false;
    wr32(b, static_cast<uint32_t>(kCtlNameHead + len));
    std::memcpy(b + 4, name.data(), name.size());
    // memcpy must not be given a null pointer even for zero bytes, and `data` may be null when len
    // is 0.
    if (len != 0) std::memcpy(b + kCtlNameHead, data, len);
    return true;
}

bool Read_Info_Report(const ServiceRecord& r, InfoReport* out) {
    if (r.body_len < kInfoBody) return false;
    for (int c = 0; c < 16; ++c) out->last_seq[c] = rd32(r.body + 4 * c);
    // Channel 16 does not follow the other sixteen, which end at 0x40; its word stands apart at
    // 0x90.
    out->last_seq[16] = rd32(r.body + 0x90);
    out->credit = rd32(r.body + 0x80);
    out->ack_tag = rd32(r.body + 0x88);
    out->buffer_size = rd32(r.body + 0x98);
    return true;
}

void Write_Vido_Head(uint8_t* p, uint32_t body_len, const VidoHead& h) {
    // Clearing first makes the words not set below, such as 0x04 and 0x10, go out as zero.
    std::memset(p, 0, kVidoHead);
    wr32(p + 0x00, body_len);
    wr32(p + 0x08, h.interval_ms);
    wr32(p + 0x0c, h.chan_seq);
    wr32(p + 0x14, h.channel);
    wr32(p + 0x18, h.ack_tag);
    wr32(p + 0x20, h.cache_seq);
    wr32(p + 0x24, h.sec);
    wr32(p + 0x28, h.frame_in_sec);
    wr32(p + 0x30, h.kind);
    wr32(p + 0x34, h.link_tag);
}

}  // namespace vistrel::sim
