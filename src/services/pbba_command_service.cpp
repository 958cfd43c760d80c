#include "services/pbba_command_service.h"

#include <cstring>

#include "core/A_Function.h"
#include "services/services_state.h"

namespace vistrel {

const uint32_t HDD_PB_Bar_Table[kPbbaKinds] = {1, 60, 1440, 3600, 86400, 2592000, 31536000, 1800};
// For the day bar, 24 cells of 1800 seconds on each side make the 48 day cells; for the month, 21
// days on each side make the 42 month cells.
const uint32_t PBBA_Range_Limit_Table[kPbbaKinds] = {270, 270, 270, 270, 21, 1, 1, 24};

namespace {

// Sub-head offsets.
constexpr size_t kSubSession = 0;
constexpr size_t kSubKind = 4;
constexpr size_t kSubAccess = 8;
constexpr size_t kSubArg = 12;
// Body head offsets.
constexpr size_t kBodyStart = 0;
// The four words fill only the first 16 of the 72 bytes.
constexpr size_t kBodyEnd = 4;
constexpr size_t kBodyLength = 8;
constexpr size_t kBodySum = 12;

constexpr uint32_t kPbbaHeadSize = kServiceHeadSize + kPbbaSubHeadSize;
// An answer may name kind 8 (refresh only); higher kinds are refused.
constexpr uint32_t kPbbaHighestAnswerKind = 8;

// How an answer of the day bar or the month calendar does not fit what was
// asked: a recorder answering for another window or camera would put that
// window's days on the panel, and one with fewer cells would show missing
// cells as "no recordings".
uint32_t PBBA_Answer_Misfit(const PBBA_PIVOT_STRUCT_H& state, uint32_t kind, uint32_t arg,
                            const PBBA_BODY_HEAD_STRUCT_H& head, uint32_t data_length,
                            int32_t cells) {
    if (!state.requested[kind]) return kPbbaRefusedUnasked;
    if (head.start != state.request[kind].start || head.end != state.request[kind].end)
        return kPbbaRefusedWindow;
    if (arg != state.request_arg[kind]) return kPbbaRefusedChannel;
    if (data_length != static_cast<uint32_t>(cells) * 2) return kPbbaRefusedCells;
    return kPbbaRefusedNone;
}

// The recorder's answer: cell words after the 72-byte head.
void PBBA_RW_Write_Read(Services_State& e, uint32_t /*session*/, uint32_t kind, uint32_t arg,
                        const uint8_t* body, uint32_t length, PBBA_PIVOT_STRUCT_H& state) {
    if (length < kPbbaBodyHeadSize || kind > kPbbaHighestAnswerKind) return;
    const PBBA_BODY_HEAD_STRUCT_H head =
        Read_PBBA_Body_Head(std::span<const uint8_t, kPbbaBodyHeadSize>(body, kPbbaBodyHeadSize));
    if (head.body_length <= kPbbaBodyHeadSize) return;
    const uint32_t data_length = head.body_length - kPbbaBodyHeadSize;
    // The data must lie inside what arrived, or its sum would read past it.
    if (data_length > length - kPbbaBodyHeadSize) return;
    const uint8_t* data = body + kPbbaBodyHeadSize;
    if (Check_Sum_Process(data, data_length) != head.data_sum) return;

    int32_t flags[kPbbaDayCells] = {};
    int32_t count = 0;
    if (kind == kPbbaKindDay) count = kPbbaDayCells;
    if (kind == kPbbaKindMonth) count = kPbbaMonthCells;
    if (count != 0) {
        const uint32_t refusal = PBBA_Answer_Misfit(state, kind, arg, head, data_length, count);
        if (refusal != kPbbaRefusedNone) {
            ++state.refused[kind];
            state.refusal[kind] = refusal;
            return;
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        flags[i] = (get_u16le(data + 2 * i) & kPbbaRecordedBits) != 0 ? 1 : 0;
    }
    if (kind < kPbbaKinds) {
        ++state.answers[kind];
        state.answered[kind] = {head.start, head.end};
    }
    Services_Bar_Flags(e, kind, flags, count);
}

// The recorder asks for the client's window: store it and send it back.
void PBBA_RW_Read_Read(Services_State& e, uint32_t session, uint32_t kind, uint32_t arg,
                       const uint8_t* body, uint32_t length, PBBA_PIVOT_STRUCT_H& state) {
    // Only the two window words are read, so 8 bytes are enough here. The kind is checked because
    // it indexes the result array.
    if (kind >= kPbbaKinds || length < 8) return;
    state.result[kind] = {get_u32le(body + kBodyStart), get_u32le(body + kBodyEnd)};
    PBBA_Command(e, session, kind, kPbbaWrite, arg);
}

// In these handler names the first word is the access value and the second the direction: this one
// builds the body of an outgoing Read. The caller has already checked the kind.
void PBBA_RW_Read_Write(const PBBA_PIVOT_STRUCT_H& state, uint32_t kind,
                        std::span<uint8_t, kPbbaBodyHeadSize> body) {
    PBBA_BODY_HEAD_STRUCT_H head;
    head.start = state.request[kind].start;
    head.end = state.request[kind].end;
    Write_PBBA_Body_Head(head, body);
}

void PBBA_RW_Write_Write(const PBBA_PIVOT_STRUCT_H& state, uint32_t kind,
                         std::span<uint8_t, kPbbaBodyHeadSize> body) {
    PBBA_BODY_HEAD_STRUCT_H head;
    head.start = state.result[kind].start;
    head.end = state.result[kind].end;
    head.body_length = kPbbaBodyHeadSize;  // no data
    Write_PBBA_Body_Head(head, body);
}

}  // namespace

PBBA_SUB_HEAD_STRUCT_H Read_PBBA_Sub_Head(std::span<const uint8_t, kPbbaSubHeadSize> b) {
    PBBA_SUB_HEAD_STRUCT_H h;
    h.session = get_u32le(&b[kSubSession]);
    h.kind = get_u32le(&b[kSubKind]);
    h.access = get_u32le(&b[kSubAccess]);
    h.arg = get_u32le(&b[kSubArg]);
    return h;
}

void Write_PBBA_Sub_Head(const PBBA_SUB_HEAD_STRUCT_H& h, std::span<uint8_t, kPbbaSubHeadSize> b) {
    // The packet buffer is reused, so clearing it keeps bytes of an earlier packet out of the
    // unnamed part.
    std::memset(b.data(), 0, b.size());
    put_u32le(&b[kSubSession], h.session);
    put_u32le(&b[kSubKind], h.kind);
    put_u32le(&b[kSubAccess], h.access);
    put_u32le(&b[kSubArg], h.arg);
}

PBBA_BODY_HEAD_STRUCT_H Read_PBBA_Body_Head(std::span<const uint8_t, kPbbaBodyHeadSize> b) {
    PBBA_BODY_HEAD_STRUCT_H h;
    h.start = get_u32le(&b[kBodyStart]);
    h.end = get_u32le(&b[kBodyEnd]);
    h.body_length = get_u32le(&b[kBodyLength]);
    h.data_sum = get_u32le(&b[kBodySum]);
    return h;
}

void Write_PBBA_Body_Head(const PBBA_BODY_HEAD_STRUCT_H& h,
                          std::span<uint8_t, kPbbaBodyHeadSize> b) {
    std::memset(b.data(), 0, b.size());
    put_u32le(&b[kBodyStart], h.start);
    put_u32le(&b[kBodyEnd], h.end);
    put_u32le(&b[kBodyLength], h.body_length);
    put_u32le(&b[kBodySum], h.data_sum);
}

void PBBA_Init(Services_State& e) {
    PBBA_Service& s = e.pbba;
    // Made only once, so a second call keeps the buffer.
    if (!s.pbba_packet_buf) s.pbba_packet_buf.reset(new uint8_t[kPbbaPacketBufSize]());
    Add_Lan_Pivot_Point(e, kPbbaTag, Lan_Read_As<Services_State, PBBA_Packet_Read>,
                        Lan_Write_As<Services_State, PBBA_Packet_Write>, s.pbba_packet_buf.get(),
                        kPbbaPacketBufSize);
    s.pbba_rw_entry[0] = {kPbbaRead, PBBA_RW_Read_Read, PBBA_RW_Read_Write};
    s.pbba_rw_entry[1] = {kPbbaWrite, PBBA_RW_Write_Read, PBBA_RW_Write_Write};
    // Records are paired by index and linked both ways; a connection without this link is refused
    // by the packet functions.
    for (int i = 0; i < kConnectionRecords; ++i) {
        s.pbba_pivot[i].connection = &e.ilan_pivot[i];
        e.ilan_pivot[i].pbba_pivot = &s.pbba_pivot[i];
    }
}

const char* PBBA_Refusal_Text(uint32_t refusal) {
    switch (refusal) {
        case kPbbaRefusedUnasked:
            return "without being asked";
        case kPbbaRefusedWindow:
            return "for another time window";
        case kPbbaRefusedChannel:
            return "for another camera";
        case kPbbaRefusedCells:
            return "with the wrong number of cells";
        default:
            return "";
    }
}

// The base is the start of the cell before the one holding the time. For kind 7 and time 100000,
// 98200 / 1800 gives 54, so the base is 97200 and the window runs from 54000 to 140400. An unknown
// kind gives an empty window.
PBBA_WINDOW_STRUCT_H PBBA_Window(uint32_t kind, uint32_t time) {
    if (kind >= kPbbaKinds) return {};
    const uint32_t unit = HDD_PB_Bar_Table[kind];
    const uint32_t range = PBBA_Range_Limit_Table[kind];
    // Unsigned throughout: the window wraps as the recorder's arithmetic does.
    const uint32_t base = ((time - unit) / unit) * unit;
    return {base - unit * range, base + unit * range};
}

void PBBA_Command_Write_Ctrl(Services_State& e, uint32_t user, uint32_t kind, uint32_t access,
                             uint32_t arg, uint32_t time) {
    if (kind >= kPbbaKinds) return;
    ILAN_PIVOT_STRUCT_H* connection = Find_ILAN_Record(e, user);
    if (connection == nullptr || connection->pbba_pivot == nullptr) return;
    PBBA_PIVOT_STRUCT_H& state = *connection->pbba_pivot;
    state.request[kind] = PBBA_Window(kind, time);
    state.request_arg[kind] = arg;
    state.requested[kind] = true;
    PBBA_Command(e, user, kind, access, arg);
}

void PBBA_Command(Services_State& e, uint32_t user, uint32_t kind, uint32_t access, uint32_t arg) {
    LAN_ENTRY_STRUCT_H& entry = e.pbba.pbba_lentry;
    // The entry is shared by all requests of this service, so it is reset first. PBBA_Packet_Write
    // reads the access from type, the kind from p1 and the argument from p2.
    entry = LAN_ENTRY_STRUCT_H{};
    entry.user = user;
    entry.type = access;
    entry.p1 = kind;
    entry.p2 = arg;
    // A request the send cache has no room for is dropped, as services do.
    static_cast<void>(Check_Cache_Snd_Buf(e, kPbbaTag, &entry));
}

// Returns -1 before touching the buffer when the entry, connection, kind or access value is
// unusable.
int32_t PBBA_Packet_Write(Services_State& e, LAN_ENTRY_STRUCT_H* entry) {
    uint8_t* buf = e.pbba.pbba_packet_buf.get();
    if (entry == nullptr || buf == nullptr) return -1;
    ILAN_PIVOT_STRUCT_H* connection = Find_ILAN_Record(e, entry->user);
    if (connection == nullptr || connection->pbba_pivot == nullptr) return -1;
    const uint32_t kind = entry->p1;
    if (kind >= kPbbaKinds) return -1;
    const PBBA_RW_ENTRY_STRUCT_H* row = nullptr;
    for (const PBBA_RW_ENTRY_STRUCT_H& r : e.pbba.pbba_rw_entry) {
        if (r.access == entry->type) row = &r;
    }
    if (row == nullptr || row->write == nullptr) return -1;
    Write_PBBA_Sub_Head(
        {entry->user, kind, entry->type, entry->p2},
        std::span<uint8_t, kPbbaSubHeadSize>(buf + kServiceHeadSize, kPbbaSubHeadSize));
    row->write(*connection->pbba_pivot, kind,
               std::span<uint8_t, kPbbaBodyHeadSize>(buf + kPbbaHeadSize, kPbbaBodyHeadSize));
    // The length given here leaves out the service head itself, while the send call below takes
    // the whole packet.
    Make_Service_Head(buf, kPbbaTag, kPbbaSubHeadSize + kPbbaBodyHeadSize);
    add_ILAN_Packet_Snd_Buf(e, *connection, buf, kPbbaHeadSize + kPbbaBodyHeadSize);
    return 0;
}

void PBBA_Packet_Read(Services_State& e, std::span<const uint8_t> body) {
    if (body.size() < kPbbaSubHeadSize) return;
    const uint8_t* buf = body.data();
    const auto received = static_cast<uint32_t>(body.size());
    const PBBA_SUB_HEAD_STRUCT_H sub =
        Read_PBBA_Sub_Head(std::span<const uint8_t, kPbbaSubHeadSize>(buf, kPbbaSubHeadSize));
    ILAN_PIVOT_STRUCT_H* connection = Find_ILAN_Record(e, sub.session);
    if (connection == nullptr || connection->pbba_pivot == nullptr) return;
    for (const PBBA_RW_ENTRY_STRUCT_H& row : e.pbba.pbba_rw_entry) {
        if (row.access != sub.access || row.read == nullptr) continue;
        row.read(e, sub.session, sub.kind, sub.arg, buf + kPbbaSubHeadSize,
                 received - static_cast<uint32_t>(kPbbaSubHeadSize), *connection->pbba_pivot);
        return;
    }
}

}  // namespace vistrel
