// The recorder's side of the VDTT title transfer: reading the client's VDTT
// records, the bodies the recorder sends back, and the upload it drives chunk
// by chunk.
//
// A VDTT record's sub-head holds, after the session number, the operation (0
// chunk, 1 whole record / status), the access (0 Read, 1 Write), the area
// (1..4 image sets, 16 data record, 17 whole-record request, 0 end) and 16
// reserved bytes. A Read body is 32 bytes: u32 offset, u32 length, 24 zero
// bytes. A Write body is a 32-byte chunk head (u32 offset, u32 length, u32
// byte sum of the data, 20 zero bytes) and then `length` data bytes.
//
// An upload: the client writes area 16 from offset 0; the recorder answers
// every chunk with a Read of operation 1 naming the next chunk (the rest of
// the same area, at most 1,152 bytes, else the next area 16, 1, 2, 3, 4 from
// offset 0), and area 0 once area 4 is complete.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/records.h"
#include "sim/title_store.h"
#include "sim/wire.h"

namespace vistrel::sim {

constexpr uint32_t kTagVdtt = Tag("VDTT");
enum VdttOperation : uint32_t { kVdttChunk = 0, kVdttWhole = 1 };
enum VdttAccess : uint32_t { kVdttRead = 0, kVdttWrite = 1 };
constexpr size_t kVdttBodyHead = 32;  // a Read body; the chunk head of a Write body
constexpr uint32_t kVdttMaxChunk = 1152;

struct Vdtt_Record {
    uint32_t operation = 0, access = 0, area = 0;
    uint32_t offset = 0, length = 0, sum = 0;  // sum: Write bodies only
    const uint8_t* data = nullptr;             // the bytes after the body head
    size_t data_len = 0;
};
// Reads the sub-head and the body head; false when the body is shorter than
// its 32-byte head.
bool Read_Vdtt(const ServiceRecord& r, Vdtt_Record* out);

// What is wrong with the shape of a client's VDTT record, empty when
// nothing: codes out of range, reserved bytes not zero, bodies of the wrong
// length, chunks over 1,152 bytes or past their area, wrong data sums.
std::string Vdtt_Record_Fault(const ServiceRecord& r);

// A Read body asking for `length` bytes at `offset`.
std::vector<uint8_t> Vdtt_Read_Body(uint32_t offset, uint32_t length);
// A Write body carrying the whole data record: head (0, 1160, sum), record.
std::vector<uint8_t> Vdtt_Whole_Body(const std::vector<uint8_t>& data);

struct Chunk_Ask {
    uint32_t area = 0, offset = 0, length = 0;
    bool operator==(const Chunk_Ask&) const = default;
};
// A chunk's length clipped to its area (0 when the offset is past the end).
uint32_t Clip_Chunk(uint32_t area, uint32_t offset, uint32_t length);
// The chunk to ask for after (area, offset, length) arrived.
Chunk_Ask Next_Chunk(uint32_t area, uint32_t offset, uint32_t length);

// One client's upload as the recorder drives it. The chunks are kept aside
// and handed over only when the whole upload arrived intact.
class Title_Upload {
public:
    struct Step {
        bool answer = false;  // ask for `next` (area 0: the upload is over)
        Chunk_Ask next;
        bool complete = false;  // the upload is over and intact: take Data() and Sets()
        std::string fault;      // a breach of the protocol by the client
        std::string note;       // a line for the log
    };
    // Takes one Write chunk of the client.
    Step Take(const Vdtt_Record& chunk);
    bool Active() const { return active_; }
    const std::vector<uint8_t>& Data() const { return data_; }
    const std::array<std::vector<uint8_t>, kTitleClasses>& Sets() const { return sets_; }

private:
    void Begin();
    uint8_t* Area_Bytes(uint32_t area);
    Step Finish();

    bool active_ = false;
    bool damaged_ = false;  // a chunk was refused: the upload is not taken
    Chunk_Ask expected_;
    std::vector<uint8_t> data_;
    std::array<std::vector<uint8_t>, kTitleClasses> sets_;
};

}  // namespace vistrel::sim
