#include "services/icmd_command_service.h"

#include <cstring>

#include "core/A_Function.h"
#include "services/icmd_setup_records.h"
#include "services/inet_command_service.h"
#include "services/services_state.h"

namespace vistrel {

namespace {

ICMD_PIVOT_STRUCT_H* State_Of(ILAN_PIVOT_STRUCT_H& connection) {
    return connection.icmd_pivot;
}

// Every make operation clears the connection's video receive cache, so that
// no video cached before the command is assembled after it.
void Clear_Video_Cache(Services_State& e, ICMD_PIVOT_STRUCT_H& state) {
    if (state.connection == nullptr) return;
    Pipeline_Notice clear;
    clear.connection = state.connection;
    clear.clear_video_cache = true;
    Services_Pipeline(e, clear);
}

// The ten reserved words of a mode block, carried through unchanged.
void Put_Reserved(std::span<uint8_t, kIcmdBlockSize> out, const uint32_t (&words)[10]) {
    for (uint32_t i = 0; i < kIcmdReservedWords; ++i) {
        put_u32le(out.data() + kIcmdReservedAt + 4 * i, words[i]);
    }
}

void Get_Reserved(std::span<const uint8_t, kIcmdBlockSize> in, uint32_t (&words)[10]) {
    for (uint32_t i = 0; i < kIcmdReservedWords; ++i) {
        words[i] = get_u32le(in.data() + kIcmdReservedAt + 4 * i);
    }
}

// After a received block is stored: a Write also takes the sender's use
// mode, a Back only updates the block.
bool Backup_Active(const ICMD_PIVOT_STRUCT_H& state) {
    return state.use_mode == kUseBackup && state.backup_block.backup_status == kBackupStatusOn;
}

// A download the user started is not taken away by what the recorder writes:
// while it is on, the connection stays in backup download.
void Store_Block_Use_Mode(ICMD_PIVOT_STRUCT_H& state, uint32_t access, uint32_t sender_use_mode) {
    if (Backup_Active(state)) return;
    if (access != kIcmdBack) state.use_mode = sender_use_mode;
}

// The setup type row of `type` (the last active one, as the table is walked),
// or null for a type without a record.
const ICMD_TYPE_ENTRY_STRUCT_H* Find_Setup_Type(const Services_State& e, uint32_t type) {
    const ICMD_TYPE_ENTRY_STRUCT_H* row = nullptr;
    for (const ICMD_TYPE_ENTRY_STRUCT_H& r : e.icmd.icmd_type_entry) {
        if (r.active == 1 && r.type == type) row = &r;
    }
    return row;
}

// The first active mode row with the mode code `mode`, or null.
const ICMD_MODE_ENTRY_STRUCT_H* Find_Mode_Row(const Services_State& e, uint32_t mode) {
    for (const ICMD_MODE_ENTRY_STRUCT_H& row : e.icmd.icmd_mode_entry) {
        if (row.active == 1 && row.mode == mode) return &row;
    }
    return nullptr;
}

// Tells the setup pages which record arrived; both e-mail records together
// make 9.
void Raise_Setup_Write_Flag(Services_State& e, uint32_t type) {
    e.Setup_Write_flag = Setup_Write_Code(type, e.Setup_Write_flag);
}

}  // namespace

void Put_Live_Block(std::span<uint8_t, kIcmdBlockSize> out, const ICMD_LIVE_BLOCK_STRUCT_H& b) {
    put_u32le<kIcmdSplitModeAt>(out, b.split_mode);
    put_u32le<kIcmdSplitFirstAt>(out, b.split_first);
    put_u32le<kIcmdChannelAt>(out, b.channel);
    put_u32le<kIcmdChannelMaskAt>(out, b.channel_mask);
    put_u32le<kIcmdWidthAt>(out, b.width);
    put_u32le<kIcmdHeightAt>(out, b.height);
    Put_Reserved(out, b.reserved);
}

void Put_Playback_Block(std::span<uint8_t, kIcmdBlockSize> out,
                        const ICMD_PLAYBACK_BLOCK_STRUCT_H& b) {
    put_u32le<kIcmdReserved0At>(out, b.reserved0[0]);
    put_u32le<kIcmdReserved1At>(out, b.reserved0[1]);
    put_u32le<kIcmdChannelAt>(out, b.channel);
    put_u32le<kIcmdPlayStatusAt>(out, static_cast<uint32_t>(b.play_status));
    put_u32le<kIcmdDirectionAt>(out, static_cast<uint32_t>(b.direction));
    put_u32le<kIcmdPlayTimeAt>(out, b.play_time);
    Put_Reserved(out, b.reserved);
}

void Put_Backup_Block(std::span<uint8_t, kIcmdBlockSize> out, const ICMD_BACKUP_BLOCK_STRUCT_H& b) {
    put_u32le<kIcmdReserved0At>(out, b.reserved0[0]);
    put_u32le<kIcmdReserved1At>(out, b.reserved0[1]);
    put_u32le<kIcmdChannelAt>(out, b.channel);
    put_u32le<kIcmdBackupStatusAt>(out, b.backup_status);
    put_u32le<kIcmdStartTimeAt>(out, b.start_time);
    put_u32le<kIcmdEndTimeAt>(out, b.end_time);
    Put_Reserved(out, b.reserved);
}

ICMD_LIVE_BLOCK_STRUCT_H Get_Live_Block(std::span<const uint8_t, kIcmdBlockSize> in) {
    ICMD_LIVE_BLOCK_STRUCT_H b;
    b.split_mode = get_u32le<kIcmdSplitModeAt>(in);
    b.split_first = get_u32le<kIcmdSplitFirstAt>(in);
    b.channel = get_u32le<kIcmdChannelAt>(in);
    b.channel_mask = get_u32le<kIcmdChannelMaskAt>(in);
    b.width = get_u32le<kIcmdWidthAt>(in);
    b.height = get_u32le<kIcmdHeightAt>(in);
    Get_Reserved(in, b.reserved);
    return b;
}

ICMD_PLAYBACK_BLOCK_STRUCT_H Get_Playback_Block(std::span<const uint8_t, kIcmdBlockSize> in) {
    ICMD_PLAYBACK_BLOCK_STRUCT_H b;
    b.reserved0[0] = get_u32le<kIcmdReserved0At>(in);
    b.reserved0[1] = get_u32le<kIcmdReserved1At>(in);
    b.channel = get_u32le<kIcmdChannelAt>(in);
    b.play_status = static_cast<int32_t>(get_u32le<kIcmdPlayStatusAt>(in));
    b.direction = static_cast<int32_t>(get_u32le<kIcmdDirectionAt>(in));
    b.play_time = get_u32le<kIcmdPlayTimeAt>(in);
    Get_Reserved(in, b.reserved);
    return b;
}

ICMD_BACKUP_BLOCK_STRUCT_H Get_Backup_Block(std::span<const uint8_t, kIcmdBlockSize> in) {
    ICMD_BACKUP_BLOCK_STRUCT_H b;
    b.reserved0[0] = get_u32le<kIcmdReserved0At>(in);
    b.reserved0[1] = get_u32le<kIcmdReserved1At>(in);
    b.channel = get_u32le<kIcmdChannelAt>(in);
    b.backup_status = get_u32le<kIcmdBackupStatusAt>(in);
    b.start_time = get_u32le<kIcmdStartTimeAt>(in);
    b.end_time = get_u32le<kIcmdEndTimeAt>(in);
    Get_Reserved(in, b.reserved);
    return b;
}

// Sends the stored live_block as it stands, so a caller changes the block before queuing the
// command. The unnamed type argument is there because the mode table calls each make function with
// the same signature.
uint32_t make_ICMD_Mode_Live(Services_State& e, uint8_t* body, ICMD_PIVOT_STRUCT_H& state,
                             uint32_t) {
    Clear_Video_Cache(e, state);
    Put_Live_Block(fixed_bytes<kIcmdBlockSize>(body), state.live_block);
    return kIcmdBlockSize;
}

uint32_t make_ICMD_Mode_Playback(Services_State& e, uint8_t* body, ICMD_PIVOT_STRUCT_H& state,
                                 uint32_t) {
    Clear_Video_Cache(e, state);
    Put_Playback_Block(fixed_bytes<kIcmdBlockSize>(body), state.playback_block);
    return kIcmdBlockSize;
}

uint32_t make_ICMD_Mode_Backup(Services_State& e, uint8_t* body, ICMD_PIVOT_STRUCT_H& state,
                               uint32_t) {
    Clear_Video_Cache(e, state);
    Put_Backup_Block(fixed_bytes<kIcmdBlockSize>(body), state.backup_block);
    return kIcmdBlockSize;
}

// Builds the setup head and, for a type in the table, the record behind it. A type without a row
// yields the head alone, with body_length equal to kIcmdSetupHeadSize, and the type in it still
// tells the receiver what is meant.
uint32_t make_ICMD_Mode_Setup(Services_State& e, uint8_t* body, ICMD_PIVOT_STRUCT_H& state,
                              uint32_t type) {
    Clear_Video_Cache(e, state);
    const ICMD_TYPE_ENTRY_STRUCT_H* row = Find_Setup_Type(e, type);
    uint32_t length = row == nullptr ? 0 : row->length;
    ICMD_SETUP_HEAD_STRUCT_H head;
    head.type = type;
    head.body_length = kIcmdSetupHeadSize + length;
    if (length != 0) {
        std::memcpy(body + kIcmdSetupHeadSize, row->record, length);
        // The sum covers the record only, not the head, which is also how write_ICMD_Mode_Setup
        // checks it.
        head.check_sum = Check_Sum_Process(row->record, length);
    }
    Write_ICMD_Setup_Head(head, fixed_bytes<kIcmdSetupHeadSize>(body));
    return kIcmdSetupHeadSize + length;
}

uint32_t write_ICMD_Mode_Live(Services_State& e, const uint8_t* body, uint32_t length,
                              ICMD_PIVOT_STRUCT_H& state, uint32_t access,
                              uint32_t sender_use_mode) {
    // A short body changes neither the block nor the use mode. The 0 returned is not an error
    // code: ICMD_RW_Write_Event passes it on as the argument of the Back command.
    if (length < kIcmdBlockSize) return 0;
    state.live_block = Get_Live_Block(fixed_bytes<kIcmdBlockSize>(body));
    // This comes before the view test because a Write may have just switched use_mode to or from
    // kUseLive, while a Back is judged by the mode already held.
    Store_Block_Use_Mode(state, access, sender_use_mode);
    // The panel follows a view change made elsewhere, unless the recorder
    // is served through the secondary command channel.
    if (state.use_mode == kUseLive && INET_Mach_Type_Word(e, kMachSecondaryChannelAt) == 0) {
        Services_View_Changed(e, static_cast<int32_t>(state.live_block.split_mode),
                              static_cast<int32_t>(state.live_block.split_first),
                              static_cast<int32_t>(state.live_block.channel));
    }
    return 0;
}

uint32_t write_ICMD_Mode_Playback(Services_State&, const uint8_t* body, uint32_t length,
                                  ICMD_PIVOT_STRUCT_H& state, uint32_t access,
                                  uint32_t sender_use_mode) {
    if (length < kIcmdBlockSize) return 0;
    state.playback_block = Get_Playback_Block(fixed_bytes<kIcmdBlockSize>(body));
    Store_Block_Use_Mode(state, access, sender_use_mode);
    return 0;
}

uint32_t write_ICMD_Mode_Backup(Services_State&, const uint8_t* body, uint32_t length,
                                ICMD_PIVOT_STRUCT_H& state, uint32_t access,
                                uint32_t sender_use_mode) {
    if (length < kIcmdBlockSize) return 0;
    const ICMD_BACKUP_BLOCK_STRUCT_H block = Get_Backup_Block(fixed_bytes<kIcmdBlockSize>(body));
    if (Backup_Active(state)) {
        // During a download the camera and times stay the user's; a status
        // other than "on" is the recorder saying it has sent the range.
        if (block.backup_status != kBackupStatusOn)
            state.backup_block.backup_status = kBackupStatusEnded;
        return 0;
    }
    state.backup_block = block;
    Store_Block_Use_Mode(state, access, sender_use_mode);
    return 0;
}

uint32_t write_ICMD_Mode_Setup(Services_State& e, const uint8_t* body, uint32_t length,
                               ICMD_PIVOT_STRUCT_H& state, uint32_t access,
                               uint32_t sender_use_mode) {
    if (length < kIcmdSetupHeadSize) return 0;
    const ICMD_SETUP_HEAD_STRUCT_H head =
        Read_ICMD_Setup_Head(fixed_bytes<kIcmdSetupHeadSize>(body));
    const uint32_t type = head.type;
    const uint32_t body_length = head.body_length;
    const uint32_t check_sum = head.check_sum;
    const ICMD_TYPE_ENTRY_STRUCT_H* row = Find_Setup_Type(e, type);
    uint32_t record_length = row == nullptr ? 0 : row->length;
    const uint8_t* record = body + kIcmdSetupHeadSize;
    // The record must have arrived whole, as its head says, with its check sum.
    if (body_length < kIcmdSetupHeadSize + record_length ||
        length < kIcmdSetupHeadSize + record_length ||
        Check_Sum_Process(record, record_length) != check_sum) {
        return type;
    }
    if (record_length != 0) {
        if ((state.pending_mask & type) != 0) {
            // The recorder confirmed what the user applied only when its record
            // now holds those values; one that answers with its unchanged
            // record has not taken them.
            if (Setup_Echo_Holds(type, row->record, record)) {
                e.isSetupSuccessful = 1;
                state.unconfirmed_mask &= ~type;
            } else {
                state.unconfirmed_mask |= type;
            }
        } else {
            std::memcpy(row->record, record, record_length);
        }
    }
    Store_Block_Use_Mode(state, access, sender_use_mode);
    if (row != nullptr) Raise_Setup_Write_Flag(e, type);
    state.pending_mask &= ~type;
    return type;
}

uint32_t write_ICMD_Mode_Player(Services_State&, const uint8_t*, uint32_t, ICMD_PIVOT_STRUCT_H&,
                                uint32_t, uint32_t) {
    return 0;
}

void ICMD_Init(Services_State& e) {
    ICMD_Service& s = e.icmd;
    if (!s.icmd_packet_buf) s.icmd_packet_buf.reset(new uint8_t[kIcmdPacketBufSize]());
    Add_Lan_Pivot_Point(e, kIcmdTag, Lan_Read_As<Services_State, ICMD_Packet_Read>,
                        Lan_Write_As<Services_State, ICMD_Packet_Write>, s.icmd_packet_buf.get(),
                        kIcmdPacketBufSize);
    s.icmd_rw_entry[0] = {kIcmdRead, ICMD_RW_Read_Event};
    s.icmd_rw_entry[1] = {kIcmdWrite, ICMD_RW_Write_Event};
    s.icmd_rw_entry[2] = {kIcmdBack, ICMD_RW_Write_Event};
    s.icmd_mode_entry[0] = {1, kModeLive, 6, 0x102, 1, make_ICMD_Mode_Live, write_ICMD_Mode_Live};
    s.icmd_mode_entry[1] = {
        1, kModePlayback, 6, 0x102, 1, make_ICMD_Mode_Playback, write_ICMD_Mode_Playback};
    s.icmd_mode_entry[2] = {
        1, kModeBackup, 6, 0x102, 1, make_ICMD_Mode_Backup, write_ICMD_Mode_Backup};
    s.icmd_mode_entry[3] = {
        1, kModeSetup, 7, 0x1002, 3, make_ICMD_Mode_Setup, write_ICMD_Mode_Setup};
    s.icmd_mode_entry[4] = {1, kModePlayer, 0, 0, 0, nullptr, write_ICMD_Mode_Player};
    for (int i = 0; i < kConnectionRecords; ++i) {
        ICMD_PIVOT_STRUCT_H& state = s.icmd_pivot[i];
        state.connection = &e.ilan_pivot[i];
        e.ilan_pivot[i].icmd_pivot = &state;
        put_u32le(state.bitrate_record, 9);
        state.live_block.width = 704;
        state.live_block.height = 576;
    }
    ICMD_PIVOT_STRUCT_H& state = s.icmd_pivot[0];
    int row = 0;
    for (const Setup_Record_Slot& slot : Setup_Record_Slots(state))
        s.icmd_type_entry[row++] = {1, slot.type, slot.bytes, slot.size};
}

// Files one command for the session `user`; `arg` matters only to setup, where it is the type. The
// body is built from the connection's state by ICMD_Packet_Write, so callers update that state
// first.
void ICMD_Command(Services_State& e, uint32_t user, uint32_t access, uint32_t mode, uint32_t arg) {
    LAN_ENTRY_STRUCT_H& entry = e.icmd.icmd_lentry;
    entry = LAN_ENTRY_STRUCT_H{};
    entry.user = user;
    entry.type = access;
    entry.p1 = mode;
    entry.p2 = arg;
    // A request the send cache has no room for is dropped, as services do.
    static_cast<void>(Check_Cache_Snd_Buf(e, kIcmdTag, &entry));
}

// Turns a filed command into a packet and hands it to the connection's send buffer. Returns -1
// without a buffer, an entry or a connection with ICMD state, and 0 otherwise, even when no body
// was made.
int32_t ICMD_Packet_Write(Services_State& e, LAN_ENTRY_STRUCT_H* entry) {
    uint8_t* buf = e.icmd.icmd_packet_buf.get();
    if (entry == nullptr || buf == nullptr) return -1;
    ILAN_PIVOT_STRUCT_H* connection = Find_ILAN_Record(e, entry->user);
    if (connection == nullptr || State_Of(*connection) == nullptr) return -1;
    ICMD_PIVOT_STRUCT_H& state = *State_Of(*connection);
    uint32_t access = entry->type;
    uint32_t mode = entry->p1;
    Write_ICMD_Sub_Head({entry->user, access, mode, state.use_mode, ++state.send_sequence},
                        Open_Service_Packet(buf, entry->user));
    uint32_t body_length = 0;
    for (const ICMD_MODE_ENTRY_STRUCT_H& row : e.icmd.icmd_mode_entry) {
        // A row whose make_mask lacks the access bit is passed over, so a mode can send a body for
        // some accesses and a bare sub head for others.
        if (row.active != 1 || row.mode != mode || (row.make_mask & access) == 0) continue;
        if (row.make == nullptr) continue;
        body_length = row.make(e, buf + kIcmdHeadSize, state, entry->p2);
    }
    // Written after the body because its length is needed: the service head counts sub head and
    // body, while the total queued starts at kIcmdHeadSize, the offset where the body began.
    Make_Service_Head(buf, kIcmdTag, kSubHeadSize + body_length);
    add_ILAN_Packet_Snd_Buf(e, *connection, buf, kIcmdHeadSize + body_length);
    return 0;
}

void ICMD_Packet_Read(Services_State& e, std::span<const uint8_t> body) {
    if (body.size() < kSubHeadSize) return;
    const uint8_t* buf = body.data();
    const auto received = static_cast<uint32_t>(body.size());
    const ICMD_SUB_HEAD_STRUCT_H head = Read_ICMD_Sub_Head(Sub_Head_Of(buf));
    ICMD_ENTRY_STRUCT_H entry;
    entry.user = head.session;
    entry.access = head.access;
    entry.mode = head.mode;
    entry.sender_use_mode = head.use_mode;
    const uint32_t sequence = head.sequence;
    entry.body = buf + kSubHeadSize;
    entry.body_length = received - kSubHeadSize;
    ILAN_PIVOT_STRUCT_H* connection = Find_ILAN_Record(e, entry.user);
    if (connection == nullptr) return;
    // A connection with a video data service reports the number back.
    if (connection->vido_pivot != nullptr && e.vido_seq != nullptr) e.vido_seq->icmd_seq = sequence;
    for (const ICMD_RW_ENTRY_STRUCT_H& row : e.icmd.icmd_rw_entry) {
        if (row.access != entry.access || row.handler == nullptr) continue;
        row.handler(e, entry);
        return;
    }
}

void ICMD_RW_Read_Event(Services_State& e, const ICMD_ENTRY_STRUCT_H& entry) {
    // A Read of a mode this client does not know gets no answer, as any
    // packet with an unknown mode code.
    if (Find_Mode_Row(e, entry.mode) == nullptr) return;
    uint32_t arg = 0;
    if (entry.mode == kModeSetup && entry.body_length >= kIcmdSetupTypeAt + 4) {
        arg = get_u32le(entry.body + kIcmdSetupTypeAt);  // the setup type asked for
    }
    ICMD_Command(e, entry.user, kIcmdBack, entry.mode, arg);
}

// Applies a received Write or Back through the mode's write function, then relays the change if
// the row's masks allow it. The slot index is looked up, not just the record, because
// ICMD_Back_Command needs it to leave out the sender.
void ICMD_RW_Write_Event(Services_State& e, const ICMD_ENTRY_STRUCT_H& entry) {
    int32_t slot = Search_ILAN_User(e, entry.user);
    if (slot < 0) return;
    ILAN_PIVOT_STRUCT_H& connection = e.ilan_pivot[slot];
    if (State_Of(connection) == nullptr) return;
    const ICMD_MODE_ENTRY_STRUCT_H* row = Find_Mode_Row(e, entry.mode);
    if (row == nullptr || row->write == nullptr) return;
    uint32_t result = row->write(e, entry.body, entry.body_length, *State_Of(connection),
                                 entry.access, entry.sender_use_mode);
    uint32_t role =
        connection.inet_pivot == nullptr ? 0 : INET_Session_Role(*connection.inet_pivot);
    // back_mask holds both access and mode bits, and each must match. A connection without a
    // session has role 0, which no role_mask matches, so its commands are applied but not relayed.
    if ((row->back_mask & entry.access) != 0 && (row->back_mask & entry.mode) != 0 &&
        (row->role_mask & role) != 0) {
        ICMD_Back_Command(e, slot, entry.mode, result);
    }
}

// Queues a Back to the logged-in connections. A change that is not setup skips its origin: from
// slot 0 it reaches the other slots only, and a live change only those with role 1. A setup Back
// goes to the origin as well.
void ICMD_Back_Command(Services_State& e, int32_t origin_slot, uint32_t mode, uint32_t arg) {
    for (int i = 0; i < kConnectionRecords; ++i) {
        ILAN_PIVOT_STRUCT_H& connection = e.ilan_pivot[i];
        if (connection.login_state != kLoggedIn) continue;  // the slot is not in use
        if (mode != kModeSetup && i == origin_slot) continue;
        uint32_t role =
            connection.inet_pivot == nullptr ? 0 : INET_Session_Role(*connection.inet_pivot);
        if (mode == kModeLive && role != 1) continue;
        ICMD_Command(e, connection.session_number, kIcmdBack, mode, arg);
    }
}

void ICMS_Setup_Init(Services_State& e, const INET_PIVOT_STRUCT_H& session) {
    // The extra byte stays 0, so strstr finds an end even when the model text fills its whole
    // field.
    char model[kInetTextSize + 1] = {};
    std::memcpy(model, session.second_reply + kInetModelTextAt, kInetTextSize);
    bool alt = std::strstr(model, "[N] 6") != nullptr;
    e.icmd.mach_alt_flag = alt ? 1 : 0;
    e.icmd.Audio_Offset = alt ? 0x80 : 0;
}

uint32_t ICMD_Mode_Code(uint32_t use_mode) {
    static constexpr uint32_t kCodes[] = {kModeLive, kModePlayback, kModeBackup, kModeSetup,
                                          kModePlayer};
    // The table is indexed by use mode, so its order is fixed: 1 gives kModePlayback, 3 gives
    // kModeSetup, and 5 or more gives 0.
    return use_mode < 5 ? kCodes[use_mode] : 0;
}

}  // namespace vistrel
