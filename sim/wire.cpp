/*
 * Parses received packets and assembles answers in one reusable buffer. On the way in,
 * Read_Packet_Head decodes the packet head and Split_Records walks the records behind it, flagging
 * each check sum. On the way out, AnswerWriter needs Begin first, then records in any number up to
 * its limits, then Finish, which fills in what depends on the final contents. Record positions are
 * kept as offsets from the packet start, behind the space reserved for the HTTP header.
 */
#include "sim/wire.h"

#include <cstdio>
#include <cstring>

namespace vistrel::sim {

std::string Tag_Text(uint32_t tag) {
    std::string s;
    for (int i = 0; i < 4; ++i) {
        char c = static_cast<char>((tag >> (8 * i)) & 0xFF);
        // Bytes outside printable ASCII become '?', so the text always has four characters and
        // cannot break a log line.
        s += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return s;
}

uint32_t Sum_Bytes(const uint8_t* p, size_t n) {
    uint32_t s = 0;
    if (p == nullptr) return 0;
    for (size_t i = 0; i < n; ++i) s += p[i];
    return s;
}

uint32_t Sum_Words_1k(const uint8_t* p, size_t n) {
    uint32_t s = 0;
    if (p == nullptr) return 0;
    // A partial block at the end adds nothing: 2,500 bytes give the words at 0 and 1,024 only.
    for (size_t off = 0; off + 1024 <= n; off += 1024) s += rd32(p + off);
    return s;
}

uint32_t Record_Sum(const uint8_t* p, size_t n) {
    return n <= 1024 ? Sum_Bytes(p, n) : Sum_Words_1k(p, n);
}

bool Read_Packet_Head(const uint8_t* p, size_t n, PacketHead* out) {
    // Only the size is checked; judging magic and total_length is left to the caller.
    if (n < kPacketHeadSize) return false;
    out->total_length = rd32(p + 0);
    out->magic = rd32(p + 4);
    out->kind = rd32(p + 8);
    out->session = rd32(p + 12);
    std::memcpy(out->user_key, p + 16, kUserKeySize);
    // A key that fills all 32 bytes has no terminator of its own.
    out->user_key[kUserKeySize] = '\0';
    out->connection = rd32(p + 52);
    out->sub = rd32(p + 56);
    return true;
}

void Write_Packet_Head(uint8_t* p, uint32_t total_length, uint32_t kind, uint32_t session) {
    std::memset(p, 0, kPacketHeadSize);
    wr32(p + 0, total_length);
    wr32(p + 4, kMagic);
    wr32(p + 8, kind);
    wr32(p + 12, session);
}

bool Split_Records(const uint8_t* p, size_t n, std::vector<RecordView>* out) {
    size_t off = 0;
    while (n - off >= kRecordHeadSize) {
        uint32_t len = rd32(p + off);
        // The lower bound makes every step advance, and the upper one keeps off <= n, so n - off
        // cannot wrap around.
        if (len < kRecordHeadSize || len > n - off) return false;
        RecordView r;
        r.tag = rd32(p + off + 4);
        r.body = p + off + kRecordHeadSize;
        r.body_len = len - kRecordHeadSize;
        // A wrong sum does not stop the walk; the caller must look at sum_ok. The views point into
        // p, which has to outlive them.
        r.sum_ok = Record_Sum(r.body, r.body_len) == rd32(p + off + 8);
        out->push_back(r);
        off += len;
    }
    // Trailing bytes too short for a record head mean a damaged payload.
    return off == n;
}

AnswerWriter::AnswerWriter(size_t packet_capacity)
    : buf_(kHttpHeaderMax + packet_capacity), records_(kMaxRecords) {}

void AnswerWriter::Begin(uint32_t kind, uint32_t session) {
    // Drops the previous answer but keeps the buffer. The total length stays 0 until Finish.
    count_ = 0;
    used_ = kPacketHeadSize;
    Write_Packet_Head(buf_.data() + kHttpHeaderMax, 0, kind, session);
}

uint8_t* AnswerWriter::Add_Record(uint32_t tag, size_t body_len) {
    size_t len = kRecordHeadSize + body_len;
    if (count_ >= kMaxRecords || len > Room()) return nullptr;
    uint8_t* rec = buf_.data() + kHttpHeaderMax + used_;
    // The buffer still holds bytes of earlier answers. The sum field also stays zero here, because
    // the caller has yet to fill the body.
    std::memset(rec, 0, len);
    wr32(rec + 0, static_cast<uint32_t>(len));
    wr32(rec + 4, tag);
    records_[count_++] = used_;
    used_ += len;
    return rec + kRecordHeadSize;
}

std::vector<uint8_t> AnswerWriter::Take_Last_Record() {
    if (count_ == 0) return {};
    const size_t at = records_[--count_];
    const uint8_t* rec = buf_.data() + kHttpHeaderMax + at;
    // Copied before used_ moves back, as the next record will overwrite this space. The sum may
    // still be unset, which is harmless because Finish computes it again.
    std::vector<uint8_t> out(rec, rec + (used_ - at));
    used_ = at;
    return out;
}

bool AnswerWriter::Add_Raw_Record(const uint8_t* record, size_t len) {
    if (count_ >= kMaxRecords || len > Room()) return false;
    // The record's own length word must equal len, since Finish reads that word to find the extent
    // of the body.
    std::memcpy(buf_.data() + kHttpHeaderMax + used_, record, len);
    records_[count_++] = used_;
    used_ += len;
    return true;
}

void AnswerWriter::Finish(const uint8_t** data, size_t* size) {
    uint8_t* packet = buf_.data() + kHttpHeaderMax;
    for (size_t i = 0; i < count_; ++i) {
        uint8_t* rec = packet + records_[i];
        uint32_t len = rd32(rec);
        wr32(rec + 8, Record_Sum(rec + kRecordHeadSize, len - kRecordHeadSize));
    }
    wr32(packet, static_cast<uint32_t>(used_));
    std::string head = Http_Header(used_);
    // The header's length varies with the digits of the body size, so it is placed to end exactly
    // where the packet begins. The returned pointer refers to buf_ and holds only until the next
    // answer is built.
    uint8_t* start = packet - head.size();
    std::memcpy(start, head.data(), head.size());
    *data = start;
    *size = head.size() + used_;
}

std::string Http_Header(size_t body_len) {
    // A few header lines besides the length, as an embedded web server sends.
    char text[160];
    // The fixed text takes 127 characters, so even a 20-digit length gives 147, within both this
    // array and kHttpHeaderMax.
    int n = std::snprintf(text, sizeof text,
                          "HTTP/1.1 200 OK\r\nServer: vistrel-recorder\r\n"
                          "Content-Type: application/octet-stream\r\n"
                          "Connection: keep-alive\r\nContent-Length: %zu\r\n\r\n",
                          body_len);
    return std::string(text, static_cast<size_t>(n));
}

}  // namespace vistrel::sim
