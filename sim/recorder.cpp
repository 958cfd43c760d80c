// The recorder's network side: one thread polls the listening socket and every
// client connection, frames the client's raw request packets and writes the
// sessions' answers back without blocking.
#include "sim/recorder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "sim/secondary_channel.h"
#include "sim/session.h"
#include "sim/stamp.h"

namespace vistrel::sim {
namespace {

// A client whose answers pile up unread past this is dropped.
constexpr size_t kMaxUnsent = 4u << 20;

// The present flags are read first so that O_NONBLOCK is added to them instead of replacing them.
bool Set_Nonblocking(int fd) {
    int fl = fcntl(fd, F_GETFL, 0);
    return fl >= 0 && fcntl(fd, F_SETFL, fl | O_NONBLOCK) == 0;
}

std::string Peer_Text(const sockaddr_in& a) {
    char ip[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a.sin_addr, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(ntohs(a.sin_port));
}

}  // namespace

// State shared by the recorder's thread, which runs Loop, and the callers of the public methods.
// Loop lets go of mu while it sits in poll, so those calls get their turn then. While the thread
// runs, it alone adds and removes clients; the public methods only change fields of the clients or
// leave work for their sessions.
struct Recorder::Impl {
    using Clock = std::chrono::steady_clock;
    // One accepted connection. An fd of -1 marks it closed, but the entry stays in the vector
    // until the end of the pass in Loop, so references and indexes held meanwhile remain valid.
    struct Client {
        int fd = -1;
        std::unique_ptr<Session> session;
        std::vector<uint8_t> in;  // request bytes not yet framed
        // Count of valid bytes at the front of `in`, whose size is fixed when the connection is
        // accepted.
        size_t in_used = 0;
        std::vector<uint8_t> out;  // answer bytes not yet written
        // Length of the part of `out` already sent; the unsent count is out.size() - out_sent.
        size_t out_sent = 0;
        Clock::time_point next_write{};  // with answer pacing: not before this
        Clock::time_point out_since{};   // when the oldest unsent answer was queued
        Clock::time_point accepted{};    // when the connection was accepted
        uint32_t answers = 0;            // answers made for this client
        bool drip = false;               // a fault writes its answers byte by byte
        bool close_after = false;        // a fault closes once the answer is out
        // What the connection is, told by its first head: a main connection,
        // or a client's secondary channel (sub-connection 1).
        bool classified = false;
        bool secondary = false;
        // 0 means no stream asked for yet; session ids start at 1, so 0 never names one.
        int main_id = 0;  // the main connection's session a stream goes with
    };

    // `o` is moved into core, so the pacing values must be read from core.options. That works
    // because core is declared before them and is therefore initialised first.
    explicit Impl(RecorderOptions o)
        : core(std::move(o)),
          pace_chunk(core.options.answer_piece_bytes),
          pace_gap_ms(core.options.answer_piece_gap_ms) {}

    RecorderCore core;
    mutable std::mutex mu;  // guards core and clients
    std::vector<Client> clients;
    int listen_fd = -1;
    int wake[2] = {-1, -1};
    uint16_t port = 0;
    int next_id = 1;
    std::atomic<bool> stop{false};
    bool drop_all = false;
    size_t pace_chunk = 0;  // answer pacing (test hook); 0 = whole answers
    int pace_gap_ms = 0;
    std::thread thread;

    // Answer pacing of a client: the test hook's, or a byte a millisecond
    // while a fault makes it drip.
    size_t Pace_Chunk(const Client& c) const { return c.drip ? 1 : pace_chunk; }
    int Pace_Gap_Ms(const Client& c) const { return c.drip ? 1 : pace_gap_ms; }
    bool Check_Options(std::string* why) const;
    bool Open(std::string* why);
    void Loop();
    void Accept();
    bool Read(Client& c);   // false: close
    bool Frame(Client& c);  // frames and answers the whole packets read; false: close
    // Logged in, or a secondary channel that asked for its stream.
    static bool Verified(const Client& c) {
        return c.secondary ? c.main_id != 0 : c.session->Logged_In();
    }
    // A line about a connection: limited while it has not logged in.
    void Log_Conn(const Client& c, const std::string& line) const {
        if (Verified(c)) {
            core.Log(line);
        } else {
            core.Log_Limited(line);
        }
    }
    // Checks the held logins whose wait is over; the poll's time-out until
    // the next one (at most `most_ms`).
    int Release_Held(int most_ms);
    // Closes the connections that did not log in in time.
    void Close_Idle();
    bool Login_Held_From(const std::string& address) const;
    // Open connections known to be main connections (this one included).
    int Main_Connections() const {
        return static_cast<int>(std::count_if(clients.begin(), clients.end(), [](const Client& c) {
            return c.fd >= 0 && c.classified && !c.secondary;
        }));
    }
    bool Read_Secondary(Client& c);
    void Protocol_Error(Client& c, const std::string& what);
    // Moves the units a main connection's session made to its secondary channel.
    void Forward_Stream(Client& main);
    // Puts an answer on the client's queue, as the fault (if any) makes it.
    bool Queue_Answer(Client& c, const uint8_t* answer, size_t answer_len);  // false: close
    bool Write(Client& c);                                                   // false: close
    void Close(Client& c, const char* why);
    // Makes a sleeping poll return by putting a byte in the pipe. The write never blocks; should
    // the pipe be full, its failure does no harm, since the unread bytes already make poll return.
    void Wake() const {
        if (wake[1] >= 0) {
            char b = 1;
            [[maybe_unused]] ssize_t n = write(wake[1], &b, 1);
        }
    }
};

bool Recorder::Impl::Check_Options(std::string* why) const {
    const RecorderOptions& o = core.options;
    if (o.channels != 4 && o.channels != 8 && o.channels != 16) {
        *why = "channels must be 4, 8 or 16";
        return false;
    }
    // Zero is accepted and turns the time-out off in Close_Idle.
    if (o.login_timeout_ms < 0) {
        *why = "the login time-out cannot be negative";
        return false;
    }
    if (o.video_standard != 25 && o.video_standard != 30) {
        *why = "video standard must be 25 or 30";
        return false;
    }
    // The arithmetic behind the limit is 8 + 2 + 21 + 1 = 32. An empty password passes, an empty
    // user id does not.
    for (const Account& a : o.accounts) {
        // The user key must fit its 32-byte field: eight digits of time, two
        // dots and the two texts, with the terminating NUL.
        if (a.id.empty() || a.id.size() + a.password.size() > 21) {
            *why =
                "account \"" + a.id + "\": user id and password together take 1 to 21 characters";
            return false;
        }
    }
    return true;
}

// Makes the listening socket and the wake pipe before the thread exists. Each failure after the
// socket was made closes it and puts listen_fd back to -1, so a later Start begins afresh. The
// message is built before close, which might change errno.
bool Recorder::Impl::Open(std::string* why) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(core.options.port);
    if (inet_pton(AF_INET, core.options.listen_address.c_str(), &addr.sin_addr) != 1) {
        *why = "not an IPv4 address: " + core.options.listen_address;
        return false;
    }
    listen_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd < 0) {
        *why = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    int one = 1;
    // Lets a restarted recorder bind its port while old connections to it are still in TIME_WAIT.
    setsockopt(listen_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(listen_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listen_fd, 16) != 0 || !Set_Nonblocking(listen_fd)) {
        *why = "cannot listen on " + core.options.listen_address + ":" +
               std::to_string(core.options.port) + ": " + std::strerror(errno);
        close(listen_fd);
        listen_fd = -1;
        return false;
    }
    // With port 0 in the options the system picks a free one, so the real number has to be read
    // back from the socket.
    socklen_t len = sizeof addr;
    getsockname(listen_fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    // Both ends are non-blocking: Loop empties the pipe by reading until a read fails, and would
    // hang there otherwise.
    if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        *why = std::string("pipe: ") + std::strerror(errno);
        close(listen_fd);
        listen_fd = -1;
        return false;
    }
    return true;
}

// Takes a single connection per call. Others that are waiting keep the listening socket readable,
// so the next poll returns at once for them.
void Recorder::Impl::Accept() {
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    int fd =
        accept4(listen_fd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    std::string who = Peer_Text(peer);
    // Every client opens its secondary channel beside its main connection,
    // so room is kept for two connections a client; the client limit itself
    // is checked when a connection's first head says it is a main one.
    if (static_cast<int>(clients.size()) >= 2 * core.options.max_clients) {
        core.Log_Limited("connection from " + who + " refused: too many clients");
        close(fd);
        return;
    }
    int one = 1;
    // Without this, Nagle's algorithm could hold back a small answer until the client has
    // acknowledged earlier data.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    Client c;
    c.fd = fd;
    int id = next_id++;
    c.session = std::make_unique<Session>(core, id, who);
    c.in.resize(Session::kMaxRequest);
    c.accepted = Clock::now();
    ++core.stats.connections;
    core.Log_Limited("conn " + std::to_string(id) + ": connection from " + who);
    clients.push_back(std::move(c));
}

// Appends what the socket has to the bytes already waiting and lets Frame look for whole packets.
// A receive that would block or was interrupted is no error: the connection stays and the next
// poll tells when to try again.
bool Recorder::Impl::Read(Client& c) {
    ssize_t n = recv(c.fd, c.in.data() + c.in_used, c.in.size() - c.in_used, 0);
    if (n == 0) {
        Close(c, "closed by the client");
        return false;
    }
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return true;
        Close(c, std::strerror(errno));
        return false;
    }
    c.in_used += static_cast<size_t>(n);
    return Frame(c);
}

// Turns buffered bytes into requests, and their answers into queued output. It runs after each
// successful receive and again from Release_Held, because packets may have gathered behind a login
// that was held. Until the first head is complete nothing is decided, as only that head tells a
// main connection from a secondary one.
bool Recorder::Impl::Frame(Client& c) {
    if (!c.classified) {
        if (c.in_used < kPacketHeadSize) return true;
        // Set before the count below, so that Main_Connections includes this connection: with a
        // limit of 4, the fifth main connection counts 5 and is closed.
        c.classified = true;
        c.secondary = Is_Secondary_Head(c.in.data(), c.in_used);
        if (!c.secondary && Main_Connections() > core.options.max_clients) {
            Close(c, "too many clients");
            return false;
        }
    }
    if (c.secondary) return Read_Secondary(c);
    // Frame whole packets by their total-length word.
    size_t off = 0;
    // Eight bytes are enough for the length word and the magic. While a login is held, the
    // requests behind it stay in the buffer unread, so none is handled ahead of it.
    while (!c.session->Held() && c.in_used - off >= 8) {
        const uint8_t* p = c.in.data() + off;
        uint32_t total = rd32(p);
        // Both bounds matter: a total of 0 would never move `off` forward and the loop would not
        // end, and one above kMaxRequest could never be complete in the buffer.
        if (rd32(p + 4) != kMagic || total < kPacketHeadSize || total > Session::kMaxRequest) {
            ++core.stats.protocol_errors;
            Log_Conn(c, "conn " + std::to_string(c.session->Id()) +
                            ": protocol error: not a packet head");
            Close(c, "not a packet head");
            return false;
        }
        // The rest of this packet has yet to arrive; the part received is kept for the next call.
        if (c.in_used - off < total) break;
        const size_t unsent = c.out.size() - c.out_sent;
        // Asked before the request is handled, so that only answers to earlier requests count as
        // unsent. The judge reports a breach but does not stop the request.
        c.session->Judge().Check_Request_Timing(
            unsent, c.out_sent > 0,
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - c.out_since)
                .count());
        const uint8_t* answer = nullptr;
        size_t answer_len = 0;
        const Session::Outcome outcome = c.session->Handle(p, total, &answer, &answer_len);
        if (outcome == Session::Outcome::kClose) {
            Close(c, "session ended");
            return false;
        }
        // Moved past the packet before the hold is looked at, so a held login is not handled a
        // second time; its answer comes later from Release_Held.
        off += total;
        if (outcome == Session::Outcome::kHold) break;
        if (!Queue_Answer(c, answer, answer_len)) return false;
    }
    // Moves the incomplete or held rest to the front; source and target may overlap, hence
    // memmove. With 250 bytes read and a first packet of 100, the other 150 move to offset 0.
    std::memmove(c.in.data(), c.in.data() + off, c.in_used - off);
    c.in_used -= off;
    Forward_Stream(c);
    return Write(c);
}

// Counts, logs and closes. The client entry still exists afterwards but its fd is -1, so callers
// must return false and not go on with it.
void Recorder::Impl::Protocol_Error(Client& c, const std::string& what) {
    ++core.stats.protocol_errors;
    Log_Conn(c, "conn " + std::to_string(c.session->Id()) + ": protocol error: " + what);
    Close(c, what.c_str());
}

// Accepts exactly one stream request and ties this connection to a main one. It may be called
// several times while the request trickles in; once main_id is set, further bytes are an error.
bool Recorder::Impl::Read_Secondary(Client& c) {
    if (c.main_id != 0) {
        Protocol_Error(c, "bytes after the stream request on the secondary channel");
        return false;
    }
    // Frame has seen a full packet head by now, so the length word can be read even though the
    // request may still be incomplete.
    if (rd32(c.in.data()) != kStreamRequestSize || c.in_used > kStreamRequestSize) {
        Protocol_Error(c, "secondary channel: not a 320-byte stream request");
        return false;
    }
    if (c.in_used < kStreamRequestSize) return true;
    int account = -1;
    const std::string wrong =
        Check_Stream_Request(c.in.data(), c.in_used, core.options.accounts, &account);
    if (!wrong.empty()) {
        Protocol_Error(c, wrong);
        return false;
    }
    c.in_used = 0;
    if (!core.options.secondary_channel) {
        Protocol_Error(c, "stream request to a recorder that streams on the main connection");
        return false;
    }
    // The stream goes with the newest main connection logged in with that account.
    for (auto it = clients.rbegin(); it != clients.rend(); ++it) {
        if (it->fd >= 0 && !it->secondary && it->session->Account_Index() == account &&
            it->session->Connected()) {
            // From here on Verified holds for this connection, so Close_Idle leaves it alone and
            // its log lines are no longer limited.
            c.main_id = it->session->Id();
            it->session->Attach_Secondary(core.options.secondary_drop);
            core.Log("conn " + std::to_string(c.session->Id()) + ": stream request for conn " +
                     std::to_string(c.main_id));
            return true;
        }
    }
    Protocol_Error(c, "stream request before its connection's session was set up");
    return false;
}

// Taking the bytes empties them out of this function's reach for a second try: if no open
// secondary channel belongs to the session, they are dropped. A channel that falls too far behind
// is closed by itself, and the main connection goes on.
void Recorder::Impl::Forward_Stream(Client& main) {
    std::vector<uint8_t> bytes = main.session->Take_Secondary_Bytes();
    if (bytes.empty()) return;
    for (Client& s : clients) {
        if (s.fd < 0 || !s.secondary || s.main_id != main.session->Id()) continue;
        if (s.out.size() - s.out_sent + bytes.size() > kMaxUnsent) {
            Close(s, "the stream is not being read");
            return;
        }
        s.out.insert(s.out.end(), bytes.begin(), bytes.end());
        Write(s);
        return;
    }
}

// Copies the answer into the client's queue, so the caller's pointer is not needed after the
// return. Nothing is sent here; Write does that. True can also mean that a fault swallowed the
// answer and the connection stays open.
bool Recorder::Impl::Queue_Answer(Client& c, const uint8_t* answer, size_t answer_len) {
    std::vector<uint8_t> faulty;
    const FaultMode& fault = core.options.fault;
    // The counter moves only while a fault is set. With `after` 2 the first two answers pass
    // unchanged and the third is the first to be altered.
    if (fault.kind != FaultKind::kNone && c.answers++ >= fault.after) {
        faulty.assign(answer, answer + answer_len);
        const FaultAction action = Apply_Fault(fault, faulty);
        if (!action.send) return true;
        c.drip = action.drip;
        c.close_after = action.close_after;
        answer = faulty.data();
        answer_len = faulty.size();
    }
    // The limit is 4194304 bytes and counts the new answer too: 4194000 unsent plus 1000 more
    // would exceed it, so the client is closed and the answer is not queued.
    if (c.out.size() - c.out_sent + answer_len > kMaxUnsent) {
        Close(c, "answers are not being read");
        return false;
    }
    // Taken only when the queue was empty, so it keeps the time of the oldest unsent answer, which
    // Frame needs to work out how long the client has waited.
    if (c.out.size() == c.out_sent) c.out_since = Clock::now();
    c.out.insert(c.out.end(), answer, answer + answer_len);
    return true;
}

// Sends until the queue is empty or the socket takes no more; Loop then asks poll for POLLOUT to
// carry on. With pacing, a single piece goes out per call and next_write sets the earliest time of
// the next.
bool Recorder::Impl::Write(Client& c) {
    while (c.out_sent < c.out.size()) {
        size_t want = c.out.size() - c.out_sent;
        if (Pace_Chunk(c) != 0) {
            // Frame and Release_Held call Write without a look at the pacing, so the time has to
            // be checked here as well as in Loop.
            if (Clock::now() < c.next_write) break;
            want = std::min(want, Pace_Chunk(c));
        }
        // MSG_NOSIGNAL turns a vanished reader into an EPIPE error for this connection instead of
        // a SIGPIPE for the process. The call may take fewer bytes than asked, so only its result
        // is added to out_sent.
        ssize_t n = send(c.fd, c.out.data() + c.out_sent, want, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) break;
            Close(c, std::strerror(errno));
            return false;
        }
        c.out_sent += static_cast<size_t>(n);
        if (Pace_Chunk(c) != 0) {
            c.next_write = Clock::now() + std::chrono::milliseconds(Pace_Gap_Ms(c));
            break;
        }
    }
    if (c.out_sent == c.out.size()) {
        c.out.clear();
        c.out_sent = 0;
        // Checked only once the queue is empty, so the shortened answer has been handed to the
        // socket before the connection ends.
        if (c.close_after) {
            Close(c, "fault: closed in the middle of an answer");
            return false;
        }
    }
    return true;
}

// Closes the socket but leaves the entry in place, because callers may be walking `clients` or
// holding a reference into it. A second call on the same client does nothing, so the first reason
// is the one logged.
void Recorder::Impl::Close(Client& c, const char* why) {
    if (c.fd < 0) return;
    Log_Conn(c, "conn " + std::to_string(c.session->Id()) + ": connection closed (" + why + ")");
    close(c.fd);
    c.fd = -1;
}

// Has a login checked once its wait is over, and shortens the poll so that the thread wakes for
// the next one. Expects mu to be held.
int Recorder::Impl::Release_Held(int most_ms) {
    int timeout_ms = most_ms;
    for (Client& c : clients) {
        if (c.fd < 0 || !c.session->Held()) continue;
        const int64_t left = c.session->Held_Until_Ms() - core.Now_Ms();
        if (left > 0) {
            // One millisecond more than is left, so that poll does not wake just short of the end:
            // 40 ms left under a limit of 200 gives 41.
            timeout_ms = static_cast<int>(std::min<int64_t>(timeout_ms, left + 1));
            continue;
        }
        const uint8_t* answer = nullptr;
        size_t answer_len = 0;
        if (c.session->Release(&answer, &answer_len) == Session::Outcome::kClose) {
            Close(c, "session ended");
            continue;
        }
        // The login's answer is queued first, then Frame handles the requests that arrived behind
        // it, so answers keep the order of the requests.
        if (Queue_Answer(c, answer, answer_len) && Frame(c)) Write(c);
    }
    return timeout_ms;
}

// Lets Close_Idle spare the other connections of an address while one of its logins is held; they
// cannot be expected to get further before that login is decided.
bool Recorder::Impl::Login_Held_From(const std::string& address) const {
    return std::any_of(clients.begin(), clients.end(), [&](const Client& c) {
        return c.fd >= 0 && c.session->Held() && Peer_Address(c.session->Peer()) == address;
    });
}

// Works in two rounds: the first counts the logged-in main connections of each address, the second
// closes what is overdue and spends that count on silent connections. With two logged in and three
// silent from one address, the first two silent ones stay and the third is closed.
void Recorder::Impl::Close_Idle() {
    const int limit_ms = core.options.login_timeout_ms;
    if (limit_ms <= 0) return;
    // Every logged-in client may keep one silent connection beside it: its
    // secondary channel, which a recorder that streams on the main
    // connection never asks anything of.
    std::map<std::string, int> kept;
    for (const Client& c : clients) {
        if (c.fd >= 0 && !c.secondary && c.session->Logged_In())
            ++kept[Peer_Address(c.session->Peer())];
    }
    const Clock::time_point now = Clock::now();
    for (Client& c : clients) {
        if (c.fd < 0 || Verified(c) || c.session->Held()) continue;
        // The age is taken from a steady clock, so setting the system time neither closes
        // connections early nor keeps them longer.
        if (now - c.accepted < std::chrono::milliseconds(limit_ms)) continue;
        const std::string address = Peer_Address(c.session->Peer());
        if (Login_Held_From(address)) continue;
        // Only a connection that has not completed a head can use the allowance; one that showed
        // itself to be a main connection must log in.
        if (!c.classified) {
            auto it = kept.find(address);
            if (it != kept.end() && it->second > 0) {
                --it->second;
                continue;
            }
        }
        Close(c, ("not logged in within " + std::to_string(limit_ms) + " ms").c_str());
    }
}

// The recorder's thread. A pass builds the poll list, releases held logins, waits without the
// lock, serves the clients, accepts, closes idle connections and only then removes closed entries.
// The 200 ms limit on the wait makes the timed work run even when no socket stirs.
void Recorder::Impl::Loop() {
    std::vector<pollfd> fds;
    while (!stop.load()) {
        fds.clear();
        int timeout_ms = 200;
        {
            std::lock_guard<std::mutex> lock(mu);
            // The order is fixed: entry 0 is the wake pipe, entry 1 the listening socket, and
            // client i has entry i + 2.
            fds.push_back({wake[0], POLLIN, 0});
            fds.push_back({listen_fd, POLLIN, 0});
            const Clock::time_point now = Clock::now();
            for (Client& c : clients) {
                short ev = POLLIN;
                if (c.out_sent < c.out.size()) {
                    // A client still waiting for its next piece must not ask for POLLOUT: its
                    // socket is probably writable, and poll would return at once again and again.
                    // The time-out is shortened instead, rounded up by one because the cast cuts
                    // fractions: 2.6 ms become 3.
                    if (Pace_Chunk(c) == 0 || now >= c.next_write) {
                        ev |= POLLOUT;
                    } else {
                        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                                        c.next_write - now)
                                        .count() +
                                    1;
                        timeout_ms = std::min(timeout_ms, static_cast<int>(wait));
                    }
                }
                fds.push_back({c.fd, ev, 0});
            }
        }
        {
            std::lock_guard<std::mutex> lock(mu);
            timeout_ms = Release_Held(timeout_ms);
        }
        if (poll(fds.data(), fds.size(), timeout_ms) < 0 && errno != EINTR) break;
        std::lock_guard<std::mutex> lock(mu);
        if (fds[0].revents & POLLIN) {
            char buf[64];
            // The pipe must be emptied, or it would stay readable and each later poll would return
            // immediately.
            while (read(wake[0], buf, sizeof buf) > 0) {
            }
        }
        if (drop_all) {
            drop_all = false;
            for (Client& c : clients) Close(c, "dropped by the recorder");
        }
        // Clients only change under the lock, and only here, so the poll
        // entries still line up with them.
        for (size_t i = 0; i < clients.size() && i + 2 < fds.size(); ++i) {
            Client& c = clients[i];
            // Skips clients closed since the list was built, for example by Release_Held or the
            // drop above.
            if (c.fd < 0 || c.fd != fds[i + 2].fd) continue;
            short rev = fds[i + 2].revents;
            if ((rev & POLLOUT) && !Write(c)) continue;
            // POLLHUP and POLLERR are reported without being asked for. Reading finds out the end
            // or the error and closes the connection; ignored, they would make poll return at once
            // each time.
            if (rev & (POLLIN | POLLHUP | POLLERR)) Read(c);
        }
        // Comes after the loop over the clients, because the new entry has no place in this pass's
        // poll list and adding it may move the vector.
        if (fds[1].revents & POLLIN) Accept();
        Close_Idle();
        core.Log_Left_Out();
        std::erase_if(clients, [](const Client& c) { return c.fd < 0; });
        core.stats.open_connections = clients.size();
    }
}

Recorder::Recorder(RecorderOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// Destroying a std::thread that is still joinable would end the program, so it is joined first.
Recorder::~Recorder() {
    Stop();
}

// Options, settings file and sockets are tried in that order, and the first failure leaves its
// message in `why`. The thread starts only when all have succeeded, and `stop` is cleared before
// that so a recorder can be started again after Stop.
bool Recorder::Start(std::string* error) {
    std::string why;
    if (impl_->thread.joinable()) {
        why = "already running";
    } else if (impl_->Check_Options(&why) &&
               (impl_->core.options.settings_file.empty() ||
                impl_->core.setup.Load(impl_->core.options.settings_file, &why)) &&
               impl_->Open(&why)) {
        impl_->stop = false;
        impl_->thread = std::thread([this] { impl_->Loop(); });
        return true;
    }
    if (error != nullptr) *error = why;
    return false;
}

uint16_t Recorder::Port() const {
    return impl_->port;
}

// The flag is set before the wake-up so that the thread sees it when poll returns. The join must
// come before the lock, since the thread may need mu to finish its pass. Descriptors are closed
// after the join, when nothing polls them any more. Further calls return at the first line.
void Recorder::Stop() {
    if (!impl_->thread.joinable()) return;
    impl_->stop = true;
    impl_->Wake();
    impl_->thread.join();
    std::lock_guard<std::mutex> lock(impl_->mu);
    for (Impl::Client& c : impl_->clients) impl_->Close(c, "recorder stopped");
    impl_->clients.clear();
    close(impl_->listen_fd);
    close(impl_->wake[0]);
    close(impl_->wake[1]);
    impl_->listen_fd = impl_->wake[0] = impl_->wake[1] = -1;
}

const RecorderOptions& Recorder::Options() const {
    return impl_->core.options;
}

uint32_t Recorder::Now_Stamp() const {
    return static_cast<uint32_t>(impl_->core.Now_Ms() / 1000);
}

// Leaves the block with each connected session under the lock. True means at least one session
// took it into its queue, not that a client has received it.
bool Recorder::Send_Live_Write(const LiveBlock& block, uint32_t use_mode) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    bool any = false;
    for (Impl::Client& c : impl_->clients) {
        if (c.fd >= 0 && c.session->Connected()) {
            c.session->Queue_Live_Write(block, use_mode);
            any = true;
        }
    }
    return any;
}

bool Recorder::Send_Bar_Read(uint32_t kind, uint32_t channel, uint32_t time) {
    // The kinds index tables of kBarKinds entries, so 8 and above are turned away before a window
    // is worked out.
    if (kind >= kBarKinds) return false;
    std::lock_guard<std::mutex> lock(impl_->mu);
    bool any = false;
    for (Impl::Client& c : impl_->clients) {
        if (c.fd >= 0 && c.session->Connected()) {
            c.session->Queue_Bar_Read(Window_Around(kind, channel, time));
            any = true;
        }
    }
    return any;
}

const Recording_Schedule& Recorder::Schedule() const {
    return impl_->core.schedule;
}

bool Recorder::Send_Read(uint32_t mode_code, uint32_t arg) {
    // A negative index marks a mode code that is not known; nothing is queued for it.
    if (Mode_Use_Index(mode_code) < 0) return false;
    std::lock_guard<std::mutex> lock(impl_->mu);
    bool any = false;
    for (Impl::Client& c : impl_->clients) {
        if (c.fd >= 0 && c.session->Connected()) {
            c.session->Queue_Read(mode_code, arg);
            any = true;
        }
    }
    return any;
}

bool Recorder::Send_Disconnect() {
    std::lock_guard<std::mutex> lock(impl_->mu);
    bool any = false;
    for (Impl::Client& c : impl_->clients) {
        if (c.fd >= 0 && c.session->Connected()) {
            c.session->Queue_Disconnect();
            any = true;
        }
    }
    return any;
}

// Bytes and flag change under one lock, so the recorder's thread cannot see the flag with the old
// bytes.
void Recorder::Inject_Answer(std::vector<uint8_t> raw) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->core.injected_answer = std::move(raw);
    impl_->core.inject_answer = true;
}

void Recorder::Inject_Login_Answer() {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->core.inject_login = true;
}

void Recorder::Set_Fault(const FaultMode& fault) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->core.options.fault = fault;
    // Restarting the count makes `after` run from this call for connections that are already open,
    // and a drip left by the former fault ends.
    for (Impl::Client& c : impl_->clients) {
        c.answers = 0;
        c.drip = false;
    }
}

// A chunk of 0 switches pacing off, and a negative gap counts as 0. The values apply to open
// connections from their next write.
void Recorder::Set_Answer_Pacing(size_t chunk_bytes, int gap_ms) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->pace_chunk = chunk_bytes;
    impl_->pace_gap_ms = gap_ms < 0 ? 0 : gap_ms;
}

// Only leaves the request; the recorder's thread closes the connections in its next pass, possibly
// after this call has returned. The lock is released before the wake-up so that the woken thread
// need not wait for it.
void Recorder::Drop_Connections() {
    {
        std::lock_guard<std::mutex> lock(impl_->mu);
        impl_->drop_all = true;
    }
    impl_->Wake();
}

RecorderStats Recorder::Stats() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->core.stats;
}

std::vector<SessionInfo> Recorder::Sessions() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    std::vector<SessionInfo> out;
    // A client's secondary channel is no session of its own; a connection
    // that has sent nothing yet may be one, so it is not listed either.
    for (const Impl::Client& c : impl_->clients) {
        if (c.fd >= 0 && c.classified && !c.secondary) out.push_back(c.session->Info());
    }
    return out;
}

bool Recorder::Put_Setup_Record(uint32_t type, const std::vector<uint8_t>& record) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->core.setup.Store(type, record.data(), record.size());
}

std::vector<uint8_t> Recorder::Setup_Record(uint32_t type) const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->core.setup.Record(type);
}

bool Recorder::Put_Title(int channel, const std::string& text) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    if (!impl_->core.titles.Set_Title(channel, text)) return false;
    // Reached only when the title was accepted, so a refused one causes no save.
    impl_->core.setup.Save();
    return true;
}

// Returns a copy made under the lock, so later title changes do not touch it; an empty vector when
// there is no such image.
std::vector<uint8_t> Recorder::Title_Bitmap(int channel, int size_class) const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    const uint8_t* image = impl_->core.titles.Image(size_class, channel);
    if (image == nullptr) return {};
    return std::vector<uint8_t>(image, image + Title_Image_Bytes(size_class));
}

std::vector<uint8_t> Recorder::Title_Data() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->core.titles.Data();
}

std::string Recorder::Title(int channel) const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->core.titles.Title(channel);
}

// Must not take mu itself: Sessions locks it, and locking a std::mutex twice in one thread is not
// allowed. The search runs backwards to find the newest connected session, and a default block
// stands for none.
LiveBlock Recorder::Live_Block() const {
    std::vector<SessionInfo> s = Sessions();
    for (auto it = s.rbegin(); it != s.rend(); ++it) {
        if (it->connected) return it->live;
    }
    return LiveBlock{};
}

}  // namespace vistrel::sim
