/*
 * Receives video and audio bodies for the connection's receive cache and builds the packets sent
 * back to the recorder. VIDO_Init must run first: it allocates the buffers, registers the read and
 * write callbacks and links the service with connection record 0. Incoming packets go from
 * VIDO_Packet_Read through the type table to a reader. Outgoing ones start as a request in
 * VIDO_Command, and VIDO_Packet_Write has the type's writer fill the body. The two directions meet
 * in the flow control: reports advertise the room left in the player's video buffer.
 */
#include "media/vido_command_service.h"

#include <cstring>

#include "core/bytes.h"
#include "media/frame_head.h"
#include "media/media_state.h"
#include "media/play_links.h"
#include "media/play_service.h"
#include "media/vido_cache.h"
#include "net/inet_lan.h"
#include "services/inet_command_service.h"

namespace vistrel {

namespace {

constexpr uint32_t kVidoTag = make_tag("VIDO");
constexpr int64_t kReportClockSpacing =
    500;  // clock() units between reports on the secondary channel

// Passes null through, so VIDO_Packet_Read needs one test for both an unknown session and a record
// with no service linked.
VIDO_PIVOT_STRUCT_H* Vido_Of(ILAN_PIVOT_STRUCT_H* connection) {
    return connection == nullptr ? nullptr : connection->vido_pivot;
}

// The result points into the service's own table. Callers must still test the handler they want,
// as a row's read or write may be null.
const VIDO_TYPE_ENTRY_STRUCT_H* Find_Type(const VIDO_PIVOT_STRUCT_H& vido, uint32_t type) {
    for (const VIDO_TYPE_ENTRY_STRUCT_H& row : vido.video_type_entry) {
        if (row.type == type) return &row;
    }
    return nullptr;
}

}  // namespace

// Clears the block first, since the fields leave gaps that must go out as zero. Channel 3, for
// example, has its sequence word at 0x0C and its decode time at 0x4C.
void Write_VIDO_Info(const VIDO_INFO_STRUCT_H& info, std::span<uint8_t, kVidoInfoSize> b) {
    std::memset(b.data(), 0, b.size());
    for (int c = 0; c < kVidoInfoChannels; ++c) {
        put_u32le(b.data() + kVidoInfoLastSeqAt + 4 * c, info.last_seq[c]);
        put_u32le(b.data() + kVidoInfoDecodeMsAt + 4 * c, info.decode_ms[c]);
    }
    put_u32le<kVidoInfoCreditAt>(b, info.credit);
    put_u32le<kVidoInfoAckTagAt>(b, info.ack_tag);
    put_u32le<kVidoInfoLastSeq16At>(b, info.last_seq_16);
    put_u32le<kVidoInfoDecodeMs16At>(b, info.decode_ms_16);
    put_u32le<kVidoInfoBufferSizeAt>(b, info.buffer_size);
}

void VIDO_Init(Media_State& e) {
    VIDO_PIVOT_STRUCT_H& vido = e.vido_pivot;
    if (!vido.vido_packet_buf) {
        // Bodies are read where they arrived: the buffer only sets the
        // largest the slot takes, and its pages are never touched.
        vido.vido_packet_buf = std::make_unique_for_overwrite<uint8_t[]>(kVidoPacketBufSize);
        // One allocation holds both send buffers; VIDO_Packet_Write picks the half by the
        // request's p2.
        vido.vido_packet_snd_buf = std::make_unique<uint8_t[]>(2 * kVidoSendBufSize);
    }
    // The raw buffer pointer is handed over here, so the allocation above has to come first and
    // the buffer must stay in place afterwards.
    Add_Lan_Pivot_Point(e, kVidoTag, Lan_Read_As<Media_State, VIDO_Packet_Read>,
                        Lan_Write_As<Media_State, VIDO_Packet_Write>, vido.vido_packet_buf.get(),
                        kVidoPacketBufSize);
    vido.video_type_entry[0] = {kVidoTypeData, VIDO_Type_Data_Read, VIDO_Type_Data_Write};
    vido.video_type_entry[1] = {kVidoTypeInfo, VIDO_Type_Inf_Read, VIDO_Type_Inf_Write};
    vido.connection = &e.ilan_pivot[0];
    e.ilan_pivot[0].vido_pivot = &vido;
    vido.info.credit = kVidoInitialCredit;
    // The receive caches start empty, their stores allocated once.
    for (ILAN_PIVOT_STRUCT_H& record : e.ilan_pivot) ILAN_Packet_Rcv_Tmp_Init(record);
}

void VIDO_Packet_Read(Media_State& e, std::span<const uint8_t> body) {
    if (body.size() < kVidoSubHeadSize) return;
    const uint8_t* payload = body.data();
    const auto received = static_cast<uint32_t>(body.size());
    const VIDO_SUB_HEAD_STRUCT_H head = Read_Type_Sub_Head(Sub_Head_Of(payload));
    ILAN_PIVOT_STRUCT_H* connection = Find_ILAN_Record(e, head.session);
    VIDO_PIVOT_STRUCT_H* instance = Vido_Of(connection);
    if (instance == nullptr) return;
    const VIDO_TYPE_ENTRY_STRUCT_H* row = Find_Type(*instance, head.type);
    if (row == nullptr || row->read == nullptr) return;
    VIDO_ENTRY_STRUCT_H entry;
    entry.data = payload + kVidoSubHeadSize;
    // Cannot wrap, thanks to the size test at the top. A packet of just the sub-head gives length
    // 0, which the data reader turns away.
    entry.len = received - kVidoSubHeadSize;
    entry.pivot = instance;
    row->read(e, entry);
}

void VIDO_Type_Data_Read(Media_State& e, VIDO_ENTRY_STRUCT_H& entry) {
    VIDO_PIVOT_STRUCT_H* vido = entry.pivot;
    if (vido == nullptr || vido->connection == nullptr) return;
    // The head must have arrived whole before any of it is believed.
    if (entry.len < kVidoHeadSize) return;
    ILAN_PIVOT_STRUCT_H& connection = *vido->connection;
    VIDO_HEAD_STRUCT_H head = Read_VIDO_Head(fixed_bytes<kVidoHeadSize>(entry.data));
    // Noted on arrival, before the cache puts bodies in order. A channel number outside the
    // player's range skips this step, but its body still goes to the cache.
    if (connection.play_pivot != nullptr && head.channel < kPlayChannels) {
        PLAY_CHAN_STRUCT_H& chan = connection.play_pivot->chan[head.channel];
        chan.newest_sec = head.sec;
        chan.newest_frame = head.frame_in_sec;
    }
    // A body shorter than its own head, or longer than what arrived, is not a body.
    if (head.body_len < kVidoHeadSize || head.body_len > entry.len) return;
    // body_len counts the head, so head and payload are cached together. With 1000 bytes arrived
    // and a body_len of 900, the last 100 are left out.
    Add_Cache_Rcv(e, connection, entry.data, head.body_len, head.cache_seq, head.kind);
}

void VIDO_Type_Inf_Read(Media_State& /*e*/, VIDO_ENTRY_STRUCT_H& /*entry*/) {}

// Without a player the credit keeps its earlier value, at first the one set by VIDO_Init.
void VIDO_Update_Credit(Media_State& e) {
    VIDO_PIVOT_STRUCT_H& vido = e.vido_pivot;
    const PLAY_PIVOT_STRUCT_H* player =
        vido.connection != nullptr ? vido.connection->play_pivot : nullptr;
    if (player == nullptr) return;
    uint32_t room = Play_Video_Free(*player);
    // Tested before subtracting, as the unsigned difference would wrap to a huge credit. Room of
    // 0x90000 gives 0x10000; room of 0x80000 or less gives 0.
    vido.info.credit = room > kVidoCreditReserve ? room - kVidoCreditReserve : 0;
    vido.info.buffer_size = player->video.size;
}

uint32_t VIDO_Type_Inf_Write(Media_State& e, VIDO_ENTRY_STRUCT_H& entry) {
    if (entry.out == nullptr || entry.out_capacity < kVidoInfoSize) return 0;
    // Refreshed while the packet is being built, so the report carries the room at that moment and
    // not at the time of the request.
    VIDO_Update_Credit(e);
    Write_VIDO_Info(e.vido_pivot.info, fixed_bytes<kVidoInfoSize>(entry.out));
    return kVidoInfoSize;
}

uint32_t VIDO_Type_Data_Write(Media_State& e, VIDO_ENTRY_STRUCT_H& entry) {
    VIDO_PIVOT_STRUCT_H& vido = e.vido_pivot;
    // The capacity is compared with the head size first, which keeps the subtraction in the next
    // test from wrapping.
    if (entry.out == nullptr || entry.out_capacity < kVidoHeadSize ||
        entry.len > entry.out_capacity - kVidoHeadSize ||
        (entry.len != 0 && entry.data == nullptr)) {
        return 0;
    }
    // The length includes the 128-byte head: 100 bytes of data are announced as 228. It is patched
    // into the shared template, whose other bytes go out as they stand.
    put_u32le<kVidoBodyLenAt>(std::span<uint8_t, kVidoHeadSize>(vido.head_template),
                              entry.len + kVidoHeadSize);
    std::memcpy(entry.out, vido.head_template, kVidoHeadSize);
    if (entry.len != 0) std::memcpy(entry.out + kVidoHeadSize, entry.data, entry.len);
    return entry.len + kVidoHeadSize;
}

int32_t VIDO_Packet_Write(Media_State& e, LAN_ENTRY_STRUCT_H* request) {
    VIDO_PIVOT_STRUCT_H& vido = e.vido_pivot;
    if (request == nullptr || !vido.vido_packet_snd_buf) return -1;
    ILAN_PIVOT_STRUCT_H* connection = Find_ILAN_Record(e, request->user);
    if (connection == nullptr) return -1;
    uint8_t* packet = vido.vido_packet_snd_buf.get() + (request->p2 != 0 ? kVidoSendBufSize : 0);
    Write_Type_Sub_Head({request->user, request->type}, Open_Service_Packet(packet, request->user));
    // Stays 0 when the type has no writer or the writer refuses; the packet then still goes out,
    // with its heads alone.
    uint32_t body_len = 0;
    if (const VIDO_TYPE_ENTRY_STRUCT_H* row = Find_Type(vido, request->type);
        row != nullptr && row->write != nullptr) {
        VIDO_ENTRY_STRUCT_H entry;
        entry.len = request->p1;
        entry.extra = request->p3;
        entry.data = static_cast<const uint8_t*>(request->data);
        entry.out = packet + kServiceHeadSize + kVidoSubHeadSize;
        // Leaves out both heads, so a writer that keeps to it cannot run into the other send
        // buffer.
        entry.out_capacity = kVidoSendBufSize - kServiceHeadSize - kVidoSubHeadSize;
        entry.pivot = &vido;
        body_len = row->write(e, entry);
    }
    // Written last because the length is known only after the writer has run.
    Make_Service_Head(packet, kVidoTag, kVidoSubHeadSize + body_len);
    uint32_t total = kServiceHeadSize + kVidoSubHeadSize + body_len;
    add_ILAN_Packet_Snd_Buf(e, *connection, packet, total);
    return static_cast<int32_t>(total);
}

void VIDO_Command(Media_State& e, uint32_t session, uint32_t type, const void* data, uint32_t len,
                  uint32_t selector, uint32_t extra) {
    // One entry is reused for every request, so it is reset before filling. Only the data pointer
    // is stored here, not the bytes.
    LAN_ENTRY_STRUCT_H& entry = e.vido_pivot.vido_lentry;
    entry = LAN_ENTRY_STRUCT_H{};
    entry.user = session;
    entry.type = type;
    entry.p1 = len;
    entry.p2 = selector;
    entry.p3 = extra;
    entry.data = data;
    // A request the send cache has no room for is dropped, as services do.
    static_cast<void>(Check_Cache_Snd_Buf(e, kVidoTag, &entry));
}

void VIDO_Poll_Report(Media_State& e, ILAN_PIVOT_STRUCT_H& connection) {
    if (connection.login_state != kLoggedIn || connection.connected == 0) return;
    if (connection.icmd_pivot == nullptr || Play_Use_Mode(e) == kUseModePlayer) return;
    VIDO_PIVOT_STRUCT_H& vido = e.vido_pivot;
    if (INET_Mach_Type_Word(e, kMachSecondaryChannelAt) == 1) {
        // Recorders that stream over the secondary channel are paced by it;
        // the report only keeps their flow control informed.
        int64_t now = e.time.cpu_clock();
        int64_t since = now - vido.last_report_clock;
        // Testing both signs keeps a clock that jumps back from silencing reports. After a report
        // at 10000, a reading of 10300 waits, while 10500 or 2000 sends.
        if (since < kReportClockSpacing && since > -kReportClockSpacing) return;
        vido.last_report_clock = now;
    }
    // Carries no data: VIDO_Type_Inf_Write makes the body from the live info.
    VIDO_Command(e, connection.session_number, kVidoTypeInfo, nullptr, 0, 0, 0);
}

}  // namespace vistrel
