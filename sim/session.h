// One client's session at the recorder, apart from the socket: it takes each
// complete request packet and gives the one answer that goes back. Login,
// the INET exchange, the machine-type record, the client's ICMD mode blocks
// and the live stream all live here.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "sim/backup_stream.h"
#include "sim/live_stream.h"
#include "sim/login_guard.h"
#include "sim/pbba_answers.h"
#include "sim/playback_clock.h"
#include "sim/protocol_judge.h"
#include "sim/recorder.h"
#include "sim/records.h"
#include "sim/secondary_channel.h"
#include "sim/setup_store.h"
#include "sim/title_store.h"
#include "sim/unit_source.h"
#include "sim/vdtt_answers.h"
#include "sim/wire.h"

namespace vistrel::sim {

// What all sessions of one recorder share (touched on the recorder's thread,
// or under its lock).
struct RecorderCore {
    RecorderOptions options;
    int fps = 25;
    SetupStore setup;   // bitrate, PPPoE, DDNS, e-mail, second e-mail
    TitleStore titles;  // channel titles and their bitmaps, kept with the setup records
    std::array<uint8_t, kMachType> mach_type{};
    uint32_t next_session = 1001;
    RecorderStats stats;
    Recording_Schedule schedule;  // made with the core, never changed
    UnitSourceFactory make_source;
    std::vector<uint8_t> injected_answer;
    bool inject_answer = false;
    bool inject_login = false;
    LoginThrottle login_throttle;  // wrong logins by address
    KeyMemory used_keys;           // login keys accepted within the skew window
    mutable LogBudget quiet_log;   // lines about connections that have not logged in

    explicit RecorderCore(RecorderOptions o);
    RecorderCore(const RecorderCore&) = delete;  // the setup store points at titles
    RecorderCore& operator=(const RecorderCore&) = delete;
    int64_t Now_Ms() const;
    int64_t Calendar_S() const;
    uint32_t Now_Stamp() const { return static_cast<uint32_t>(Now_Ms() / 1000); }
    void Log(const std::string& line) const;
    // A line about a connection that has not logged in: within the log
    // budget, or counted and left out.
    void Log_Limited(const std::string& line) const;
    // Says how many such lines were left out, once their second is over.
    void Log_Left_Out() const;
};

class Session {
public:
    // Largest request packet taken: the client's outgoing buffer.
    static constexpr size_t kMaxRequest = 16384;
    // Largest answer: the client's receive buffer, HTTP header included.
    static constexpr size_t kMaxAnswer = 294912;
    // Records that may wait for the next answer.
    static constexpr size_t kMaxOutbox = 256;

    Session(RecorderCore& core, int id, std::string peer);

    enum class Outcome { kAnswer, kClose, kHold };
    // Handles one complete request packet (its total-length word equals n).
    // kAnswer: the answer is in *answer / *answer_len until the next call.
    // kHold: a login that must wait for its address's slow-down; nothing
    // else is handled until Release.
    Outcome Handle(const uint8_t* packet, size_t n, const uint8_t** answer, size_t* answer_len);
    // A held login and the recorder-clock time its check is due.
    bool Held() const { return held_; }
    int64_t Held_Until_Ms() const { return held_until_ms_; }
    // Checks the held login now (kAnswer or kClose).
    Outcome Release(const uint8_t** answer, size_t* answer_len);
    bool Logged_In() const { return logged_in_; }

    void Queue_Live_Write(const LiveBlock& block, uint32_t use_mode);
    void Queue_Read(uint32_t mode, uint32_t arg);
    void Queue_Disconnect();
    // Asks the client for its window of a bar kind with a PBBA Read.
    void Queue_Bar_Read(const Bar_Window& w);
    bool Connected() const { return logged_in_ && connected_; }
    SessionInfo Info() const;
    int Id() const { return id_; }
    const std::string& Peer() const { return peer_; }  // "ADDRESS:PORT"
    // The account the client logged in with (-1 before login).
    int Account_Index() const { return logged_in_ ? account_ : -1; }
    // The client's secondary channel asked for the stream: from now on the
    // units go there (collected until Take_Secondary_Bytes).
    void Attach_Secondary(uint32_t drop_every);
    std::vector<uint8_t> Take_Secondary_Bytes();
    // Judges every request of this session's client (the network side tells
    // it when requests arrive).
    ProtocolJudge& Judge() { return judge_; }

private:
    Outcome Login(const PacketHead& head, const uint8_t** answer, size_t* answer_len);
    // The credentials and the key's single use; the session starts.
    Outcome Check_Login(const PacketHead& head, const uint8_t** answer, size_t* answer_len);
    // Refuses a login (the connection closes) with its reason.
    Outcome Refuse_Login(const std::string& why);
    void Dispatch(const uint8_t* payload, size_t n);
    void On_Inet(const ServiceRecord& r);
    void On_Icmd(const ServiceRecord& r);
    void On_Ictl(const ServiceRecord& r);
    void On_Vido(const ServiceRecord& r);
    void On_Setup_Write(const ServiceRecord& r);
    void On_Pbba(const ServiceRecord& r);
    void On_Vdtt(const ServiceRecord& r);
    void On_Title_Chunk(const Vdtt_Record& chunk);
    void Queue_Icmd(uint32_t access, uint32_t mode, const uint8_t* body, size_t len);
    void Queue_Setup_Back(uint32_t type);
    void Queue_Record(uint32_t tag, uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4,
                      const uint8_t* body, size_t len);
    void Follow_View();
    void Follow_Playback();
    void Follow_Backup();
    // Units the answer may carry: all it holds, or under a backup-silence
    // fault what is left before the silence (0 once it has begun).
    int Backup_Units_Allowed();
    // The recording of the download ran out before its end: the backup
    // block goes back to the client with status 2, once.
    void Tell_Backup_Ended();
    void Build_Answer(const uint8_t** answer, size_t* answer_len);
    void Log(const std::string& line) const;

    RecorderCore& core_;
    int id_;
    std::string peer_;
    AnswerWriter writer_;
    ProtocolJudge judge_;

    bool logged_in_ = false;
    bool held_ = false;  // a login waits for its address's slow-down
    int64_t held_until_ms_ = 0;
    PacketHead held_head_;
    bool connected_ = false;  // second connect answered
    bool mach_type_sent_ = false;
    uint32_t session_ = 0;
    int account_ = -1;
    uint32_t use_mode_ = 0;
    uint32_t client_seq_ = 0;  // sequence number of the client's latest ICMD packet
    uint32_t own_seq_ = 0;     // our own ICMD packets
    std::array<uint8_t, kModeBlock> live_{}, playback_{}, backup_{};
    LiveView streamed_;

    // Records waiting for the next answer: each a complete sub-head + body
    // with its tag.
    struct Outgoing {
        uint32_t tag;
        std::vector<uint8_t> body;
    };
    std::deque<Outgoing> outbox_;

    LiveStream stream_;
    std::unique_ptr<SecondaryStream> secondary_;
    std::vector<uint8_t> secondary_out_;
    // Playback: where the stream stands on the recorded time line and what
    // it shows; playing_ while the stream is a playback stream.
    Playback_Clock play_clock_;
    bool playing_ = false;
    // Backup download: the recorded frames of the backup block's camera.
    Backup_Clock backup_clock_;
    bool backing_up_ = false;
    std::array<uint32_t, 3> backup_of_{};  // channel, start and end of the download under way
    uint64_t backup_units_from_ = 0;       // units sent before this download began
    bool backup_silent_ = false;           // a fault has made this download go silent
    bool backup_end_told_ = false;         // the client was told the recording ran out
    LiveView play_view_;
    uint32_t play_channel_ = 0;
    std::array<Bar_Window, kBarKinds> asked_{};  // windows we asked the client for
    uint64_t bar_reads_ = 0, bar_answers_ = 0, bar_mismatches_ = 0;
    uint64_t commands_ = 0, requests_ = 0, info_reports_ = 0;
    uint32_t last_credit_ = 0, last_ack_ = 0;
    Title_Upload upload_;  // this client's title upload, kept aside until complete
};

}  // namespace vistrel::sim
