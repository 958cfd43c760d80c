// The recorder's reading and writing of the wire: little-endian words, the two
// check sums, the 64-byte packet head, the 32-byte service record head and the
// HTTP framing of answers. Received bytes are read field by field at their
// offsets, never cast onto structs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vistrel::sim {

inline uint32_t rd32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline uint16_t rd16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline void wr32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Four tag characters as a word, the first character in the lowest byte.
constexpr uint32_t Tag(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) | (uint32_t(uint8_t(t[1])) << 8) |
           (uint32_t(uint8_t(t[2])) << 16) | (uint32_t(uint8_t(t[3])) << 24);
}
std::string Tag_Text(uint32_t tag);  // printable form for the log

constexpr uint32_t kTagInet = Tag("INET");
constexpr uint32_t kTagIcmd = Tag("ICMD");
constexpr uint32_t kTagIctl = Tag("ICTL");
constexpr uint32_t kTagVido = Tag("VIDO");
constexpr uint32_t kMagic = Tag("QNLP");

// Byte sum of a span; 0 for an empty span.
uint32_t Sum_Bytes(const uint8_t* p, size_t n);
// Sum of the first word of every whole 1,024-byte block.
uint32_t Sum_Words_1k(const uint8_t* p, size_t n);
// The record check sum: byte sum up to 1,024 bytes, the sampled sum above.
uint32_t Record_Sum(const uint8_t* p, size_t n);

constexpr size_t kPacketHeadSize = 64;
constexpr size_t kRecordHeadSize = 32;
constexpr size_t kSubHeadSize = 32;
constexpr size_t kUserKeySize = 32;

enum PacketKind : uint32_t {
    kKindLogin = 0,
    kKindLoginAnswer = 1,
    kKindPoll = 2,
    kKindData3 = 3,
    kKindData = 5,
};

struct PacketHead {
    uint32_t total_length = 0;
    uint32_t magic = 0;
    uint32_t kind = 0;
    uint32_t session = 0;
    char user_key[kUserKeySize + 1] = {};  // NUL-terminated copy of the field
    uint32_t connection = 0;
    uint32_t sub = 0;
};

// Reads the 64-byte head; false when fewer than 64 bytes are given.
bool Read_Packet_Head(const uint8_t* p, size_t n, PacketHead* out);
// Writes a 64-byte head (user-key field zero) at p.
void Write_Packet_Head(uint8_t* p, uint32_t total_length, uint32_t kind, uint32_t session);

// One service record found in a payload.
struct RecordView {
    uint32_t tag = 0;
    const uint8_t* body = nullptr;  // the bytes after the 32-byte record head
    size_t body_len = 0;
    bool sum_ok = false;
};

// Splits a payload into its records. Stops (returning false) at a record of
// impossible length; records before it are kept in *out.
bool Split_Records(const uint8_t* p, size_t n, std::vector<RecordView>* out);

// Builds one answer: an HTTP header, the packet head, then records appended
// one after another. The buffer is allocated once; the header is written in
// front of the packet when it is finished, so nothing is copied.
class AnswerWriter {
public:
    static constexpr size_t kHttpHeaderMax = 160;  // room kept for the HTTP header
    explicit AnswerWriter(size_t packet_capacity);
    void Begin(uint32_t kind, uint32_t session);
    // Reserves a record of body_len bytes (zeroed) with the tag; returns its
    // body for the caller to fill, or nullptr when it would not fit.
    uint8_t* Add_Record(uint32_t tag, size_t body_len);
    // Removes the last record and returns its bytes (empty when there is none).
    std::vector<uint8_t> Take_Last_Record();
    // Appends a whole record taken out before; false when it does not fit.
    bool Add_Raw_Record(const uint8_t* record, size_t len);
    // Fills in the check sums, the total length and the HTTP header; returns
    // the whole answer (header and packet) through data and size.
    void Finish(const uint8_t** data, size_t* size);
    size_t Packet_Size() const { return used_; }
    size_t Room() const { return buf_.size() - kHttpHeaderMax - used_; }
    size_t Records() const { return count_; }

private:
    static constexpr size_t kMaxRecords = 1000;  // what the client walks per payload
    std::vector<uint8_t> buf_;
    std::vector<size_t> records_;  // offsets of the records, from the packet start
    size_t count_ = 0;
    size_t used_ = 0;  // packet bytes so far
};

// The HTTP header placed in front of every answer, for a body of n bytes.
std::string Http_Header(size_t body_len);

}  // namespace vistrel::sim
