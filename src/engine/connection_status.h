// What a front end reads of the connection: its phase, the fault that ended it, what the recorder
// is (channels, model), and what a caller waiting on the recorder needs (the sockets to poll,
// whether an answer is awaited or sends are still queued).
#pragma once

#include <cstdint>
#include <string>

namespace vistrel {

struct Engine;

// Where the connection is. A fault outlasts the connection it ended, so a connection the
// engine gave up reads Failed until the next attempt starts.
enum class Connection_Phase {
    Idle,        // nothing opened, or closed by the caller
    Looking_Up,  // the recorder's host name is being looked up
    Connecting,  // the socket's connect is under way
    Logging_In,  // connected, the login not answered yet
    Setting_Up,  // logged in, the session's exchanges (channels, identity) not complete
    Connected,   // the session is set up: channels, identity and machine-type record known
    Failed,      // the connection ended with a fault
};

// Why the connection stopped working, one value per fault of the transport.
enum class Connection_Fault {
    None,
    Connect_Failed,     // the socket connection did not complete
    User_Key_Too_Long,  // user id and password too long to log in
    Connection_Lost,    // the recorder closed it, or a socket error
    Session_Ended,      // the recorder ended the session
    Login_Refused,      // closed during login without any answer
    Login_Bad_Answer,   // closed during login after an unusable answer
    Login_Timeout,      // the login head got no answer in time
    Bad_Channels,       // the recorder reports an impossible channel count
    Name_Not_Found,     // the name servers know no such host name
    Name_No_Answer,     // the host name could not be looked up in time
    Closed_At_Once,     // closed before taking the login head
    Not_Reading,        // stopped taking what the client sends
};

// A refused login or a key too long would only be refused again; every other loss is worth
// another attempt.
[[nodiscard]] bool Worth_Retrying(Connection_Fault fault);

// What the recorder said about itself in the session's second connect reply and its
// machine-type record. Texts are as the recorder sent them, without their "[OS] "-style
// prefix: the caller escapes them for where they go.
struct Recorder_Identity {
    int32_t channels = 0;  // as the reply gives it
    uint32_t logo = 0;
    std::string os;
    std::string serial;
    std::string board;
    std::string model;
    int32_t video_standard = 0;  // 30 (NTSC) or 25 (PAL)
    bool machine_type_received = false;
    uint32_t secondary_channel = 0;  // machine-type words
    uint32_t numbered_bodies = 0;
    uint32_t audio_output_mode = 0;
};

struct Connection_Status {
    Connection_Phase phase = Connection_Phase::Idle;
    Connection_Fault fault = Connection_Fault::None;
    // The fault's line ("the recorder could not be reached"), empty without one.
    std::string fault_text;
    // The fault as the user reads it: its line, then ": " and the detail when there is one.
    std::string fault_message;
    // What the recorder last sent, in words, for a time-out message.
    std::string receive_detail;

    bool socket_open = false;  // the main socket is connected
    bool logged_in = false;    // the login was answered
    bool session_up = false;   // the session's second connect reply arrived
    uint32_t session_number = 0;
    int32_t max_channels = 0;  // cameras the recorder has; 0 until known
    Recorder_Identity identity;

    // For a caller that waits on the recorder between ticks: the sockets to poll (0 when none),
    // whether an answer is awaited, and whether anything queued has not gone out and been
    // answered yet.
    int32_t socket = 0;
    int32_t secondary_socket = 0;
    bool answer_awaited = false;
    bool sends_pending = false;

    // The address the connection is made to (empty once closed).
    std::string address;
    uint32_t port = 0;
};

// Fills `status` from the engine's records.
void Read_Connection_Status(const Engine& e, Connection_Status& status);
// The same, returned.
[[nodiscard]] Connection_Status Read_Connection_Status(const Engine& e);

}  // namespace vistrel
