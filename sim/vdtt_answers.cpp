/*
 * Checks the shape of the client's title records, builds the bodies the recorder sends back, and
 * drives a title upload to its end. Vdtt_Record_Fault only judges and changes no state;
 * Title_Upload::Take judges again what matters to it, so it can be handed a bad chunk. Take stores
 * each chunk, asks for the one Next_Chunk names and lets Finish decide once no area is left. A
 * refused chunk does not stop the exchange: it marks the upload as damaged, and the whole is
 * thrown away at the end.
 */
#include "sim/vdtt_answers.h"

#include <algorithm>
#include <cstring>

namespace vistrel::sim {
namespace {

bool All_Zero(const uint8_t* p, size_t n) {
    return std::all_of(p, p + n, [](uint8_t b) { return b == 0; });
}

std::string Where(uint32_t area, uint32_t offset, uint32_t length) {
    return "area " + std::to_string(area) + " at " + std::to_string(offset) + " (" +
           std::to_string(length) + " bytes)";
}

// Any number other than 1..4 addresses the data record.
uint64_t Addressed_Size(uint32_t area) {
    // The fallback gives Clip_Chunk and Next_Chunk a size to work with for numbers that are no
    // area; those callers never see a size of 0.
    const size_t size = Title_Area_Size(area);
    return size != 0 ? size : kTitleData;
}

}  // namespace

bool Read_Vdtt(const ServiceRecord& r, Vdtt_Record* out) {
    // Nothing is read before this check. A body of exactly 32 bytes passes with data_len 0. The
    // record borrows its data pointer from r.body, so it must not outlive the packet.
    if (r.body_len < kVdttBodyHead) return false;
    out->operation = r.w1;
    out->access = r.w2;
    out->area = r.w3;
    out->offset = rd32(r.body + 0);
    out->length = rd32(r.body + 4);
    out->sum = rd32(r.body + 8);
    out->data = r.body + kVdttBodyHead;
    out->data_len = r.body_len - kVdttBodyHead;
    return true;
}

// Reports the first fault found, so later checks may rely on earlier ones. The reserved bytes are
// reached by stepping back from r.body, which therefore has to point into the packet right behind
// its sub-head, not at a copy of the body.
std::string Vdtt_Record_Fault(const ServiceRecord& r) {
    if (r.w1 != kVdttChunk && r.w1 != kVdttWhole) return "VDTT operation " + std::to_string(r.w1);
    if (r.w2 != kVdttRead && r.w2 != kVdttWrite) return "VDTT access " + std::to_string(r.w2);
    // Sub-head bytes 16..31 (packet bytes 48..63) are reserved.
    if (!All_Zero(r.body - kSubHeadSize + 16, 16)) return "VDTT reserved sub-head bytes not zero";
    Vdtt_Record v;
    if (!Read_Vdtt(r, &v)) {
        return "VDTT body of " + std::to_string(r.body_len) + " bytes, shorter than its head";
    }
    const bool whole = v.operation == kVdttWhole;
    if (v.access == kVdttRead) {
        if (r.body_len != kVdttBodyHead) {
            return "VDTT Read body of " + std::to_string(r.body_len) + " bytes, not 32";
        }
        // Starts at byte 8 and not 12: a Read carries no sum, so that field has to be zero as
        // well.
        if (!All_Zero(r.body + 8, 24)) return "VDTT Read body bytes 8..31 not zero";
        if (v.length > kVdttMaxChunk) {
            return "VDTT Read asking for " + std::to_string(v.length) + " bytes, over 1152";
        }
        return {};
    }
    if (!All_Zero(r.body + 12, 20)) return "VDTT chunk head bytes 12..31 not zero";
    // Compared before the sum, so a cut-off body is reported by its length and not as a wrong sum.
    if (v.data_len != v.length) {
        return "VDTT Write of length " + std::to_string(v.length) + " with " +
               std::to_string(v.data_len) + " data bytes";
    }
    if (Sum_Bytes(v.data, v.data_len) != v.sum) return "VDTT Write with a wrong data check sum";
    if (whole) {
        // The whole record has to be settled before the chunk limit below, since its 1,160 bytes
        // are over 1,152.
        if (v.offset != 0 || v.length != kTitleData) {
            return "VDTT whole record at " + std::to_string(v.offset) + " of " +
                   std::to_string(v.length) + " bytes, not 0 and 1160";
        }
        return {};
    }
    const size_t size = Title_Area_Size(v.area);
    if (size == 0) return "VDTT chunk of area " + std::to_string(v.area);
    if (v.length > kVdttMaxChunk) {
        return "VDTT chunk of " + std::to_string(v.length) + " bytes, over 1152";
    }
    // Added in 64 bits: offset 0xFFFFFFF0 with length 0x20 would wrap to 0x10 in 32 bits and pass.
    if (uint64_t{v.offset} + v.length > size) {
        return "VDTT chunk " + Where(v.area, v.offset, v.length) + " runs past the area's " +
               std::to_string(size) + " bytes";
    }
    return {};
}

std::vector<uint8_t> Vdtt_Read_Body(uint32_t offset, uint32_t length) {
    std::vector<uint8_t> b(kVdttBodyHead, 0);
    wr32(b.data() + 0, offset);
    wr32(b.data() + 4, length);
    return b;
}

std::vector<uint8_t> Vdtt_Whole_Body(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> b(kVdttBodyHead + data.size(), 0);
    wr32(b.data() + 0, 0);
    wr32(b.data() + 4, static_cast<uint32_t>(data.size()));
    wr32(b.data() + 8, Sum_Bytes(data.data(), data.size()));
    std::memcpy(b.data() + kVdttBodyHead, data.data(), data.size());
    return b;
}

// The offset check keeps the unsigned subtraction from wrapping. In the 1,160-byte data record,
// 1,152 bytes asked at offset 1152 are clipped to 8, and at offset 1160 to 0.
uint32_t Clip_Chunk(uint32_t area, uint32_t offset, uint32_t length) {
    const uint64_t size = Addressed_Size(area);
    if (offset > size) return 0;
    return static_cast<uint32_t>(std::min<uint64_t>(length, size - offset));
}

// For the data record, 1,152 bytes at offset 0 lead to an ask for 8 bytes at 1152; those reach the
// end at 1160, so the next area follows from offset 0. That first ask names the full chunk size
// without looking at the area's own size.
Chunk_Ask Next_Chunk(uint32_t area, uint32_t offset, uint32_t length) {
    const uint64_t size = Addressed_Size(area), end = uint64_t{offset} + length;
    if (end < size) {
        return {area, static_cast<uint32_t>(end),
                static_cast<uint32_t>(std::min<uint64_t>(size - end, kVdttMaxChunk))};
    }
    const uint32_t next = Next_Title_Area(area);
    return {next, 0, kVdttMaxChunk};
}

// Gives the buffers the sizes Take copies into and clears what an earlier upload left. expected_
// may stay stale, because the opening chunk is not compared with it.
void Title_Upload::Begin() {
    active_ = true;
    damaged_ = false;
    data_.assign(kTitleData, 0);
    for (int s = 0; s < kTitleClasses; ++s)
        sets_[static_cast<size_t>(s)].assign(Title_Set_Bytes(s), 0);
}

// Only for the data record or an image set 1..4: area 0 would index far outside sets_. Take calls
// it after Title_Area_Size has accepted the area.
uint8_t* Title_Upload::Area_Bytes(uint32_t area) {
    if (area == kAreaData) return data_.data();
    return sets_[area - 1].data();
}

Title_Upload::Step Title_Upload::Take(const Vdtt_Record& c) {
    Step step;
    if (Title_Area_Size(c.area) == 0) {
        // No area of an upload (the judge reports it): nothing is stored,
        // and an upload under way ends here, refused.
        if (!active_) return step;
        damaged_ = true;
    } else if (c.area == kAreaData && c.offset == 0) {
        if (active_) step.note = "a new upload replaces the one under way";
        Begin();
    } else if (!active_) {
        // Returned with answer still false, so the client is asked for nothing more.
        step.fault = "VDTT chunk " + Where(c.area, c.offset, c.length) + " outside an upload";
        return step;
    }
    const uint32_t length = Clip_Chunk(c.area, c.offset, c.length);
    // A chunk over 1,152 bytes or past its area is the judge's to report;
    // it is clipped, but the upload is not taken.
    if (length != c.length || c.length > kVdttMaxChunk) damaged_ = true;
    const bool start = c.area == kAreaData && c.offset == 0;
    // The opening chunk is the client's own choice and was never asked for. Any other must match
    // the last ask in area, offset and clipped length; one out of turn is still stored and
    // answered, but spoils the upload.
    if (!start && !(Chunk_Ask{c.area, c.offset, length} == expected_) &&
        Title_Area_Size(c.area) != 0) {
        step.fault = "VDTT chunk " + Where(c.area, c.offset, c.length) + " where " +
                     Where(expected_.area, expected_.offset, expected_.length) + " was asked for";
        damaged_ = true;
    }
    if (Title_Area_Size(c.area) != 0 && length != 0) {
        // data_len is tested first, which keeps both the sum and the copy inside the bytes
        // received.
        if (c.data_len >= length && Sum_Bytes(c.data, length) == c.sum) {
            std::memcpy(Area_Bytes(c.area) + c.offset, c.data, length);
        } else {
            step.note =
                "VDTT chunk " + Where(c.area, c.offset, length) + " refused: wrong check sum";
            damaged_ = true;
        }
    }
    step.answer = true;
    step.next = Next_Chunk(c.area, c.offset, length);
    expected_ = step.next;
    if (step.next.area != kAreaEnd) return step;
    const Step end = Finish();
    step.complete = end.complete;
    // A fault of the last chunk itself outranks the one from Finish, while a note from Finish
    // replaces the chunk's note.
    if (step.fault.empty()) step.fault = end.fault;
    if (!end.note.empty()) step.note = end.note;
    return step;
}

// Ends the upload on every path, so the next one has to open with the data record at offset 0. The
// buffers stay filled until then, which is how long Data() and Sets() hold a complete upload.
Title_Upload::Step Title_Upload::Finish() {
    Step step;
    active_ = false;
    if (damaged_) {
        step.note = "title upload discarded: a chunk was refused";
        return step;
    }
    const uint32_t sum = Title_Check_Sum(data_, sets_), said = rd32(data_.data() + kTitleSumAt);
    if (sum != said) {
        step.fault = "title check sum " + std::to_string(said) + ", the upload sums to " +
                     std::to_string(sum);
        step.note = "title upload discarded: wrong title check sum";
        return step;
    }
    const std::string fault = Title_Data_Fault(data_);
    if (!fault.empty()) {
        step.fault = "uploaded title data: " + fault;
        step.note = "title upload discarded: " + fault;
        return step;
    }
    step.complete = true;
    return step;
}

}  // namespace vistrel::sim
