#include "services/vdtt_command_service.h"

#include <algorithm>
#include <cstring>

#include "core/A_Function.h"
#include "services/services_state.h"

namespace vistrel {

namespace {

uint64_t Now_Ms(Services_State& e) {
    return e.time.wall_us() / 1000u;
}

// An access row: what a received body of that access does, and how an
// outgoing one is built (returns the body length).
struct VDTT_ACCESS_ENTRY_STRUCT_H {
    // Matched against the access word of a received sub-head, or the type of a queued entry.
    uint32_t access;
    void (*read)(Services_State& e, VDTT_PIVOT_STRUCT_H& state, const VDTT_SUB_HEAD_STRUCT_H& head,
                 const uint8_t* body, uint32_t length);
    uint32_t (*write)(VDTT_PIVOT_STRUCT_H& state, const LAN_ENTRY_STRUCT_H& entry, uint8_t* body);
};

// The chunk of `area` from `offset`, at most `length` bytes, cut to the area:
// nothing when the offset lies at or beyond its end.
uint32_t Clip_To_Area(std::span<const uint8_t> area, uint32_t offset, uint32_t length) {
    // This test must come first, or the subtraction below would wrap. With an area of 1160 bytes,
    // offset 1152 and length 1152, the result is 8.
    if (offset >= area.size()) return 0;
    return std::min<uint32_t>(length, static_cast<uint32_t>(area.size()) - offset);
}

uint32_t Session_Of(const VDTT_PIVOT_STRUCT_H& state) {
    return state.connection == nullptr ? 0 : state.connection->session_number;
}

// Bitmap sets are areas 1..4; every other number names the title data record.
bool Is_Image_Area(uint32_t area) {
    return area >= 1 && area <= kTitleSizeClasses;
}

// The recorder says the upload is complete. It is only when every byte of the
// title record and of the four sets went out in this upload: a recorder that
// asked for less (or for one chunk over and over) has not got the titles.
void VDTT_Upload_End(VDTT_PIVOT_STRUCT_H& state) {
    if (state.upload_active == 1 && state.sent.Count() != kTitleTotalBytes) {
        state.upload_active = 0;
        state.upload_failed = kTitleUploadIncomplete;
        state.sent_bytes = 0;
        return;
    }
    state.upload_active = 0;
    state.sent_bytes = 100;
}

// The recorder asks for something: the next chunk of an upload (operation 1;
// area 0 says the upload is complete) or the whole title record (operation 0).
// Only a chunk request needs a body; the other two are the sub-head alone.
void VDTT_RW_Read_Read(Services_State& e, VDTT_PIVOT_STRUCT_H& state,
                       const VDTT_SUB_HEAD_STRUCT_H& head, const uint8_t* body, uint32_t length) {
    const uint32_t user = Session_Of(state);
    if (head.operation != kVdttOperationWhole) {
        VDTT_Command(e, user, kVdttOperationWhole, kVdttWrite, kVdttAreaRequest, 0, 0);
        return;
    }
    if (head.area == kVdttAreaEnd) {
        VDTT_Upload_End(state);
        return;
    }
    if (length < kVdttBodyHeadSize) return;
    const VDTT_CHUNK_HEAD_STRUCT_H ask = Read_VDTT_Chunk_Head(fixed_bytes<kVdttBodyHeadSize>(body));
    state.last_request_ms = Now_Ms(e);
    // A chunk never carries more than 1,152 bytes, whatever was asked.
    VDTT_Command(e, user, kVdttOperationChunk, kVdttWrite, head.area, ask.offset,
                 std::min(ask.length, kVdttChunkMax));
}

// The last chunk of a transfer towards the client: its titles are taken only
// when every byte of the title data record arrived; a transfer that reached
// its end without them is refused, not shown as empty titles.
void VDTT_Download_End(Services_State& e, VDTT_PIVOT_STRUCT_H& state) {
    if (state.received.Area_Complete(kVdttAreaTitles)) {
        std::memcpy(state.title_data, state.title_incoming, kTitleDataSize);
        set_Title_Text(e, state);
        ++state.titles_received;
    } else {
        ++state.titles_refused;
    }
    state.received.Clear();
}

// The recorder sends titles: its whole record (operation 1) or one chunk of a
// chunked transfer (operation 0), which is answered by asking for the next.
// Chunks of the title data record wait aside until the record is whole.
void VDTT_RW_Write_Read(Services_State& e, VDTT_PIVOT_STRUCT_H& state,
                        const VDTT_SUB_HEAD_STRUCT_H& head, const uint8_t* body, uint32_t length) {
    if (length < kVdttBodyHeadSize) return;
    const VDTT_CHUNK_HEAD_STRUCT_H chunk =
        Read_VDTT_Chunk_Head(fixed_bytes<kVdttBodyHeadSize>(body));
    const uint8_t* data = body + kVdttBodyHeadSize;
    const uint32_t data_room = length - kVdttBodyHeadSize;
    // Data the head claims but the body does not hold is never taken.
    const bool whole =
        chunk.length <= data_room && Check_Sum_Process(data, chunk.length) == chunk.check_sum;
    if (head.operation == kVdttOperationWhole) {
        if (!whole) return;
        std::memcpy(state.title_data, data, std::min(chunk.length, kTitleDataSize));
        set_Title_Text(e, state);
        ++state.titles_received;
        return;
    }
    const std::span<uint8_t> area = VDTT_Area(state, head.area);
    const uint32_t taken = Clip_To_Area(area, chunk.offset, chunk.length);
    if (taken != 0 && whole) {
        uint8_t* into = Is_Image_Area(head.area) ? area.data() : state.title_incoming;
        std::memcpy(into + chunk.offset, data, taken);
        state.received.Mark(head.area, chunk.offset, taken);
    }
    uint32_t next_area = head.area;
    uint32_t next_offset = chunk.offset + taken;
    uint32_t next_length = 0;
    if (next_offset < area.size()) {
        next_length =
            std::min<uint32_t>(static_cast<uint32_t>(area.size()) - next_offset, kVdttChunkMax);
    } else {
        next_area = VDTT_Next_Area(head.area);
        next_offset = 0;
        next_length = kVdttChunkMax;
        if (next_area == kVdttAreaEnd) VDTT_Download_End(e, state);
    }
    VDTT_Command(e, Session_Of(state), kVdttOperationWhole, kVdttRead, next_area, next_offset,
                 next_length);
}

// A Read body: where and how much.
uint32_t VDTT_RW_Read_Write(VDTT_PIVOT_STRUCT_H& /*state*/, const LAN_ENTRY_STRUCT_H& entry,
                            uint8_t* body) {
    // The queued entry holds the offset in p3 and the length in p4, as VDTT_Command stored them.
    // The check sum word stays 0 because a Read carries no data.
    Write_VDTT_Chunk_Head({entry.p3, entry.p4, 0}, fixed_bytes<kVdttBodyHeadSize>(body));
    return kVdttBodyHeadSize;
}

// A Write body: one chunk of an area, cut to it, or the whole title record.
uint32_t VDTT_RW_Write_Write(VDTT_PIVOT_STRUCT_H& state, const LAN_ENTRY_STRUCT_H& entry,
                             uint8_t* body) {
    uint8_t* data = body + kVdttBodyHeadSize;
    if (entry.p1 == kVdttOperationWhole) {
        std::memcpy(data, state.title_data, kTitleDataSize);
        Write_VDTT_Chunk_Head({0, kTitleDataSize, Check_Sum_Process(data, kTitleDataSize)},
                              fixed_bytes<kVdttBodyHeadSize>(body));
        state.sent.Mark(kVdttAreaTitles, 0, kTitleDataSize);
        return kVdttBodyHeadSize + kTitleDataSize;
    }
    const std::span<uint8_t> area = VDTT_Area(state, entry.p2);
    const uint32_t length = Clip_To_Area(area, entry.p3, entry.p4);
    uint32_t sum = 0;
    if (length != 0) {
        std::memcpy(data, area.data() + entry.p3, length);
        sum = Check_Sum_Process(data, length);
        // Progress counts each byte once, however often it was asked for.
        state.sent.Mark(entry.p2, entry.p3, length);
        state.sent_bytes = state.sent.Count();
    }
    Write_VDTT_Chunk_Head({entry.p3, length, sum}, fixed_bytes<kVdttBodyHeadSize>(body));
    return kVdttBodyHeadSize + length;
}

constexpr VDTT_ACCESS_ENTRY_STRUCT_H kVdttAccess[] = {
    {kVdttRead, VDTT_RW_Read_Read, VDTT_RW_Read_Write},
    {kVdttWrite, VDTT_RW_Write_Read, VDTT_RW_Write_Write},
};

// Returns null for an access without a row; both packet functions then give up on the packet.
const VDTT_ACCESS_ENTRY_STRUCT_H* Access_Row(uint32_t access) {
    for (const VDTT_ACCESS_ENTRY_STRUCT_H& row : kVdttAccess) {
        if (row.access == access) return &row;
    }
    return nullptr;
}

// Where an area's bits lie in a coverage: the title record, then sets 1..4.
struct Coverage_Span {
    uint32_t base;
    uint32_t size;
};
Coverage_Span Coverage_Place(uint32_t area) {
    if (!Is_Image_Area(area)) return {0, kTitleDataSize};
    uint32_t base = kTitleDataSize;
    for (int c = 0; c + 1 < static_cast<int>(area); ++c) base += Title_Set_Bytes(c);
    return {base, Title_Set_Bytes(static_cast<int>(area) - 1)};
}

}  // namespace

void Title_Coverage::Mark(uint32_t area, uint32_t offset, uint32_t length) {
    const auto [base, size] = Coverage_Place(area);
    if (offset >= size) return;
    const uint32_t end = offset + std::min(length, size - offset);
    for (uint32_t i = offset; i < end; ++i) bytes.set(base + i);
}

bool Title_Coverage::Area_Complete(uint32_t area) const {
    const auto [base, size] = Coverage_Place(area);
    for (uint32_t i = 0; i < size; ++i) {
        if (!bytes.test(base + i)) return false;
    }
    return true;
}

void Write_VDTT_Chunk_Head(const VDTT_CHUNK_HEAD_STRUCT_H& h,
                           std::span<uint8_t, kVdttBodyHeadSize> b) {
    // The packet buffer is reused, so bytes 12..31 would otherwise keep data of an earlier packet.
    std::memset(b.data(), 0, b.size());
    put_u32le<kVdttOffsetAt>(b, h.offset);
    put_u32le<kVdttLengthAt>(b, h.length);
    put_u32le<kVdttCheckSumAt>(b, h.check_sum);
}

void VDTT_Init(Services_State& e) {
    VDTT_Service& s = e.vdtt;
    // Buffers are allocated only when absent, so a repeated call keeps them and the pointers into
    // them.
    if (!s.vdtt_packet_buf) s.vdtt_packet_buf.reset(new uint8_t[kVdttPacketBufSize]());
    Add_Lan_Pivot_Point(e, kVdttTag, Lan_Read_As<Services_State, VDTT_Packet_Read>,
                        Lan_Write_As<Services_State, VDTT_Packet_Write>, s.vdtt_packet_buf.get(),
                        kVdttPacketBufSize);
    for (int i = 0; i < kConnectionRecords; ++i) {
        VDTT_PIVOT_STRUCT_H& state = s.vdtt_pivot[i];
        // The link goes both ways: the state reads its session number through the connection, and
        // the packet functions reach the state from the connection they find.
        state.connection = &e.ilan_pivot[i];
        e.ilan_pivot[i].vdtt_pivot = &state;
        state.title_data = s.title_data[i];
        Set_Title_Font_Ratio(Title_Data(state.title_data, kTitleDataSize), kFontRatioDefault);
        for (int c = 0; c < kTitleSizeClasses; ++c) {
            if (!s.image_sets[i][c]) s.image_sets[i][c].reset(new uint8_t[Title_Set_Bytes(c)]());
            // One block holds the 16 bitmaps of a class back to back, which lets VDTT_Area return
            // the set as a single span from channel 0. In class 0 a bitmap takes 3136 bytes, so
            // channel 2 starts at 6272.
            for (int ch = 0; ch < kTitleChannels; ++ch) {
                state.image_set[c][ch] =
                    s.image_sets[i][c].get() + ch * kTitleSizeClass[c].image_bytes;
            }
        }
    }
}

void VDTT_Command(Services_State& e, uint32_t user, uint32_t operation, uint32_t access,
                  uint32_t area, uint32_t offset, uint32_t length) {
    LAN_ENTRY_STRUCT_H& entry = e.vdtt.vdtt_lentry;
    // The entry is shared by all connections; clearing it keeps fields of the previous request out
    // of this one.
    entry = LAN_ENTRY_STRUCT_H{};
    entry.user = user;
    entry.type = access;
    entry.p1 = operation;
    entry.p2 = area;
    entry.p3 = offset;
    entry.p4 = length;
    // A request the send cache has no room for is dropped, as services do.
    static_cast<void>(Check_Cache_Snd_Buf(e, kVdttTag, &entry));
}

int32_t VDTT_Packet_Write(Services_State& e, LAN_ENTRY_STRUCT_H* entry) {
    uint8_t* buf = e.vdtt.vdtt_packet_buf.get();
    if (entry == nullptr || buf == nullptr) return -1;
    ILAN_PIVOT_STRUCT_H* connection = Find_ILAN_Record(e, entry->user);
    if (connection == nullptr || connection->vdtt_pivot == nullptr) return -1;
    const VDTT_ACCESS_ENTRY_STRUCT_H* row = Access_Row(entry->type);
    if (row == nullptr) return -1;
    // The body is built first, behind the space left for the heads, because its length goes into
    // the service head.
    const uint32_t body_length =
        row->write(*connection->vdtt_pivot, *entry, buf + kServicePacketHeadSize);
    Write_VDTT_Sub_Head({entry->user, entry->p1, entry->type, entry->p2},
                        Open_Service_Packet(buf, entry->user));
    // The service head counts the sub-head and body, while the send call below takes the full
    // packet length, all heads included.
    Make_Service_Head(buf, kVdttTag, kSubHeadSize + body_length);
    add_ILAN_Packet_Snd_Buf(e, *connection, buf, kServicePacketHeadSize + body_length);
    return 0;
}

void VDTT_Packet_Read(Services_State& e, std::span<const uint8_t> body) {
    // The end of an upload and a request for the whole record are the
    // sub-head alone; the handlers that read a body check it is there.
    if (body.size() < kSubHeadSize) return;
    const uint8_t* buf = body.data();
    const auto received = static_cast<uint32_t>(body.size());
    const VDTT_SUB_HEAD_STRUCT_H head = Read_VDTT_Sub_Head(Sub_Head_Of(buf));
    ILAN_PIVOT_STRUCT_H* connection = Find_ILAN_Record(e, head.session);
    if (connection == nullptr || connection->vdtt_pivot == nullptr) return;
    const VDTT_ACCESS_ENTRY_STRUCT_H* row = Access_Row(head.access);
    if (row == nullptr) return;
    row->read(e, *connection->vdtt_pivot, head, buf + kSubHeadSize, received - kSubHeadSize);
}

std::span<uint8_t> VDTT_Area(VDTT_PIVOT_STRUCT_H& state, uint32_t area) {
    if (area >= 1 && area <= kTitleSizeClasses) {
        const int c = static_cast<int>(area) - 1;
        return {state.image_set[c][0], Title_Set_Bytes(c)};
    }
    // Areas 0, 16 and 17 all land here, as does any unknown number, so the span is never empty.
    return {state.title_data, kTitleDataSize};
}

uint32_t VDTT_Next_Area(uint32_t area) {
    if (area == kVdttAreaTitles) return 1;
    // Area 4 is excluded here and falls through to the end mark, as do unknown areas.
    if (area >= 1 && area < kTitleSizeClasses) return area + 1;
    return kVdttAreaEnd;
}

void Video_Title_Apply(Services_State& e, int32_t connection) {
    if (connection < 0 || connection >= kConnectionRecords) return;
    VDTT_PIVOT_STRUCT_H& state = e.vdtt.vdtt_pivot[connection];
    state.total_bytes = kTitleTotalBytes;
    state.sent_bytes = 0;
    state.upload_active = 1;
    state.upload_failed = 0;
    state.sent.Clear();
    state.title_request = kTitleRequestUpload;
    state.last_request_ms = Now_Ms(e);
    get_Video_Title_Check_Sum(state);
}

uint32_t VDTT_Snd_Percent(const VDTT_PIVOT_STRUCT_H& state) {
    if (state.total_bytes == 0) return 0;
    // The product is formed in 64 bits so that it cannot overflow. With 57796 of 115592 bytes sent
    // the result is 50.
    return static_cast<uint32_t>(uint64_t{state.sent_bytes} * 100u / state.total_bytes);
}

void VDTT_Check_Upload_Timeout(Services_State& e, VDTT_PIVOT_STRUCT_H& state) {
    if (state.upload_active != 1) return;
    if (Now_Ms(e) - state.last_request_ms < kTitleUploadTimeoutMs) return;
    state.upload_active = 0;
    state.upload_failed = kTitleUploadTimedOut;
    state.sent_bytes = 0;
}

void VDTT_Download_Start(VDTT_PIVOT_STRUCT_H& state) {
    state.received.Clear();
}

uint32_t get_Video_Title_Check_Sum(VDTT_PIVOT_STRUCT_H& state) {
    const Title_Data data(state.title_data, kTitleDataSize);
    // The field lies inside the record being summed, so it is zeroed first; otherwise a second
    // call on unchanged data would give a different result.
    put_u32le<kTitleCheckSumAt>(data, 0);
    uint32_t sum = Check_Sum_Process(state.title_data, kTitleDataSize);
    for (int c = 0; c < kTitleSizeClasses; ++c) {
        // Sums of the four sets are added modulo 2^32, so a carry out of the top bit is dropped.
        sum += Check_Sum_Process(state.image_set[c][0], Title_Set_Bytes(c));
    }
    put_u32le<kTitleCheckSumAt>(data, sum);
    return sum;
}

}  // namespace vistrel
