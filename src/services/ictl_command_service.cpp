#include "services/ictl_command_service.h"

#include <cstring>

#include "services/inet_command_service.h"
#include "services/services_state.h"

namespace vistrel {

namespace {

constexpr uint32_t kIctlHeadSize = kServicePacketHeadSize;

// Copies at most 127 characters of `name` into a 128-byte field.
void Copy_Name(char* field, const char* name) {
    // Zeroing all 128 bytes and copying at most 127 leaves a NUL at the end, so the strcmp calls
    // on entry names stay inside the field.
    std::memset(field, 0, kCtrlNameSize);
    size_t length = strnlen(name, kCtrlNameMaxLength);
    std::memcpy(field, name, length);
}

// Zeroes the 256-byte head of an outgoing body and writes its length word.
std::span<uint8_t, kIctlNameHeadSize> Open_Body_Head(uint8_t* body, uint32_t data_length) {
    // The packet buffer is reused, so the head is cleared to keep bytes of an earlier packet out
    // of the unused part. With 4 data bytes the length word becomes 260.
    const std::span<uint8_t, kIctlNameHeadSize> head = fixed_bytes<kIctlNameHeadSize>(body);
    std::memset(head.data(), 0, head.size());
    put_u32le<kIctlBodyLengthAt>(head, kIctlNameHeadSize + data_length);
    return head;
}

void Callback_None(Services_State& /*e*/, uint32_t /*session*/) {}

// Runs after the data was stored and wipes it again, so the entry's `stored` count is what still
// shows that an acknowledgement came.
void Callback_INet_ACK(Services_State& e, uint32_t /*session*/) {
    std::memset(e.ictl.INet_ACK, 0, sizeof e.ictl.INet_ACK);
}

void ICTL_Type_Name_Read(Services_State& e, uint32_t session, uint32_t run_flag,
                         const uint8_t* body, uint32_t length) {
    if (length < kIctlNameHeadSize) return;
    const std::span<const uint8_t, kIctlNameHeadSize> head = fixed_bytes<kIctlNameHeadSize>(body);
    const uint32_t body_length = get_u32le<kIctlBodyLengthAt>(head);
    // The body's own length must cover its head and stay within what arrived.
    if (body_length < kIctlNameHeadSize || body_length > length) return;
    // The extra byte stays zero, so a name field that arrives without a NUL still ends as a
    // string.
    char name[kCtrlNameSize + 1] = {};
    // A name of 128 characters or more is longer than any entry's and matches none.
    std::memcpy(name, field_bytes<kIctlNameAt, kCtrlNameSize>(head).data(), kCtrlNameSize);
    // The data length comes from the body's own length word, not from what arrived: with 300 bytes
    // received and a word of 260, 4 data bytes are passed on. The check above keeps this
    // subtraction from going below zero.
    Ctrl_Name_Run(e, name, body + kIctlDataAt, body_length - kIctlNameHeadSize, run_flag, session);
}

void ICTL_Type_Addr_Read(Services_State& /*e*/, uint32_t /*session*/, uint32_t /*run_flag*/,
                         const uint8_t* /*body*/, uint32_t /*length*/) {}

// Returns 0 when the data does not fit or is missing, and ICTL_Packet_Write then sends nothing. A
// request without data is valid and gives a body of 256 bytes, so 0 cannot be mistaken for a
// length. `room` must be at least 256, or the subtraction wraps.
uint32_t ICTL_Type_Name_Write(const LAN_ENTRY_STRUCT_H& entry, uint8_t* body, uint32_t room) {
    uint32_t data_length = entry.p1;
    if (data_length > room - kIctlNameHeadSize) return 0;
    if (data_length != 0 && entry.data == nullptr) return 0;
    const std::span<uint8_t, kIctlNameHeadSize> head = Open_Body_Head(body, data_length);
    Copy_Name(reinterpret_cast<char*>(field_bytes<kIctlNameAt, kCtrlNameSize>(head).data()),
              entry.name);
    if (data_length != 0) std::memcpy(body + kIctlDataAt, entry.data, data_length);
    return kIctlNameHeadSize + data_length;
}

uint32_t ICTL_Type_Addr_Write(const LAN_ENTRY_STRUCT_H& entry, uint8_t* body, uint32_t room) {
    uint32_t data_length = entry.p1;
    if (data_length > room - kIctlNameHeadSize) return 0;
    if (data_length != 0 && entry.data == nullptr) return 0;
    // The address word takes the place where a by-name body has its name; the rest of the head
    // stays zero.
    put_u32le<kIctlAddressAt>(Open_Body_Head(body, data_length), entry.p3);
    if (data_length != 0) std::memcpy(body + kIctlDataAt, entry.data, data_length);
    return kIctlNameHeadSize + data_length;
}

}  // namespace

void ICTL_Init(Services_State& e) {
    ICTL_Service& s = e.ictl;
    // Allocated on the first call only, so a repeated call keeps the buffer whose address is
    // registered below.
    if (!s.ictl_packet_buf) s.ictl_packet_buf.reset(new uint8_t[kIctlPacketBufSize]());
    Add_Lan_Pivot_Point(e, kIctlTag, Lan_Read_As<Services_State, ICTL_Packet_Read>,
                        Lan_Write_As<Services_State, ICTL_Packet_Write>, s.ictl_packet_buf.get(),
                        kIctlPacketBufSize);
    s.ictl_type_entry[0] = {kIctlTypeName, ICTL_Type_Name_Read, ICTL_Type_Name_Write};
    s.ictl_type_entry[1] = {kIctlTypeAddr, ICTL_Type_Addr_Read, ICTL_Type_Addr_Write};
    // Links the records both ways, so either one can be reached from the other.
    for (int i = 0; i < kConnectionRecords; ++i) {
        s.ictl_pivot[i].connection = &e.ilan_pivot[i];
        e.ilan_pivot[i].ictl_pivot = &s.ictl_pivot[i];
    }
    for (CTRL_NAME_PIVOT_STRUCT_H& entry : s.ctrl_name_pivot) entry = CTRL_NAME_PIVOT_STRUCT_H{};
}

void Ctrl_Name_Pivot_Init(Services_State& e) {
    ICTL_Service& s = e.ictl;
    Add_Ctrl_Name_Pivot_Point(e, "INet_Watermark_Var_R", s.Watermark_Camera, 4, Callback_None);
    Add_Ctrl_Name_Pivot_Point(e, "INet_Watermark_Var_W", s.Watermark_Var, 160, nullptr);
    // Both names share one variable, so data arriving under either replaces the same 4 bytes. The
    // two machine-type names below share theirs in the same way.
    Add_Ctrl_Name_Pivot_Point(e, "INet_Upnp_C_Data_W", s.upnpc_upnp_port, 4, Callback_None);
    Add_Ctrl_Name_Pivot_Point(e, "INet_Upnp_C_Data_R", s.upnpc_upnp_port, 4, Callback_None);
    Add_Ctrl_Name_Pivot_Point(e, "INet_Mach_Type_Data_W", e.inet.INET_Mach_Type, kInetMachTypeSize,
                              Callback_None);
    Add_Ctrl_Name_Pivot_Point(e, "INet_Mach_Type_Data_R", e.inet.INET_Mach_Type, kInetMachTypeSize,
                              Callback_None);
    Add_Ctrl_Name_Pivot_Point(e, "INet_ACK_R", s.INet_ACK, 4, Callback_INet_ACK);
}

// Takes the first free slot. With all 40 in use the control is not added and the caller is not
// told. A name added twice takes two slots, but lookups stop at the first.
void Add_Ctrl_Name_Pivot_Point(Services_State& e, const char* name, uint8_t* data, uint32_t size,
                               Ctrl_Name_Callback callback) {
    if (name == nullptr) return;
    for (CTRL_NAME_PIVOT_STRUCT_H& entry : e.ictl.ctrl_name_pivot) {
        if (entry.active == 1) continue;
        entry.active = 1;
        Copy_Name(entry.name, name);
        entry.size = size;
        entry.data = data;
        entry.callback = callback;
        return;
    }
}

void ICTL_Name_Command(Services_State& e, uint32_t session, const char* name, const uint8_t* data,
                       uint32_t length, uint32_t run_flag) {
    if (name == nullptr) return;
    // The one request entry is reused by each call, so it is reset first to keep fields of the
    // previous request from leaking into this one.
    LAN_ENTRY_STRUCT_H& entry = e.ictl.ictl_lentry;
    entry = LAN_ENTRY_STRUCT_H{};
    entry.user = session;
    entry.type = kIctlTypeName;
    entry.p1 = length;
    entry.p2 = run_flag;
    Copy_Name(entry.name, name);
    // Only the pointer is set here; the bytes are copied into a body by ICTL_Type_Name_Write.
    entry.data = data;
    // A request the send cache has no room for is dropped, as services do.
    static_cast<void>(Check_Cache_Snd_Buf(e, kIctlTag, &entry));
}

void Ctrl_Name_Run(Services_State& e, const char* name, const uint8_t* data, uint32_t length,
                   uint32_t run_flag, uint32_t session) {
    for (CTRL_NAME_PIVOT_STRUCT_H& entry : e.ictl.ctrl_name_pivot) {
        if (entry.active != 1 || std::strcmp(entry.name, name) != 0) continue;
        // The length must match exactly: for a 4-byte control, 3 bytes or none at all end here,
        // with nothing stored and no callback.
        if (entry.size != 0 && entry.size != length) return;
        // Empty data gets this far only for an entry of size 0. It skips the copy and the count
        // but can still run the callback.
        if (length != 0) {
            if (entry.data == nullptr) return;
            std::memcpy(entry.data, data, length);
            ++entry.stored;
        }
        // Comes after the copy so that the callback sees the new data.
        if (run_flag == 1 && entry.callback != nullptr) entry.callback(e, session);
        return;
    }
}

const CTRL_NAME_PIVOT_STRUCT_H* Find_Ctrl_Name_Pivot(const Services_State& e, const char* name) {
    for (const CTRL_NAME_PIVOT_STRUCT_H& entry : e.ictl.ctrl_name_pivot) {
        if (entry.active == 1 && std::strcmp(entry.name, name) == 0) return &entry;
    }
    return nullptr;
}

int32_t ICTL_Packet_Write(Services_State& e, LAN_ENTRY_STRUCT_H* entry) {
    uint8_t* buf = e.ictl.ictl_packet_buf.get();
    if (entry == nullptr || buf == nullptr) return -1;
    ILAN_PIVOT_STRUCT_H* connection = Find_ILAN_Record(e, entry->user);
    if (connection == nullptr) return -1;
    const ICTL_TYPE_ENTRY_STRUCT_H* row = nullptr;
    for (const ICTL_TYPE_ENTRY_STRUCT_H& r : e.ictl.ictl_type_entry) {
        if (r.type == entry->type) row = &r;
    }
    if (row == nullptr || row->write == nullptr) return -1;
    // The body is built first, behind the space for the heads, because its length is needed for
    // the service head and a refused body must stop the packet before it is queued.
    uint32_t body_length =
        row->write(*entry, buf + kIctlHeadSize, kIctlPacketBufSize - kIctlHeadSize);
    if (body_length == 0) return -1;
    Write_ICTL_Sub_Head({entry->user, entry->type, entry->p2},
                        Open_Service_Packet(buf, entry->user));
    // The length given here counts the sub-head and the body, while the queued size below covers
    // the whole packet from the start of the buffer.
    Make_Service_Head(buf, kIctlTag, kSubHeadSize + body_length);
    add_ILAN_Packet_Snd_Buf(e, *connection, buf, kIctlHeadSize + body_length);
    return 0;
}

void ICTL_Packet_Read(Services_State& e, std::span<const uint8_t> body) {
    if (body.size() < kSubHeadSize) return;
    const uint8_t* buf = body.data();
    const auto received = static_cast<uint32_t>(body.size());
    const ICTL_SUB_HEAD_STRUCT_H head = Read_ICTL_Sub_Head(Sub_Head_Of(buf));
    for (const ICTL_TYPE_ENTRY_STRUCT_H& row : e.ictl.ictl_type_entry) {
        if (row.type != head.type || row.read == nullptr) continue;
        row.read(e, head.session, head.run_flag, buf + kSubHeadSize, received - kSubHeadSize);
        return;
    }
}

}  // namespace vistrel
