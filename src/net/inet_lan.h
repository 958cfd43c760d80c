// The connection record: everything of the one connection to a recorder, its
// login state, buffers and the links to the services' states, and the
// transport that runs on it: opening the socket, the login head, the packet
// head, the send cache with its length queue, and the receive path with the
// HTTP framing of the recorder's answers.
//
// The exchange is strictly request and answer: at most one packet is
// outstanding; a new one leaves after the answer to the previous one has been
// parsed, or after the 60-second answer time-out on clock slot 1.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/bytes.h"
#include "core/loop_buffer.h"
#include "net/packet_head.h"

namespace vistrel {

struct Net_State;
struct INET_PIVOT_STRUCT_H;
struct ICMD_PIVOT_STRUCT_H;
struct VIDO_PIVOT_STRUCT_H;
struct PBBA_PIVOT_STRUCT_H;
struct VDTT_PIVOT_STRUCT_H;
struct ICTL_PIVOT_STRUCT_H;
struct PLAY_PIVOT_STRUCT_H;
struct PLAY_TIME_STRUCT_H;
struct ILAN_RCV_CACHE_STRUCT_H;
class Host_Lookup;

constexpr int kConnectionRecords = 1;

constexpr uint32_t kSendCacheSize = 16384;
constexpr uint32_t kSendBufSize = 16384;  // outgoing packet and payload staging area
constexpr uint32_t kLengthQueueEntries = 4096;
constexpr uint32_t kMaxPayload = 1280;  // queued bytes carried by one packet at most
constexpr uint32_t kRcvBufSize = 294912;
// The socket's receive buffer holds a whole answer of the largest size the
// receive buffer takes. With 16 KiB (32 KiB as the kernel counts it) an answer
// with a key frame needs several ticks to arrive, and on loopback the sender's
// segments outgrow the window the client can open: the connection then waits
// for the kernel's window probes, a fifth of a second or more per answer.
constexpr uint32_t kSocketRcvBufBytes = kRcvBufSize;
constexpr uint32_t kSocketSndBufBytes = 294912;
constexpr int kConnectWaitSeconds = 20;
constexpr uint32_t kReplyTimeout = 6000000;  // 60 s in hundredths of a millisecond

// Packet kinds of the packet head.
constexpr uint32_t kKindLogin = 0;
constexpr uint32_t kKindLoginAnswer = 1;
constexpr uint32_t kKindPoll = 2;
constexpr uint32_t kKindRecords3 = 3;
constexpr uint32_t kKindIgnored4 = 4;
constexpr uint32_t kKindRecords = 5;

// Login states.
constexpr uint32_t kLoginNone = 0;
constexpr uint32_t kLoginSent = 3;
constexpr uint32_t kLoggedIn = 4;

// Why a connection stopped working, kept in the record so that the window and
// the command-line tool can tell the user.
constexpr uint32_t kIlanFaultNone = 0;
constexpr uint32_t kIlanFaultConnectFailed = 1;   // the socket connection did not complete
constexpr uint32_t kIlanFaultUserKeyTooLong = 2;  // user id and password too long to log in
constexpr uint32_t kIlanFaultConnectionLost = 3;  // the recorder closed it, or a socket error
constexpr uint32_t kIlanFaultSessionEnded = 4;    // the recorder ended the session
constexpr uint32_t kIlanFaultLoginRefused = 5;    // closed during login without any answer
constexpr uint32_t kIlanFaultLoginBadAnswer = 6;  // closed during login after an unusable answer
constexpr uint32_t kIlanFaultLoginTimeout = 7;    // the login head got no answer in time
constexpr uint32_t kIlanFaultBadChannels = 8;    // the recorder reports an impossible channel count
constexpr uint32_t kIlanFaultNameNotFound = 9;   // the name servers know no such host name
constexpr uint32_t kIlanFaultNameNoAnswer = 10;  // the host name could not be looked up in time
constexpr uint32_t kIlanFaultClosedAtOnce = 11;  // closed before taking the login head
constexpr uint32_t kIlanFaultNotReading = 12;    // stopped taking what the client sends

// The longest detail text kept with a fault, NUL included.
constexpr uint32_t kIlanFaultDetailSize = 160;
constexpr uint32_t kIlanStatusTextSize = 48;

// What the receive path saw since it last made progress (a login answer
// taken or a record handed to its service): the cause a lost connection or a
// time-out is reported with. Counts only; nothing here changes what is parsed.
struct ILAN_RCV_NOTE_STRUCT_H {
    uint32_t bytes_since_send = 0;               // bytes read since the last packet left
    uint32_t bytes_read = 0;                     // bytes read since the last progress
    uint32_t not_http_bytes = 0;                 // bytes dropped that do not start an HTTP answer
    uint32_t bad_status = 0;                     // answers dropped for a status other than 200 OK
    char status_line[kIlanStatusTextSize] = {};  // the last such status line, printable
    uint32_t bad_length = 0;                     // headers without a usable Content-Length
    uint32_t oversize = 0;                       // answers longer than the receive buffer takes
    uint32_t oversize_length = 0;  // the last such Content-Length (0: more than 6 digits)
    uint32_t not_a_packet = 0;     // bodies that are not a packet (length, magic, index)
    uint32_t foreign_session = 0;  // packets for a session this record does not hold
    uint32_t foreign_number = 0;   // the last such session number
    uint32_t peer_heads = 0;       // heads of a peer logging in to us (kind 0)
    uint32_t early_records = 0;    // records that came before the login answer
    uint32_t bad_sums = 0;         // records dropped for a wrong check sum
    uint32_t answers_dropped = 0;  // whole answers that led to nothing
    uint32_t answers_taken = 0;    // progress made on this connection (kept across progress)
};

// The connection's send cache: a loop buffer of 16 KiB, allocated the first
// time it is prepared.
struct ILAN_PSND_CACHE_STRUCT_H : Loop_Buffer {};

// The receive buffer of a sub-connection: answers are read to its end and
// parsed from its start.
struct ILAN_RCV_BUF_STRUCT_H {
    uint32_t used = 0;
    uint32_t capacity = 0;
    std::unique_ptr<uint8_t[]> area;
};

struct ILAN_PIVOT_STRUCT_H {
    uint32_t index = 0;
    uint32_t connected = 0;       // 1 once the session's second connect reply arrived
    uint32_t session_number = 0;  // given by the recorder's kind-1 head; 0 before login
    uint32_t login_state = 0;     // 0 not logged in, 3 login head sent, 4 logged in
    char user_id[32] = {};
    char password[32] = {};
    uint32_t sub_state = 0;      // 0 no socket connected, 1 socket connected
    uint32_t reply_pending = 0;  // 0 none, 1 awaiting the answer, 2 answer bytes arriving
    uint32_t send_time = 0;      // slot-1 reading in hundredths of a ms
    uint32_t pictures_registered = 0;
    char address[64] = {};
    uint32_t port = 0;
    ILAN_PSND_CACHE_STRUCT_H* psnd_cache = nullptr;
    ILAN_RCV_BUF_STRUCT_H rcv_buf;
    // The video data service's receive cache, linked by its owner.
    ILAN_RCV_CACHE_STRUCT_H* rcv_cache = nullptr;
    uint32_t len_queue_read = 0;   // next entry to be sent
    uint32_t len_queue_write = 0;  // next free entry
    uint32_t len_queue[kLengthQueueEntries] = {};
    // Links to the services' states; each of them links back.
    INET_PIVOT_STRUCT_H* inet_pivot = nullptr;
    ICMD_PIVOT_STRUCT_H* icmd_pivot = nullptr;
    VIDO_PIVOT_STRUCT_H* vido_pivot = nullptr;
    PBBA_PIVOT_STRUCT_H* pbba_pivot = nullptr;
    VDTT_PIVOT_STRUCT_H* vdtt_pivot = nullptr;
    ICTL_PIVOT_STRUCT_H* ictl_pivot = nullptr;
    int32_t socket = 0;  // main socket descriptor, 0 when none
    int32_t qvrt_socket = 0;
    PLAY_PIVOT_STRUCT_H* play_pivot = nullptr;
    PLAY_TIME_STRUCT_H* play_time = nullptr;  // the same player's time, for the services
    // 1 while the main socket's connect has not completed (its host name
    // being looked up, then the connect itself); the tick finishes it by the
    // deadline (wall clock, microseconds).
    uint32_t connect_pending = 0;
    uint64_t connect_deadline_us = 0;
    std::shared_ptr<Host_Lookup> lookup;           // the host name's lookup while it is under way
    sockaddr_in connect_target{};                  // the port, and the address once it is known
    uint32_t fault = kIlanFaultNone;               // why the connection stopped working, if it did
    char fault_detail[kIlanFaultDetailSize] = {};  // what was last received when it did
    ILAN_RCV_NOTE_STRUCT_H rcv_note;
    // The packet under way in the outgoing buffer: bytes `snd_at` to
    // `snd_end` have not been taken by the socket yet. Sending never waits;
    // the tick offers the rest again, and nothing else leaves before it.
    uint32_t snd_at = 0;
    uint32_t snd_end = 0;
};

// The transport's buffers that are not part of the record: the send cache,
// the outgoing packet and the payload staging area.
struct ILAN_Transport {
    ILAN_PSND_CACHE_STRUCT_H ilan_psnd_cache[kConnectionRecords];
    std::unique_ptr<uint8_t[]> ILAN_Socket_Snd_Buf;
    std::unique_ptr<uint8_t[]> ILAN_Socket_Snd_Tmp_Buf;
};

// --- Record and buffers -----------------------------------------------------

// Start-up of the transport: clears the record and prepares its buffers.
void ILAN_Init(Net_State& e);
// Empties the send cache of record `index`, allocating it the first time.
void ILAN_PSnd_Cache_Init(Net_State& e, uint32_t index);
// Empties the receive buffer of the record, allocating it the first time.
void ILAN_Packet_Rcv_Init(Net_State& e, ILAN_PIVOT_STRUCT_H& record);
// Index of the record holding `session_number`, or -1.
[[nodiscard]] int32_t Search_ILAN_User(Net_State& e, uint32_t session_number);
// The record holding `session_number`, or null.
ILAN_PIVOT_STRUCT_H* Find_ILAN_Record(Net_State& e, uint32_t session_number);
// A line the user can read for a fault code of the record.
const char* ILAN_Fault_Text(uint32_t fault);
// Sets the record's fault and its detail text (printf-style; empty: none).
void ILAN_Set_Fault(ILAN_PIVOT_STRUCT_H& record, uint32_t fault, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The fault as the user reads it: its text, then ": " and the detail if any.
// Both the window and the command-line tool show this line.
void ILAN_Fault_Message(const ILAN_PIVOT_STRUCT_H& record, char* out, size_t size);
// What the receive path saw since it last made progress, in words ("1.2 KB
// received that is not an HTTP answer; check sums wrong in 12 records"), for
// a lost connection or a time-out; "nothing received" when nothing came.
void ILAN_Receive_Detail(const ILAN_PIVOT_STRUCT_H& record, char* out, size_t size);
// The receive path made progress: what it noted before no longer matters.
void ILAN_Note_Progress(ILAN_PIVOT_STRUCT_H& record);

// --- Connection and login ---------------------------------------------------

// Opens the main socket to `address`:`port` (host name or dotted-decimal
// IPv4). Returns 0 when connected, -1 when it failed, 1 when the connect is
// still under way: the tick then completes it (ILAN_Socket_Connect_Check)
// within 20 s, so the window never waits for an unreachable recorder. A host
// name is looked up on a lookup thread first, within the same 20 s, so the
// window never waits for a name server either.
[[nodiscard]] int32_t ILAN_Socket_Connect(Net_State& e, ILAN_PIVOT_STRUCT_H& record,
                                          const char* address, uint32_t port, uint32_t sub);
// Completes a connect that is under way (the host name's lookup first, when
// it has one), or gives it up after 20 s.
void ILAN_Socket_Connect_Check(Net_State& e, ILAN_PIVOT_STRUCT_H& record);
// Shuts the main socket down and releases it.
void CloseSocket(Net_State& e, ILAN_PIVOT_STRUCT_H& record);
// Drops the login and addressing state of the record.
void ILAN_Disconnect(Net_State& e, ILAN_PIVOT_STRUCT_H& record);
// Closes the socket after the recorder closed it or it failed, so the dead
// connection is not shown as alive; the record's fault tells why (a close
// while the login head awaits its answer is a refused login). There is no
// automatic reconnect, and a connection that merely goes silent is kept.
void ILAN_Connection_Lost(Net_State& e, ILAN_PIVOT_STRUCT_H& record, uint32_t fault);
// A login answer (kind 1) with session number `session`: 1 when the login
// must be repeated at once, else 0.
int32_t ILAN_Socket_Write_Event(Net_State& e, uint32_t session, uint32_t index);

// Digit value of a hexadecimal character; any other character counts 0.
int32_t hexa(char c);
// The upper-case hexadecimal digit of (a + b) modulo 16.
char give_me_a_char(int32_t a, int32_t b);
// Builds the user-key text from the calendar time, the user id and the
// password into the 32-byte field. Returns its length, or -1 (and an empty
// field) when it would not fit: a cut key would not log in anyway.
[[nodiscard]] int32_t Refresh_UK_Value(Net_State& e, char (&destination)[kUserKeySize],
                                       const char* user_id, const char* password);

// --- Sending ----------------------------------------------------------------

// Queues one finished service record on the connection's send cache.
void add_ILAN_Packet_Snd_Buf(Net_State& e, ILAN_PIVOT_STRUCT_H& record, const uint8_t* data,
                             uint32_t length);
// How many queued bytes go into the next packet: whole records, 1,280 at most
// (or the whole cache when it holds no more than that).
uint32_t Get_Packet_Snd_Len(Net_State& e, ILAN_PIVOT_STRUCT_H& record);
// Builds and sends one packet of `kind` whose payload comes from the send
// cache. Returns -1 and sends nothing while an answer is pending, when the
// record has no socket, or when the login cannot be sent.
[[nodiscard]] int32_t make_ILAN_Head(Net_State& e, uint32_t length, uint32_t kind, uint32_t session,
                                     uint32_t index, uint32_t sub);
// The per-tick send step: login head, answer time-out, one packet.
void Timer1_Service(Net_State& e, ILAN_PIVOT_STRUCT_H& record);
// Offers the socket what it has not taken yet of the packet under way,
// without waiting.
void ILAN_Send_Rest(Net_State& e, ILAN_PIVOT_STRUCT_H& record);
// Whether the recorder has already closed (or reset) the main socket, seen
// without taking any byte from it.
[[nodiscard]] bool ILAN_Peer_Closed(const ILAN_PIVOT_STRUCT_H& record);
// The poll step, run just before a poll leaves.
void Timer2_Service(Net_State& e, ILAN_PIVOT_STRUCT_H& record);

// --- Receiving --------------------------------------------------------------

// Polls the main socket (1 microsecond at most) and reads what has arrived.
// Returns 1 when bytes were read, else 0.
int32_t chk_recv(Net_State& e);
// Parses at most one complete answer from the receive buffer.
void Check_Rcv_Buf(Net_State& e, ILAN_PIVOT_STRUCT_H& record, uint32_t sub);
// Acts on one received packet (head and payload).
void ILAN_Packet_Decode(Net_State& e, const uint8_t* packet, uint32_t length);

}  // namespace vistrel
