// The client's side of the wire as the tests write it, straight from the byte
// tables (offsets written out here, not taken from the recorder's code), so
// that the recorder's reading of a table is checked against a second one.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sim/user_key.h"

namespace vistrel::sim::testing {

// Put together byte by byte, so p needs no alignment and the host's byte order does not matter; 80
// 04 00 00 gives 0x480, or 1152. Four bytes must be readable.
inline uint32_t le32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
// Overwrites in place and never grows v, which must already hold off + 4 bytes.
inline void put32(std::vector<uint8_t>& v, size_t off, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[off + i] = static_cast<uint8_t>(x >> (8 * i));
}
// Packs the characters as le32 would read them, so put32 writes them back in text order. The
// uint8_t step keeps a character above 0x7F from spreading its sign into the higher bytes.
inline uint32_t tag(const char* t) {
    return uint32_t(uint8_t(t[0])) | (uint32_t(uint8_t(t[1])) << 8) |
           (uint32_t(uint8_t(t[2])) << 16) | (uint32_t(uint8_t(t[3])) << 24);
}
inline uint32_t byte_sum(const uint8_t* p, size_t n) {
    uint32_t s = 0;
    for (size_t i = 0; i < n; ++i) s += p[i];
    return s;
}
// Up to 1024 bytes every byte counts. Above that only the first word of each full 1024-byte block
// does, and a shorter tail is left out: for 1216 bytes the result is the single word at offset 0.
inline uint32_t record_sum(const uint8_t* p, size_t n) {
    if (n <= 1024) return byte_sum(p, n);
    uint32_t s = 0;
    for (size_t off = 0; off + 1024 <= n; off += 1024) s += le32(p + off);
    return s;
}

// One service record: 32-byte record head, 32-byte sub-head (five words
// given), then the body.
inline std::vector<uint8_t> Record(const char* t, uint32_t session, uint32_t w1, uint32_t w2,
                                   uint32_t w3, uint32_t w4, const std::vector<uint8_t>& body) {
    // The zero fill matters: words not written below stay zero, among them the last three of the
    // sub-head.
    std::vector<uint8_t> r(64 + body.size(), 0);
    put32(r, 0, static_cast<uint32_t>(r.size()));
    put32(r, 4, tag(t));
    put32(r, 32, session);
    put32(r, 36, w1);
    put32(r, 40, w2);
    put32(r, 44, w3);
    put32(r, 48, w4);
    // An empty vector may give a null pointer, which memcpy must not be handed even for zero
    // bytes.
    if (!body.empty()) std::memcpy(r.data() + 64, body.data(), body.size());
    // Written last because it covers the sub-head and the body. Whoever changes either afterwards
    // has to compute it again.
    put32(r, 8, record_sum(r.data() + 32, r.size() - 32));
    return r;
}

// The methods only build bytes; sending them is left to the test. The session is copied into
// packet heads and records alike, so it must be set before they are built.
struct Test_Client {
    std::string user = "ab";
    std::string password = "1";
    uint32_t session = 0;
    uint32_t time = 0x65A1B2C3;  // calendar time in the user key
    uint32_t icmd_seq = 0;

    std::vector<uint8_t> Head(uint32_t kind, const std::vector<uint8_t>& payload) const {
        std::vector<uint8_t> p(64 + payload.size(), 0);
        put32(p, 0, static_cast<uint32_t>(p.size()));
        std::memcpy(p.data() + 4, "QNLP", 4);
        put32(p, 8, kind);
        put32(p, 12, session);
        std::string key = Make_User_Key(time, user, password);
        // At most 31 bytes are copied, so byte 47 stays zero and a longer key is cut but still
        // ended.
        std::memcpy(p.data() + 16, key.data(), key.size() < 31 ? key.size() : 31);
        if (!payload.empty()) std::memcpy(p.data() + 64, payload.data(), payload.size());
        return p;
    }
    std::vector<uint8_t> Login() const { return Head(0, {}); }
    std::vector<uint8_t> Poll() const { return Head(5, Info_Report(0x300000, 0)); }
    std::vector<uint8_t> Inet(uint32_t type) const {
        return Record("INET", session, type, 0, 0, 0, std::vector<uint8_t>(type == 2 ? 0 : 256));
    }
    std::vector<uint8_t> Mach_Type_Ask() const {
        std::vector<uint8_t> body(256 + 960, 0);
        // The body opens with its own size, 1216, which does not count the 64 bytes of record head
        // and sub-head.
        put32(body, 0, 256 + 960);
        std::memcpy(body.data() + 4, "INet_Mach_Type_Data_W", 21);
        return Record("ICTL", session, 0, 0, 1, 0, body);
    }
    std::vector<uint8_t> Info_Report(uint32_t credit, uint32_t ack) const {
        std::vector<uint8_t> body(256, 0);
        put32(body, 0x80, credit);
        put32(body, 0x88, ack);
        put32(body, 0x98, 4u << 20);
        return Record("VIDO", session, 1, 0, 0, 0, body);
    }
    // A live block: split_mode, split_first, channel, mask, 704 x 576.
    static std::vector<uint8_t> Live_Block(uint32_t split, uint32_t first, uint32_t channel) {
        // The mask at offset 12 is not written and so stays zero.
        std::vector<uint8_t> b(64, 0);
        put32(b, 0, split);
        put32(b, 4, first);
        put32(b, 8, channel);
        put32(b, 16, 704);
        put32(b, 20, 576);
        return b;
    }
    // A VDTT record: operation (0 chunk, 1 whole), access (0 Read, 1 Write),
    // area; a Read body (offset, length) when data is empty and read is
    // true, else a Write body: chunk head (offset, length, byte sum) + data.
    std::vector<uint8_t> Vdtt_Read(uint32_t operation, uint32_t area, uint32_t offset,
                                   uint32_t length) const {
        std::vector<uint8_t> body(32, 0);
        put32(body, 0, offset);
        put32(body, 4, length);
        return Record("VDTT", session, operation, 0, area, 0, body);
    }
    std::vector<uint8_t> Vdtt_Write(uint32_t operation, uint32_t area, uint32_t offset,
                                    const uint8_t* data, size_t length) const {
        std::vector<uint8_t> body(32 + length, 0);
        put32(body, 0, offset);
        put32(body, 4, static_cast<uint32_t>(length));
        // The chunk needs its own sum because record_sum skips most of a large record: with 1152
        // data bytes it covers 1216 bytes and counts only the session word.
        put32(body, 8, byte_sum(data, length));
        if (length != 0) std::memcpy(body.data() + 32, data, length);
        return Record("VDTT", session, operation, 1, area, 0, body);
    }
    std::vector<uint8_t> Icmd(uint32_t access, uint32_t mode, uint32_t use_mode,
                              const std::vector<uint8_t>& body) {
        // Counted up before use, so the first record carries 1; this is why the method is not
        // const.
        return Record("ICMD", session, access, mode, use_mode, ++icmd_seq, body);
    }
};

// A parsed answer: the HTTP framing checked, the packet head and records read.
struct Answer_Record {
    uint32_t tag = 0;
    std::vector<uint8_t> bytes;  // the whole record, its 32-byte head included
    bool sum_ok = false;
    // Offsets count from the start of the record head: the sub-head begins at 32, the body at 64.
    // The caller must know that the record is long enough.
    uint32_t word(size_t off) const { return le32(bytes.data() + off); }
};
struct Parsed_Answer {
    bool ok = false;
    std::string error;
    size_t http_header = 0;
    uint32_t kind = 0;
    uint32_t session = 0;
    size_t packet_size = 0;
    std::vector<Answer_Record> records;
    // The pointers lead into `records`, so they hold only while this answer lives and its list is
    // unchanged.
    std::vector<const Answer_Record*> with_tag(const char* t) const {
        std::vector<const Answer_Record*> out;
        for (const auto& r : records)
            if (r.tag == tag(t)) out.push_back(&r);
        return out;
    }
};

// Stops at the first framing fault with `ok` false and the reason in `error`; records read before
// it stay in the list.
inline Parsed_Answer Parse_Answer(const uint8_t* p, size_t n) {
    Parsed_Answer a;
    // Built with its length, so zero bytes in the binary body do not end the text.
    const std::string text(reinterpret_cast<const char*>(p), n);
    if (text.rfind("HTTP/1.1 200 OK\r\n", 0) != 0) {
        a.error = "no status line";
        return a;
    }
    size_t end = text.find("\r\n\r\n");
    size_t cl = text.find("Content-Length: ");
    // A length field found behind the blank line is body data and does not count as a header.
    if (end == std::string::npos || cl == std::string::npos || cl > end) {
        a.error = "header incomplete";
        return a;
    }
    a.http_header = end + 4;
    // 16 is the length of "Content-Length: "; stoul stops at the line end, so later header lines
    // in the substring do no harm.
    size_t length = std::stoul(text.substr(cl + 16, end - cl - 16));
    if (length != n - a.http_header) {
        a.error = "Content-Length " + std::to_string(length) + " but body of " +
                  std::to_string(n - a.http_header);
        return a;
    }
    const uint8_t* pk = p + a.http_header;
    if (length < 64 || le32(pk) != length || std::memcmp(pk + 4, "QNLP", 4) != 0) {
        a.error = "bad packet head";
        return a;
    }
    a.packet_size = length;
    a.kind = le32(pk + 8);
    a.session = le32(pk + 12);
    size_t off = 64;
    while (off + 32 <= length) {
        uint32_t len = le32(pk + off);
        // A length below 32 would make len - 32 wrap around, and a length of 0 would keep the loop
        // in place for ever.
        if (len < 32 || off + len > length) {
            a.error = "record of impossible length";
            return a;
        }
        Answer_Record r;
        r.tag = le32(pk + off + 4);
        r.bytes.assign(pk + off, pk + off + len);
        // A wrong sum is only noted, not treated as a parse error, so a test has to look at sum_ok
        // itself.
        r.sum_ok = record_sum(pk + off + 32, len - 32) == le32(pk + off + 8);
        a.records.push_back(std::move(r));
        off += len;
    }
    // The loop leaves 1 to 31 bytes unread when they cannot hold a record head; such a rest makes
    // the answer bad.
    a.ok = off == length;
    if (!a.ok) a.error = "trailing bytes";
    return a;
}

inline std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace vistrel::sim::testing
