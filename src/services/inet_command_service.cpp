#include "services/inet_command_service.h"

#include <cstdio>
#include <cstring>

#include "services/icmd_command_service.h"
#include "services/ictl_command_service.h"
#include "services/inet_layout.h"
#include "services/services_state.h"

namespace vistrel {

namespace {

constexpr uint32_t kInetHeadSize = kServicePacketHeadSize;

uint32_t Write_First_Connect(uint8_t* body) {
    const std::span<uint8_t, kInetReplySize> b = fixed_bytes<kInetReplySize>(body);
    // The body lies in the reused packet buffer, so it is cleared before the few set fields are
    // written; everything else goes out as zero.
    std::memset(b.data(), 0, b.size());
    put_u32le<kInetFirstKindAt>(b, 1);
    put_u32le<kInetFirstWord1At>(b, 1);
    put_u16le<kInetFirstCodeAAt>(b, 0x0811);
    put_u16le<kInetFirstCodeBAt>(b, 0x1234);
    put_u16le<kInetFirstCodeCAt>(b, 0x0001);
    return kInetReplySize;
}

uint32_t Write_Second_Connect(uint8_t* body) {
    const std::span<uint8_t, kInetReplySize> b = fixed_bytes<kInetReplySize>(body);
    std::memset(b.data(), 0, b.size());
    put_u32le<kInetChannelsAt>(b, 16);
    put_u32le<kInetLogoAt>(b, 0);
    put_u32le<kInetSecondWord2At>(b, 1);
    char* text = reinterpret_cast<char*>(body);
    // Each text has its own slot of kInetTextSize bytes, and snprintf cuts a longer text and ends
    // it with a NUL inside the slot.
    std::snprintf(text + kInetOsTextAt, kInetTextSize, "[OS] %s", "2.9.2_138ED");
    std::snprintf(text + kInetSerialTextAt, kInetTextSize, "[SN] %s", "1234567890");
    std::snprintf(text + kInetBoardTextAt, kInetTextSize, "[B] %s", "REV:1.9");
    std::snprintf(text + kInetModelTextAt, kInetTextSize, "[N] %d", 7104);
    return kInetReplySize;
}

// A disconnect has no body. Unlike in the named-control service, a length of 0 does not stop the
// packet: INET_Packet_Write still sends the heads.
uint32_t Write_Disconnect(uint8_t* /*body*/) {
    return 0;
}

void Read_First_Connect(Services_State& e, ILAN_PIVOT_STRUCT_H& connection, const uint8_t* body,
                        uint32_t length) {
    // A short reply is ignored as a whole, so the second connect is not requested and the
    // handshake goes no further.
    if (connection.inet_pivot == nullptr || length < kInetReplySize) return;
    std::memcpy(connection.inet_pivot->first_reply, body, kInetReplySize);
    // With the single connection record no session count limit can refuse.
    INET_Command(e, connection.session_number, kInetSecondConnect);
}

void Read_Second_Connect(Services_State& e, ILAN_PIVOT_STRUCT_H& connection, const uint8_t* body,
                         uint32_t length) {
    INET_PIVOT_STRUCT_H* session = connection.inet_pivot;
    if (session == nullptr || length < kInetReplySize) return;
    uint8_t* reply = session->second_reply;
    std::memcpy(reply, body, kInetReplySize);
    // The texts come from the other side and may fill their slots completely. A NUL in the last
    // byte of each lets later code read them as strings, at the cost of that one character.
    for (uint32_t at : {kInetOsTextAt, kInetSerialTextAt, kInetBoardTextAt, kInetModelTextAt}) {
        reply[at + kInetTextSize - 1] = 0;
    }
    // Read as signed, so a word such as 0xFFFFFFFF becomes -1 and is refused like any other
    // unsupported count.
    int32_t channels = get_i32le(reply + kInetChannelsAt);
    if (!INET_Channels_Supported(channels)) {
        // The panel, the command service and the player are made for 4, 8
        // or 16 cameras; a session with any other count cannot be shown.
        ILAN_Connection_Lost(e, connection, kIlanFaultBadChannels);
        // Set after the connection is dropped, so that the message with the actual count is the
        // last one written by this path.
        ILAN_Set_Fault(connection, kIlanFaultBadChannels, "%d (4, 8 or 16 expected)", channels);
        Diagnostic(e, "%s: %d (4, 8 or 16 expected)", ILAN_Fault_Text(kIlanFaultBadChannels),
                   channels);
        return;
    }
    // Reached only with 4, 8 or 16 channels, and set before Services_Connected so that the code
    // called from there finds the session already marked.
    connection.connected = 1;
    Services_Connected(e, connection, channels, get_i32le(reply + kInetLogoAt),
                       get_i32le(reply + kInetVideoStdAt));
    ICMS_Setup_Init(e, *session);
    // Sends the current contents of INET_Mach_Type. The same array is bound to this name for
    // incoming data, so a record received under it replaces what is sent here. Run flag 1 asks the
    // receiver to run its callback.
    ICTL_Name_Command(e, connection.session_number, "INet_Mach_Type_Data_W", e.inet.INET_Mach_Type,
                      kInetMachTypeSize, 1);
}

// The session is closed first and the fault text set afterwards; the body is not looked at.
void Read_Disconnect(Services_State& e, ILAN_PIVOT_STRUCT_H& connection, const uint8_t* /*body*/,
                     uint32_t /*length*/) {
    ILAN_Disconnect(e, connection);
    ILAN_Set_Fault(connection, kIlanFaultSessionEnded, "%s", "");
    Diagnostic(e, "Disconnect ! %s", ILAN_Fault_Text(kIlanFaultSessionEnded));
}

}  // namespace

bool INET_Channels_Supported(int32_t channels) {
    return channels == 4 || channels == 8 || channels == 16;
}

// Must run before the first packet is handled: the connect readers return at once while a
// connection has no `inet_pivot`, and that link is made here. The packet buffer is allocated once
// and kept on later calls.
void INET_Init(Services_State& e) {
    INET_Service& s = e.inet;
    if (!s.inet_packet_buf) s.inet_packet_buf.reset(new uint8_t[kInetPacketBufSize]());
    Add_Lan_Pivot_Point(e, kInetTag, Lan_Read_As<Services_State, INET_Packet_Read>,
                        Lan_Write_As<Services_State, INET_Packet_Write>, s.inet_packet_buf.get(),
                        kInetPacketBufSize);
    constexpr uint32_t kReadWrite = kInetAccessRead | kInetAccessWrite;
    s.inet_type_entry[0] = {kReadWrite, kInetFirstConnect, Read_First_Connect, Write_First_Connect};
    s.inet_type_entry[1] = {kReadWrite, kInetSecondConnect, Read_Second_Connect,
                            Write_Second_Connect};
    // Read access lets INET_Packet_Read act on a disconnect that arrives.
    s.inet_type_entry[2] = {kInetAccessRead, kInetDisconnect, Read_Disconnect, Write_Disconnect};
    for (int i = 0; i < kConnectionRecords; ++i) {
        s.inet_pivot[i].connection = &e.ilan_pivot[i];
        e.ilan_pivot[i].inet_pivot = &s.inet_pivot[i];
    }
}

// Fills the single shared request entry, reset first so that nothing of the previous request
// remains. The packet itself is built later by INET_Packet_Write.
void INET_Command(Services_State& e, uint32_t session, uint32_t type) {
    LAN_ENTRY_STRUCT_H& entry = e.inet.inet_lentry;
    entry = LAN_ENTRY_STRUCT_H{};
    entry.user = session;
    entry.type = type;
    // A request the send cache has no room for is dropped, as services do.
    static_cast<void>(Check_Cache_Snd_Buf(e, kInetTag, &entry));
}

int32_t INET_Packet_Write(Services_State& e, LAN_ENTRY_STRUCT_H* entry) {
    uint8_t* buf = e.inet.inet_packet_buf.get();
    if (entry == nullptr || buf == nullptr) return -1;
    ILAN_PIVOT_STRUCT_H* connection = Find_ILAN_Record(e, entry->user);
    if (connection == nullptr) return -1;
    const INET_TYPE_ENTRY_STRUCT_H* row = nullptr;
    for (const INET_TYPE_ENTRY_STRUCT_H& r : e.inet.inet_type_entry) {
        // Sending depends on the builder alone; the access bits are tested only for received
        // packets.
        if (r.type == entry->type && r.write != nullptr) row = &r;
    }
    if (row == nullptr) return -1;
    Write_Type_Sub_Head({entry->user, entry->type}, Open_Service_Packet(buf, entry->user));
    // No room is passed because each body here is either empty or the fixed kInetReplySize.
    uint32_t body_length = row->write(buf + kInetHeadSize);
    Make_Service_Head(buf, kInetTag, kSubHeadSize + body_length);
    add_ILAN_Packet_Snd_Buf(e, *connection, buf, kInetHeadSize + body_length);
    return 0;
}

void INET_Packet_Read(Services_State& e, std::span<const uint8_t> body) {
    if (body.size() < kSubHeadSize) return;
    const uint8_t* buf = body.data();
    const auto received = static_cast<uint32_t>(body.size());
    const INET_SUB_HEAD_STRUCT_H head = Read_Type_Sub_Head(Sub_Head_Of(buf));
    ILAN_PIVOT_STRUCT_H* connection = Find_ILAN_Record(e, head.session);
    if (connection == nullptr) return;
    const uint32_t type = head.type;
    for (const INET_TYPE_ENTRY_STRUCT_H& row : e.inet.inet_type_entry) {
        if (row.type != type || (row.access & kInetAccessRead) == 0 || row.read == nullptr) {
            continue;
        }
        row.read(e, *connection, buf + kSubHeadSize, received - kSubHeadSize);
        return;
    }
}

// Taken from the stored first reply, so it means something only after Read_First_Connect has
// filled it.
uint32_t INET_Session_Role(const INET_PIVOT_STRUCT_H& pivot) {
    return get_u32le<kInetFirstKindAt>(std::span<const uint8_t, kInetReplySize>(pivot.first_reply));
}

uint32_t INET_Mach_Type_Word(const Services_State& e, uint32_t offset) {
    // Compared this way round because `offset` + 4 could wrap: 0xFFFFFFFE + 4 is 2 in 32 bits and
    // would pass. The last offset accepted is four bytes before the end.
    if (offset > kInetMachTypeSize - 4) return 0;
    return get_u32le(e.inet.INET_Mach_Type + offset);
}

// Either name will do, since both fill the same array. The `stored` count is tested instead of the
// contents, because a record of zeros would look like none. Before the names are added the lookup
// gives null and the answer is false.
bool INET_Mach_Type_Received(const Services_State& e) {
    for (const char* name : {"INet_Mach_Type_Data_W", "INet_Mach_Type_Data_R"}) {
        const CTRL_NAME_PIVOT_STRUCT_H* entry = Find_Ctrl_Name_Pivot(e, name);
        if (entry != nullptr && entry->stored != 0) return true;
    }
    return false;
}

}  // namespace vistrel
