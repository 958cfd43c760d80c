// The simulated recorder: the recorder's side of the protocol, served to any
// number of clients over TCP on its own thread. Used by the end-to-end tests,
// the desktop application's demo mode and the vistrel-recorder program.
//
// Everything here is the recorder's own reading of the wire format; it shares
// no code with the client, so that a disagreement between the two shows up as
// a failing exchange instead of a bug copied to both sides.
//
// Thread safety: Start, Stop and every hook below may be called from any
// thread; the hooks take effect on the recorder's thread at its next turn
// (within a few milliseconds).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/fault_modes.h"
#include "sim/recordings.h"

namespace vistrel::sim {

// The port vistrel-recorder listens on when none is given.
constexpr uint16_t kDefaultPort = 9600;

struct Account {
    std::string id;
    std::string password;
};

// The four words of the 960-byte machine-type record that the client reads.
// A value of -1 means "derived from the other options" (see below).
struct MachineTypeWords {
    int64_t secondary_channel = 0;  // byte 12: 1 = streams over the secondary channel
    int64_t video_standard = -1;    // byte 396: -1 = 0 for 30 fps, 1 for 25 fps
    int64_t numbered_bodies = -1;   // byte 404: -1 = 2 when bodies are numbered, else 0
    int64_t audio_output_mode = 0;  // byte 480
};

struct RecorderOptions {
    std::string listen_address = "127.0.0.1";
    uint16_t port = kDefaultPort;   // 0 takes a free port; Port() tells which
    std::vector<Account> accounts;  // no accounts: every login is refused

    int channels = 16;        // 4, 8 or 16
    int video_standard = 25;  // frames per second: 25 or 30
    int width = 0;            // picture size; 0 = from the standard
    int height = 0;           // (704 x 576 at 25, 704 x 480 at 30; 352 x 288 allowed)
    // From this second of every day (0..86399) to midnight, every camera's
    // picture is size_change_width x size_change_height instead, as when a
    // recorder's resolution setting is changed and back; -1: no change.
    int size_change_at = -1;
    int size_change_width = 0;
    int size_change_height = 0;
    uint32_t logo = 0;                     // logo word of the second connect reply
    std::string os_version = "1.0.0_SIM";  // the four identity texts; each goes out
    std::string serial = "SIM0000001";     // behind its prefix ("[OS] ", "[SN] ",
    std::string board = "REV:1.0";         // "[B] ", "[N] ") cut to fit its field
    std::string model = "7104";
    uint32_t session_role = 1;  // first word of the first connect reply
    MachineTypeWords mach;
    bool numbered_bodies = true;  // VIDO bodies carry a cache sequence number

    bool live_video = true;        // stream the live view to logged-in clients
    bool audio = true;             // cameras 1 and 2 send their sound with the video
    Recording_Options recordings;  // what the disk holds (sim/recordings.h)
    int key_interval = 0;          // frames between key frames; 0 = one second's worth
    int max_clients = 16;          // clients served at once (each with its secondary channel);
                                   // further ones are refused
    // A connection that has not logged in (or, a client's secondary channel,
    // asked for its stream) this long after it was accepted is closed, so
    // that connections that send nothing cannot fill the places of the
    // client limit. Not while a login from its address is held by the
    // slow-down (a client's secondary channel waits for its login), and each
    // logged-in client keeps one silent connection (its secondary channel,
    // never asked for on a recorder that streams on the main one). 0: never.
    int login_timeout_ms = 5000;
    FaultMode fault;  // a failure injected into every session's answers
    // Refuse user keys whose time is more than this many seconds from the
    // recorder's calendar clock, so that a captured login cannot be replayed
    // later; 0 accepts any time.
    int64_t max_key_skew_s = 0;
    // Calendar clock in seconds since 1970 (UTC) for that check. Empty: the
    // system's. Called on the recorder's thread.
    std::function<int64_t()> calendar_s;

    // Paths of the client that a plain stream never takes; each off by
    // default.
    bool restart_numbering = false;  // body numbers start again at 1 after each client command
    bool answer_kind_3 = false;      // answers with records go out as heads of kind 3
    bool live_slot_16 = false;       // the live view travels in channel slot 16
    uint32_t stamp_correction = 0;   // seconds in every frame head's stamp_corr (its stamp that
                                     // much before the time the recorder shows)
    size_t answer_piece_bytes = 0;   // write every answer in pieces of this size,
    int answer_piece_gap_ms = 0;     // this far apart (0: whole answers)
    uint64_t end_session_after_units = 0;  // end each session after this many units (0: never)
    uint32_t late_bodies = 0;        // every n-th video body goes out after the next (0: never)
    uint32_t body_number_holes = 0;  // every m-th body number is never sent (0: never)
    // Stream over the secondary channel (the machine-type word at byte 12 is
    // then 1): video and audio go on the client's second connection after
    // its stream request, none in the main connection's answers.
    bool secondary_channel = false;
    uint32_t secondary_drop = 0;      // every n-th video unit on it is left out (0: never)
    bool withhold_watermark = false;  // never answer a request for backup mark data

    // The file that keeps the setup records and the channel titles (texts
    // and uploaded bitmaps) across restarts (read at Start, written at every
    // change). Empty: they live in memory only.
    std::string settings_file;
    // Channel titles 1, 2, ... as the recorder starts with them (each cut to
    // 63 bytes); a settings file's titles take their place.
    std::vector<std::string> titles;

    // Recorder wall clock in milliseconds since 2000-01-01 00:00:00 (recorder
    // local time, the epoch of the wire's time stamps). Empty: local time.
    // Frames are made at the video standard's rate on this clock. Called on
    // the recorder's thread, so a clock shared with a test must be atomic.
    std::function<int64_t()> clock_ms;
    // One line per event (connection, login, command); never a password.
    // Empty: silent. Called on the recorder's thread.
    std::function<void(const std::string&)> log;
};

// The 64-byte live mode block as the recorder last stored it.
struct LiveBlock {
    uint32_t split_mode = 0;  // 0 single, 1 four-way, 2 nine-way, 3 sixteen-way
    uint32_t split_first = 0;
    uint32_t channel = 0;
    uint32_t channel_mask = 0;
    uint32_t width = 704;
    uint32_t height = 576;
};

struct SessionInfo {
    uint32_t session = 0;    // session number given at login
    std::string user;        // the account's user id
    bool connected = false;  // second connect answered
    bool mach_type_sent = false;
    uint32_t use_mode = 0;  // the client's use mode, as its commands tell
    LiveBlock live;
    uint32_t last_client_sequence = 0;  // sequence number of its latest ICMD packet
    uint64_t commands_received = 0;     // service records other than info reports
    uint64_t requests = 0;              // packets received after login
    uint64_t video_units_sent = 0;
    uint64_t audio_units_sent = 0;
    uint64_t video_bytes_sent = 0;
    uint64_t info_reports = 0;
    uint32_t last_credit = 0;
    uint32_t last_ack_tag = 0;
    uint32_t last_stamp_sent = 0;        // time stamp of the newest frame sent
    uint64_t frames_skipped = 0;         // live frames never made: the client fell behind
    uint64_t protocol_errors = 0;        // this client's breaches of the protocol
    uint64_t bar_reads = 0;              // PBBA Reads of the client answered
    uint64_t bar_window_answers = 0;     // the client's answers to our PBBA Reads
    uint64_t bar_window_mismatches = 0;  // of those, windows not the one asked for
};

struct RecorderStats {
    uint64_t connections = 0;  // accepted connections, ever
    uint64_t open_connections = 0;
    uint64_t logins = 0;  // accepted logins, ever
    uint64_t logins_refused = 0;
    uint64_t commands_received = 0;  // over all sessions
    // Every breach of the protocol by any client, each also logged as
    // "protocol error: ..." (see sim/protocol_judge.h).
    uint64_t protocol_errors = 0;
    uint64_t video_units_sent = 0;
    uint64_t audio_units_sent = 0;
};

class Recorder {
public:
    explicit Recorder(RecorderOptions options);
    ~Recorder();  // stops
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Checks the options, binds, listens and starts the thread. On failure
    // returns false with a one-line reason in *error (when given).
    bool Start(std::string* error);
    uint16_t Port() const;  // the bound port (valid after Start)
    void Stop();            // closes every connection and joins the thread

    const RecorderOptions& Options() const;

    // The recorder's present time stamp (seconds since 2000, its own clock).
    uint32_t Now_Stamp() const;

    // --- Test hooks -------------------------------------------------------
    // Queue a Live Write (a view change made at the recorder) to every
    // connected session; it goes out in the next answer. The recorder streams
    // that view from then on. False when no session is connected.
    bool Send_Live_Write(const LiveBlock& block, uint32_t use_mode = 0);
    // Queue a Read of the given mode code (0x100, 0x200, 0x400, 0x1000) to
    // every connected session; for Setup, arg is the setup type asked for.
    bool Send_Read(uint32_t mode_code, uint32_t arg = 0);
    // Queue an INET disconnect (the recorder ending the session) to every
    // connected session; the recorder stops streaming to it.
    bool Send_Disconnect();
    // Queue a PBBA Read asking every connected session for its window of the
    // bar kind (0..7) around time stamp `time`, for channel.
    bool Send_Bar_Read(uint32_t kind, uint32_t channel, uint32_t time);
    // The next answer to any session is these bytes, sent verbatim (for the
    // client's handling of malformed answers).
    void Inject_Answer(std::vector<uint8_t> raw);
    // The next answer is a login answer (kind 1) carrying the session number
    // the client already holds.
    void Inject_Login_Answer();
    // Injects a fault into the answers from now on (FaultKind::kNone: the
    // recorder is well again); its `after` counts each session's answers
    // from this call.
    void Set_Fault(const FaultMode& fault);
    // Write every answer from now on in pieces of at most chunk_bytes, gap_ms
    // apart, so that the client reads it in several parts. 0 turns it off.
    void Set_Answer_Pacing(size_t chunk_bytes, int gap_ms);
    // Close every client connection (the recorder going away).
    void Drop_Connections();
    // Replace the setup record of `type` (1, 2, 4, 8, 16) as if set at the
    // recorder's own menu; false for another type or length.
    bool Put_Setup_Record(uint32_t type, const std::vector<uint8_t>& record);
    // Set a channel's (0..15) title text as if typed at the recorder's own
    // menu; its bitmaps stay as they are. False for another channel.
    bool Put_Title(int channel, const std::string& text);

    // --- Observation ------------------------------------------------------
    RecorderStats Stats() const;
    std::vector<SessionInfo> Sessions() const;
    // Live block of the newest connected session (default block when none).
    LiveBlock Live_Block() const;
    // The recordings on the disk; fixed once the recorder is made, so it may
    // be read from any thread.
    const Recording_Schedule& Schedule() const;
    // The setup record of `type` as the recorder holds it (empty for another type).
    std::vector<uint8_t> Setup_Record(uint32_t type) const;
    // The title image of a channel (0..15) in a size class (0..3: 448 x 56,
    // 352 x 44, 288 x 36, 224 x 28 pixels, one bit each, rows of
    // little-endian words, least significant bit first) as the last complete
    // upload left it; empty for another channel or class.
    std::vector<uint8_t> Title_Bitmap(int channel, int size_class) const;
    // The 1,160-byte title data record and one channel's title text.
    std::vector<uint8_t> Title_Data() const;
    std::string Title(int channel) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace vistrel::sim
