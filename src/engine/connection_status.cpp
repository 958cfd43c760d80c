/*
 * Condenses the first connection record and the stored second connect reply into the plain status
 * a front end reads. Read_Connection_Status assigns every field of the caller's record, so one
 * record can be reused from read to read. The phase is worked out from several record flags
 * together, while the fault is translated on its own, so a status may carry a fault while its
 * phase is not Failed. The engine is only read.
 */
#include "engine/connection_status.h"

#include <cstring>

#include "engine/engine.h"
#include "net/inet_lan.h"
#include "services/inet_command_service.h"

namespace vistrel {

namespace {

Connection_Fault Fault_Of(uint32_t fault) {
    switch (fault) {
        case kIlanFaultNone:
            return Connection_Fault::None;
        case kIlanFaultConnectFailed:
            return Connection_Fault::Connect_Failed;
        case kIlanFaultUserKeyTooLong:
            return Connection_Fault::User_Key_Too_Long;
        case kIlanFaultConnectionLost:
            return Connection_Fault::Connection_Lost;
        case kIlanFaultSessionEnded:
            return Connection_Fault::Session_Ended;
        case kIlanFaultLoginRefused:
            return Connection_Fault::Login_Refused;
        case kIlanFaultLoginBadAnswer:
            return Connection_Fault::Login_Bad_Answer;
        case kIlanFaultLoginTimeout:
            return Connection_Fault::Login_Timeout;
        case kIlanFaultBadChannels:
            return Connection_Fault::Bad_Channels;
        case kIlanFaultNameNotFound:
            return Connection_Fault::Name_Not_Found;
        case kIlanFaultNameNoAnswer:
            return Connection_Fault::Name_No_Answer;
        case kIlanFaultClosedAtOnce:
            return Connection_Fault::Closed_At_Once;
        case kIlanFaultNotReading:
            return Connection_Fault::Not_Reading;
        // An unlisted code reads as a lost connection, which Worth_Retrying accepts; a fault that
        // must not be retried needs its own case.
        default:
            return Connection_Fault::Connection_Lost;
    }
}

// The text at `offset` of the second connect reply without its "[OS] "-style prefix.
std::string Identity_Field(const INET_PIVOT_STRUCT_H& session, uint32_t offset) {
    char text[kInetTextSize] = {};
    // One byte less than the zeroed buffer is copied, so the text ends in NUL even when the field
    // is filled to its end.
    std::memcpy(text, session.second_reply + offset, kInetTextSize - 1);
    const char* value = text;
    if (value[0] == '[') {
        // In "[OS] Linux" the "] " is found at 3, and 3 + 2 = 5 is where "Linux" starts. A text
        // with no "] " is returned whole.
        const char* close = std::strstr(value, "] ");
        if (close != nullptr) value = close + 2;
    }
    return value;
}

void Read_Identity(const Engine& e, Recorder_Identity& id) {
    const INET_PIVOT_STRUCT_H& session = e.inet.inet_pivot[0];
    const uint8_t* reply = session.second_reply;
    id.channels = get_i32le(reply + kInetChannelsAt);
    id.logo = get_u32le(reply + kInetLogoAt);
    id.os = Identity_Field(session, kInetOsTextAt);
    id.serial = Identity_Field(session, kInetSerialTextAt);
    id.board = Identity_Field(session, kInetBoardTextAt);
    id.model = Identity_Field(session, kInetModelTextAt);
    // Zero gives 30 and any other value 25, so the figure has meaning only once the reply is in.
    id.video_standard = get_u32le(reply + kInetVideoStdAt) == 0 ? 30 : 25;
    id.machine_type_received = INET_Mach_Type_Received(e);
    id.secondary_channel = INET_Mach_Type_Word(e, kMachSecondaryChannelAt);
    id.numbered_bodies = INET_Mach_Type_Word(e, kMachNumberedBodiesAt);
    id.audio_output_mode = INET_Mach_Type_Word(e, kMachAudioOutputAt);
}

// The first test that matches decides, so their order matters.
Connection_Phase Phase_Of(const Engine& e, const ILAN_PIVOT_STRUCT_H& record) {
    // A fault counts only with no open socket and no connect under way; one left in the record
    // does not hide a newer attempt.
    if (record.fault != kIlanFaultNone && record.sub_state != 1 && record.connect_pending == 0)
        return Connection_Phase::Failed;
    // Tested before sub_state, since a connect still pending without an open socket would
    // otherwise read Idle.
    if (record.connect_pending == 1)
        return record.lookup ? Connection_Phase::Looking_Up : Connection_Phase::Connecting;
    if (record.sub_state != 1) return Connection_Phase::Idle;
    if (record.login_state != kLoggedIn) return Connection_Phase::Logging_In;
    // All three are needed: with connected at 1 but max_channels still 0, the phase stays
    // Setting_Up.
    if (record.connected == 1 && e.max_channels > 0 && INET_Mach_Type_Received(e))
        return Connection_Phase::Connected;
    return Connection_Phase::Setting_Up;
}

}  // namespace

// None gives true as well, so ask only about a connection that has a fault.
bool Worth_Retrying(Connection_Fault fault) {
    return fault != Connection_Fault::Login_Refused && fault != Connection_Fault::User_Key_Too_Long;
}

void Read_Connection_Status(const Engine& e, Connection_Status& status) {
    const ILAN_PIVOT_STRUCT_H& record = e.ilan_pivot[0];
    status.phase = Phase_Of(e, record);
    status.fault = Fault_Of(record.fault);
    // Both texts are cleared without a fault, or a reused record would keep the last one's
    // message.
    if (record.fault == kIlanFaultNone) {
        status.fault_text.clear();
        status.fault_message.clear();
    } else {
        status.fault_text = ILAN_Fault_Text(record.fault);
        char text[kIlanFaultDetailSize + 160];
        ILAN_Fault_Message(record, text, sizeof text);
        status.fault_message = text;
    }
    char detail[kIlanFaultDetailSize * 2];
    ILAN_Receive_Detail(record, detail, sizeof detail);
    status.receive_detail = detail;

    status.socket_open = record.sub_state == 1;
    status.logged_in = record.login_state == kLoggedIn;
    status.session_up = record.connected == 1;
    status.session_number = record.session_number;
    status.max_channels = e.max_channels;
    Read_Identity(e, status.identity);

    status.socket = record.socket;
    status.secondary_socket = record.qvrt_socket;
    status.answer_awaited = record.reply_pending != 0;
    // A connection without a send queue counts as having an empty one.
    const bool queue_empty =
        record.psnd_cache == nullptr || record.psnd_cache->write == record.psnd_cache->read;
    // An emptied queue still counts as pending until its answer is in: write 3, read 3 and
    // reply_pending 1 give true. Without a queue this is false whatever reply_pending says.
    status.sends_pending =
        record.psnd_cache != nullptr && (!queue_empty || record.reply_pending != 0);

    // The length is bounded by the array, so an address that fills it without a NUL is not read
    // past its end.
    status.address.assign(record.address, strnlen(record.address, sizeof record.address));
    status.port = record.port;
}

Connection_Status Read_Connection_Status(const Engine& e) {
    Connection_Status status;
    Read_Connection_Status(e, status);
    return status;
}

}  // namespace vistrel
