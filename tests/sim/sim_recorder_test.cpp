// The recorder over real loopback TCP: several clients at once, refused
// logins, verbatim injected answers, dropping connections and a clean stop,
// and live units from the real video library.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "sim/recorder.h"
#include "sim_test_client.h"
#include "sim_title_upload.h"

namespace vistrel::sim::testing {
namespace {

// A blocking test connection with a time limit on every read.
class Connection {
public:
    // A failed connect is only noted in ok_, since a constructor cannot use ASSERT. Ok() being
    // true does not mean the recorder has taken the connection: the system completes a loopback
    // connect while it still waits in the listen queue, so tests also check an answer or the
    // open-connection count.
    explicit Connection(uint16_t port) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    // The object owns its socket, so a test hangs up by destroying it, as a2.reset() does further
    // down.
    ~Connection() {
        if (fd_ >= 0) close(fd_);
    }
    bool Ok() const { return ok_; }
    // ASSERT_EQ needs a void function and leaves only this one, so the caller goes on after a
    // failed send. MSG_NOSIGNAL turns a write to a connection the recorder has closed into an
    // error instead of a signal that would end the whole test program.
    void Send(const std::vector<uint8_t>& p) {
        ASSERT_EQ(send(fd_, p.data(), p.size(), MSG_NOSIGNAL), static_cast<ssize_t>(p.size()));
    }
    // Reads one whole answer; empty when the recorder closed or 5 s passed.
    std::vector<uint8_t> Read_Answer(std::vector<size_t>* pieces = nullptr) {
        std::vector<uint8_t> buf;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Each turn looks at all bytes so far, as the head or the number may arrive split. For
        // "HTTP/1.1 200 OK", "Content-Length: 3" and the body "abc", the blank line is found at 34
        // and the length at 17, so the answer is whole at 34 + 4 + 3 = 41 bytes. Bytes beyond that
        // would be returned with it, which is why tests ask for one answer at a time.
        while (std::chrono::steady_clock::now() < deadline) {
            std::string text(buf.begin(), buf.end());
            size_t end = text.find("\r\n\r\n");
            size_t cl = text.find("Content-Length: ");
            if (end != std::string::npos && cl != std::string::npos &&
                buf.size() >= end + 4 + std::stoul(text.substr(cl + 16))) {
                return buf;
            }
            // Waiting in short steps lets the loop look at its deadline even when nothing arrives.
            if (!Wait_Readable(100)) continue;
            uint8_t chunk[65536];
            ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
            // An answer cut off by a close is dropped whole, so a caller never takes a part for an
            // answer.
            if (n <= 0) return {};
            if (pieces != nullptr) pieces->push_back(static_cast<size_t>(n));
            buf.insert(buf.end(), chunk, chunk + n);
        }
        return {};
    }
    // True when the recorder has not closed the connection within `ms`.
    bool Still_Open_After(int ms) {
        // An orderly close makes a socket readable too, and recv then gives 0; silence for the
        // whole time therefore means open. MSG_PEEK leaves a waiting byte in place for a later
        // Read_Answer.
        if (!Wait_Readable(ms)) return true;
        uint8_t b;
        return recv(fd_, &b, 1, MSG_PEEK) != 0;
    }
    // Only an orderly end of the stream counts. Unread answer bytes would give false and lose one
    // of them, so call this when every expected answer has been read.
    bool Closed_By_Peer() {
        if (!Wait_Readable(5000)) return false;
        uint8_t b;
        return recv(fd_, &b, 1, 0) == 0;
    }
    // A failed read hands zero bytes to the parser, so a caller that depends on the answer has to
    // check its ok or kind.
    Parsed_Answer Exchange(const std::vector<uint8_t>& p) {
        Send(p);
        std::vector<uint8_t> a = Read_Answer();
        return Parse_Answer(a.data(), a.size());
    }

private:
    bool Wait_Readable(int ms) {
        // poll reports a hang-up or an error even though only POLLIN is asked for, so true means
        // that recv will not block, not that there is data.
        pollfd p{fd_, POLLIN, 0};
        return poll(&p, 1, ms) == 1;
    }
    int fd_ = -1;
    bool ok_ = false;
};

// Port 0 lets the system choose a free port, which tests then read from Port(). The log callback
// keeps the bare pointer and appends without a lock: the vector must be declared before the
// recorder so that it outlives it, and be read only after Stop().
RecorderOptions Options(std::vector<std::string>* log) {
    RecorderOptions o;
    o.port = 0;
    o.accounts = {{"ab", "1"}, {"7", "4321"}};
    o.live_video = false;
    o.log = [log](const std::string& line) { log->push_back(line); };
    return o;
}

// Waits (briefly) for a condition the recorder's thread brings about.
template <typename F>
bool Eventually(F f) {
    // Gives up after 500 waits of 5 ms, about 2.5 s, and reports no failure itself: the caller has
    // to check the result. The condition runs on the test's thread while the recorder works, so it
    // should use only what may be read then, such as Stats().
    for (int i = 0; i < 500; ++i) {
        if (f()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST(Sim_Recorder, ServesSeveralClientsEachWithItsOwnSession) {
    std::vector<std::string> log;
    Recorder r(Options(&log));
    std::string error;
    ASSERT_TRUE(r.Start(&error)) << error;
    ASSERT_NE(r.Port(), 0);

    Connection c1(r.Port()), c2(r.Port());
    ASSERT_TRUE(c1.Ok() && c2.Ok());
    Test_Client a, b;
    b.user = "7";
    b.password = "4321";
    Parsed_Answer la = c1.Exchange(a.Login());
    Parsed_Answer lb = c2.Exchange(b.Login());
    ASSERT_TRUE(la.ok && lb.ok);
    EXPECT_EQ(la.kind, 1u);
    EXPECT_NE(la.session, lb.session);
    a.session = la.session;
    b.session = lb.session;
    // Each client has to stay with the connection it logged in on, because its session number came
    // from there.
    for (Test_Client* t : {&a, &b}) {
        Connection& c = t == &a ? c1 : c2;
        EXPECT_EQ(c.Exchange(t->Head(5, t->Inet(0))).records.size(), 1u);
        EXPECT_EQ(c.Exchange(t->Head(5, t->Inet(1))).records.size(), 1u);
        EXPECT_EQ(c.Exchange(t->Head(5, t->Mach_Type_Ask())).with_tag("ICTL").size(), 1u);
    }
    EXPECT_EQ(r.Stats().logins, 2u);
    EXPECT_EQ(r.Sessions().size(), 2u);

    // A view change made at the recorder reaches both clients.
    LiveBlock v;
    v.split_mode = 1;
    v.split_first = 4;
    ASSERT_TRUE(r.Send_Live_Write(v));
    // The write is not pushed to the clients: each gets its own copy in the answer to its next
    // poll, so one client's poll must not use up the other's.
    for (Test_Client* t : {&a, &b}) {
        Connection& c = t == &a ? c1 : c2;
        Parsed_Answer polled = c.Exchange(t->Poll());
        auto icmd = polled.with_tag("ICMD");
        ASSERT_EQ(icmd.size(), 1u);
        EXPECT_EQ(icmd[0]->word(36), 2u);
        // word() takes a byte offset and a record's body begins at 64, so 68 is the body's second
        // word, here split_first.
        EXPECT_EQ(icmd[0]->word(68), 4u);
    }
    EXPECT_EQ(r.Live_Block().split_first, 4u);

    // The log has a line per connection, login and command, and no password.
    r.Stop();
    bool logged_login = false;
    for (const std::string& line : log) {
        // Only the longer password is looked for; the other account's "1" would turn up in
        // ordinary numbers such as ports.
        EXPECT_EQ(line.find("4321"), std::string::npos) << line;
        if (line.find("login of user \"7\"") != std::string::npos) logged_login = true;
    }
    EXPECT_TRUE(logged_login);
}

TEST(Sim_Recorder, AWrongPasswordClosesTheConnection) {
    std::vector<std::string> log;
    Recorder r(Options(&log));
    ASSERT_TRUE(r.Start(nullptr));
    Connection c(r.Port());
    Test_Client t;
    // One wrong login is refused at once. The slow-down that holds logins sets in after three from
    // an address, as the guard tests show.
    t.password = "2";
    c.Send(t.Login());
    EXPECT_TRUE(c.Closed_By_Peer());
    // The close and the counter are seen from different threads, so the count is waited for rather
    // than read once.
    EXPECT_TRUE(Eventually([&] { return r.Stats().logins_refused == 1; }));
    r.Stop();
    bool said_why = false;
    for (const std::string& line : log) said_why |= line.find("login refused") != std::string::npos;
    EXPECT_TRUE(said_why);
}

TEST(Sim_Recorder, GarbageInsteadOfAPacketHeadClosesTheConnection) {
    std::vector<std::string> log;
    Recorder r(Options(&log));
    ASSERT_TRUE(r.Start(nullptr));
    Connection c(r.Port());
    c.Send(std::vector<uint8_t>(64, 'x'));
    EXPECT_TRUE(c.Closed_By_Peer());
    // Bytes that are no packet head count as a protocol error, a counter apart from that of
    // refused logins.
    EXPECT_TRUE(Eventually([&] { return r.Stats().protocol_errors == 1; }));
}

TEST(Sim_Recorder, InjectedAnswersGoOutVerbatimAndRepliesWait) {
    std::vector<std::string> log;
    Recorder r(Options(&log));
    ASSERT_TRUE(r.Start(nullptr));
    Connection c(r.Port());
    Test_Client t;
    t.session = c.Exchange(t.Login()).session;

    const std::string raw = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc";
    // The injected bytes wait for the next request and take the place of its answer. They hold no
    // records, so the test compares them raw instead of parsing them.
    r.Inject_Answer(std::vector<uint8_t>(raw.begin(), raw.end()));
    c.Send(t.Head(5, t.Inet(0)));
    std::vector<uint8_t> got = c.Read_Answer();
    EXPECT_EQ(std::string(got.begin(), got.end()), raw);
    // The reply to that request comes with the next answer.
    Parsed_Answer next = c.Exchange(t.Poll());
    EXPECT_EQ(next.with_tag("INET").size(), 1u);

    // An injected login answer repeats the session number held.
    r.Inject_Login_Answer();
    Parsed_Answer login = c.Exchange(t.Poll());
    EXPECT_EQ(login.kind, 1u);
    EXPECT_EQ(login.session, t.session);
    // A login over a connection that is already logged in is accepted and replaces the session
    // number, so t.session is out of date from here on.
    Parsed_Answer again = c.Exchange(t.Login());
    EXPECT_EQ(again.kind, 1u);
    EXPECT_NE(again.session, t.session) << "a new login gets a new number";
}

TEST(Sim_Recorder, PacedAnswersArriveInPieces) {
    std::vector<std::string> log;
    Recorder r(Options(&log));
    ASSERT_TRUE(r.Start(nullptr));
    Connection c(r.Port());
    Test_Client t;
    t.session = c.Exchange(t.Login()).session;
    // Set only after the login, so that the login's answer still arrives unpaced. The first number
    // is the most bytes in a piece.
    r.Set_Answer_Pacing(40, 30);
    c.Send(t.Head(5, t.Inet(0)));
    std::vector<size_t> pieces;
    std::vector<uint8_t> all = c.Read_Answer(&pieces);
    Parsed_Answer a = Parse_Answer(all.data(), all.size());
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.with_tag("INET").size(), 1u);
    // The division rounds down, so this is a lower bound: 130 bytes in pieces of at most 40 need
    // four reads, and the check asks for three. The bound on each piece below also fails if two
    // pieces arrive merged in one read.
    EXPECT_GE(pieces.size(), all.size() / 40);
    for (size_t n : pieces) EXPECT_LE(n, 40u);
}

TEST(Sim_Recorder, DropAndStopCloseEveryConnection) {
    std::vector<std::string> log;
    Recorder r(Options(&log));
    ASSERT_TRUE(r.Start(nullptr));
    {
        Connection c(r.Port());
        Test_Client t;
        // The answered login proves that the recorder has taken the connection; one still in the
        // listen queue might not be among those dropped.
        ASSERT_TRUE(c.Exchange(t.Login()).ok);
        r.Drop_Connections();
        EXPECT_TRUE(c.Closed_By_Peer());
        EXPECT_TRUE(Eventually([&] { return r.Stats().open_connections == 0; }));
    }
    // Dropping the connections does not end the listening: a new client can connect and log in
    // until Stop().
    Connection c2(r.Port());
    Test_Client t;
    ASSERT_TRUE(c2.Exchange(t.Login()).ok);
    r.Stop();
    EXPECT_TRUE(c2.Closed_By_Peer());
    r.Stop();  // a second stop does nothing
}

// The limit counts clients; each client's secondary channel, opened beside
// its main connection and silent on a recorder that does not stream over it,
// does not take a client's place.
TEST(Sim_Recorder, ClientsBeyondTheLimitAreRefused) {
    std::vector<std::string> log;
    RecorderOptions o = Options(&log);
    // Two clients at two connections each make four places, all taken by a, b, b2 and a2.
    o.max_clients = 2;
    Recorder r(o);
    ASSERT_TRUE(r.Start(nullptr));
    Connection a(r.Port()), b(r.Port()), b2(r.Port());
    auto a2 = std::make_unique<Connection>(r.Port());
    // All four must be counted before the next connection is opened, or that one could take a
    // place itself and not be closed.
    ASSERT_TRUE(Eventually([&] { return r.Stats().open_connections == 4; }));
    Test_Client t;
    EXPECT_EQ(a.Exchange(t.Login()).kind, 1u) << "those within the limit are served";
    EXPECT_EQ(b.Exchange(t.Login()).kind, 1u);
    // Two connections a client at most, whatever they turn out to be.
    Connection idle(r.Port());
    EXPECT_TRUE(idle.Closed_By_Peer());
    // With room for a connection again, a third client is refused when its
    // first head comes.
    a2.reset();
    ASSERT_TRUE(Eventually([&] { return r.Stats().open_connections == 3; }));
    // The open connections are now a and b, both logged in, and the silent b2. This one gets the
    // fourth place and is turned away only when its login shows it to be a third client.
    Connection c(r.Port());
    c.Send(t.Login());
    EXPECT_TRUE(c.Closed_By_Peer());
    EXPECT_EQ(r.Stats().logins, 2u);
}

// Connections that send nothing would hold every place of the client limit
// for as long as they stay: each is closed once it has not logged in within
// the time-out, and a client gets in again.
TEST(Sim_Recorder, ConnectionsThatDoNotLogInInTimeAreClosed) {
    std::vector<std::string> log;
    RecorderOptions o = Options(&log);
    o.max_clients = 2;
    // Short enough to keep the test quick, but the four idle connections and the early one must
    // all be opened within it, or places would already be free again. The log text searched for at
    // the end contains the same number.
    o.login_timeout_ms = 300;
    Recorder r(o);
    ASSERT_TRUE(r.Start(nullptr));
    std::vector<std::unique_ptr<Connection>> idle;
    for (int i = 0; i < 4; ++i) idle.push_back(std::make_unique<Connection>(r.Port()));
    ASSERT_TRUE(Eventually([&] { return r.Stats().open_connections == 4; }));
    Connection early(r.Port());
    EXPECT_TRUE(early.Closed_By_Peer()) << "no place while the four stay";
    for (auto& c : idle) EXPECT_TRUE(c->Closed_By_Peer());
    Connection c(r.Port());
    Test_Client t;
    const Parsed_Answer login = c.Exchange(t.Login());
    EXPECT_EQ(login.kind, 1u);
    t.session = login.session;
    // A logged-in client that pauses is not idle, and keeps one silent
    // connection beside it (its secondary channel); a second one goes.
    Connection secondary(r.Port());
    // Gives the recorder time to take the secondary connection first, since the one that comes
    // later is the one to go.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Connection more(r.Port());
    EXPECT_TRUE(more.Closed_By_Peer());
    // 600 ms is twice the login time-out. The logged-in connection has sent nothing for that long
    // either, and the next line shows that it is still served.
    EXPECT_TRUE(secondary.Still_Open_After(600));
    EXPECT_TRUE(c.Exchange(t.Head(5, t.Inet(0))).ok);
    r.Stop();
    int timed_out = 0;
    for (const std::string& line : log)
        timed_out += line.find("not logged in within 300 ms") != std::string::npos;
    // The early connection is not among the five: it was closed for want of a place, not by the
    // time-out.
    EXPECT_EQ(timed_out, 5) << "the four and the one more, none refused for the limit";
}

// A flood of refused logins (here: keys from a clock far off, refused at
// once) is logged at a bounded rate, with a count of what was left out.
TEST(Sim_Recorder, RefusedConnectionsAreLoggedAtABoundedRate) {
    std::vector<std::string> log;
    std::mutex log_mutex;
    // The callback made for a null vector must never run, so it is replaced before the recorder is
    // built. The new one locks, as the vector is filled while the recorder runs.
    RecorderOptions o = Options(nullptr);
    o.log = [&](const std::string& line) {
        std::lock_guard<std::mutex> lock(log_mutex);
        log.push_back(line);
    };
    o.max_key_skew_s = 30;
    Recorder r(o);
    ASSERT_TRUE(r.Start(nullptr));
    Test_Client stale;
    stale.time = 1000;  // 1970
    constexpr int kRefused = 400;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRefused; ++i) {
        Connection c(r.Port());
        c.Send(stale.Login());
        ASSERT_TRUE(c.Closed_By_Peer()) << i;
    }
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
            .count();
    // Only the log lines are limited; the counter still has every refusal.
    EXPECT_EQ(r.Stats().logins_refused, uint64_t{kRefused});
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));  // the count follows its second
    // Stop comes before the lock: holding the mutex here could block a last log line that Stop has
    // to wait for.
    r.Stop();
    std::lock_guard<std::mutex> lock(log_mutex);
    size_t lines = 0;
    bool counted = false;
    for (const std::string& line : log) {
        lines += line.find("left out") == std::string::npos;
        counted |= line.find("lines about connections that did not log in were left out") !=
                   std::string::npos;
    }
    // The whole seconds are rounded down, and the run may begin and end partway through a second,
    // hence the 2. A run of 0.8 s gives 0 but can touch two seconds, so up to 2 x 50 = 100 lines
    // are allowed.
    EXPECT_LE(lines, (seconds + 2) * 50) << "three lines a connection would be " << 3 * kRefused;
    EXPECT_TRUE(counted);
}

TEST(Sim_Recorder, StartRefusesBadOptionsWithAReason) {
    struct Case {
        void (*edit)(RecorderOptions&);
        const char* reason;
    };
    const Case cases[] = {
        {[](RecorderOptions& o) { o.channels = 5; }, "channels"},
        {[](RecorderOptions& o) { o.video_standard = 24; }, "video standard"},
        {[](RecorderOptions& o) { o.listen_address = "localhost:x"; }, "IPv4"},
        {[](RecorderOptions& o) {
             // By count the user name has 17 characters and the password 9, together 26; the
             // message must mention 21.
             o.accounts = {{"user-id-of-twelve", "password1"}};
         },
         "21"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        RecorderOptions o = Options(&log);
        c.edit(o);
        Recorder r(o);
        std::string error;
        EXPECT_FALSE(r.Start(&error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // A port in use is refused too.
    std::vector<std::string> log;
    // This recorder has to stay alive and listening while the second one starts, as its port would
    // otherwise be free again.
    Recorder first(Options(&log));
    ASSERT_TRUE(first.Start(nullptr));
    RecorderOptions o = Options(&log);
    o.port = first.Port();
    Recorder second(o);
    std::string error;
    EXPECT_FALSE(second.Start(&error));
    EXPECT_NE(error.find("cannot listen"), std::string::npos) << error;
}

TEST(Sim_Recorder, StreamsRealFrameUnitsOfTheLiveView) {
    std::vector<std::string> log;
    RecorderOptions o = Options(&log);
    o.live_video = true;
    o.channels = 4;
    Recorder r(o);
    ASSERT_TRUE(r.Start(nullptr));
    Connection c(r.Port());
    Test_Client t;
    t.session = c.Exchange(t.Login()).session;
    c.Exchange(t.Head(5, t.Inet(0)));
    c.Exchange(t.Head(5, t.Inet(1)));
    // Shows channel 2 alone, without a split; the stream checked below must carry that number.
    c.Exchange(t.Head(5, t.Icmd(2, 0x100, 0, Test_Client::Live_Block(0, 0, 2))));
    std::vector<const Answer_Record*> units;
    std::vector<Parsed_Answer> answers;
    // Answers are kept from here on, since this one may already carry the first unit, which has to
    // be the key frame.
    answers.push_back(c.Exchange(t.Head(5, t.Mach_Type_Ask())));
    // At most 200 polls 20 ms apart, so at least 4 s are allowed for five units, with an early end
    // once they are there.
    for (int i = 0; i < 200 && answers.size() < 400; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        answers.push_back(c.Exchange(t.Poll()));
        size_t n = 0;
        for (const auto& a : answers) n += a.with_tag("VIDO").size();
        if (n >= 5) break;
    }
    uint32_t prev_seq = 0;
    for (const auto& a : answers) {
        for (const Answer_Record* u : a.with_tag("VIDO")) {
            // A record has a 64-byte head, then the VIDO head of 128 bytes, then the frame unit,
            // which so begins at byte 192.
            const size_t h = 64, f = 64 + 128;
            EXPECT_EQ(u->word(h + 0x14), 2u) << "camera 2 alone";
            EXPECT_EQ(u->word(f), 0x03000000u) << "frame head marker";
            // The upper 16 bits count blocks of 64 bytes: a unit of 1024 bytes has 16 there, so
            // the word is 0x00100000.
            const uint32_t blocks = u->word(f + 0x10) >> 16;
            EXPECT_EQ(blocks * 64u, u->bytes.size() - f) << "unit padded to len_word x 64";
            EXPECT_EQ(u->bytes[f + 0x0d], 44) << "704 / 16";
            EXPECT_EQ(u->bytes[f + 0x0c], 36) << "576 / 16";
            EXPECT_EQ((u->word(f + 0x14) >> 29) & 3u, 0u) << "live stream kind";
            // Zero doubles as "no unit seen yet", which holds as long as no unit carries the
            // sequence number 0. After the first, each number must be one more than the last, also
            // from one answer to the next, so a lost or repeated unit fails here.
            if (prev_seq == 0) {
                EXPECT_EQ((u->bytes[f + 0x0f] >> 4) & 3, 0) << "key frame first";
            } else {
                EXPECT_EQ(u->word(h + 0x0c), prev_seq + 1);
            }
            prev_seq = u->word(h + 0x0c);
            // The first NAL unit is a slice (no parameter sets in the stream).
            const uint8_t nal = u->bytes[f + 32 + 4] & 0x1F;
            // The unit's 32-byte head and a 4-byte start code come before this byte, whose low
            // five bits are the H.264 type: 5 is a slice of an IDR picture, 1 of another picture.
            // A parameter set would be 7 or 8.
            EXPECT_TRUE(nal == 5 || nal == 1) << int(nal);
        }
    }
    EXPECT_GE(r.Stats().video_units_sent, 5u);
}

}  // namespace
}  // namespace vistrel::sim::testing

namespace vistrel::sim::testing {
namespace {

TEST(Sim_Recorder, AnswersPlaybackBarReadsAndAsksForTheClientsWindow) {
    std::vector<std::string> log;
    RecorderOptions o = Options(&log);
    o.recordings.ranges = {{1, 1000000, 1003600, 0x02}};
    // The clock stands still at second 2,000,000, well past the range, so the present never cuts
    // the recording short.
    o.clock_ms = [] { return int64_t{2000000} * 1000; };
    Recorder r(o);
    std::string error;
    ASSERT_TRUE(r.Start(&error)) << error;
    EXPECT_TRUE(r.Schedule().Records(1, 1000000, r.Now_Stamp()));
    // The end of a range is not part of it: 1000000 is recorded, 1003600 no longer is.
    EXPECT_FALSE(r.Schedule().Records(1, 1003600, r.Now_Stamp()));

    Connection c(r.Port());
    ASSERT_TRUE(c.Ok());
    Test_Client t;
    Parsed_Answer login = c.Exchange(t.Login());
    ASSERT_TRUE(login.ok);
    t.session = login.session;
    c.Exchange(t.Head(5, t.Inet(0)));
    c.Exchange(t.Head(5, t.Inet(1)));
    c.Exchange(t.Head(5, t.Mach_Type_Ask()));

    // Four hour cells from 999000: the range 1000000..1003600 touches the first two.
    std::vector<uint8_t> body(72, 0);
    put32(body, 0, 999000);
    // The window ends at 1013400. Its first cell ends at 1002600 and its second at 1006200, so the
    // recording, which ends at 1003600, reaches into the second but not the third.
    put32(body, 4, 999000 + 4 * 3600);
    Parsed_Answer a = c.Exchange(t.Head(5, Record("PBBA", t.session, 3, 0, 1, 0, body)));
    const auto bars = a.with_tag("PBBA");
    ASSERT_EQ(bars.size(), 1u);
    const Answer_Record& w = *bars[0];
    EXPECT_TRUE(w.sum_ok);
    // The 64-byte record head, the 72-byte block and four cells of two bytes each.
    ASSERT_EQ(w.bytes.size(), 64u + 72 + 8);
    EXPECT_EQ(w.word(40), 1u) << "a Write";
    EXPECT_EQ(w.word(72), 72u + 8);
    const uint8_t* cells = w.bytes.data() + 64 + 72;
    // The sum covers the cells alone, not the block before them: 0x02 + 0x02 = 4.
    EXPECT_EQ(w.word(76), byte_sum(cells, 8));
    const uint16_t expect[4] = {0x02, 0x02, 0, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(cells[2 * i] | cells[2 * i + 1] << 8, expect[i]) << i;

    ASSERT_TRUE(r.Send_Bar_Read(7, 1, 1000000));
    // A cell kind of 8 is turned down, and the single ask found below shows that nothing was
    // queued for it.
    EXPECT_FALSE(r.Send_Bar_Read(8, 1, 1000000));
    const Parsed_Answer asked = c.Exchange(t.Head(5, t.Info_Report(0, 0)));
    const auto asks = asked.with_tag("PBBA");
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_EQ(asks[0]->word(36), 7u);
    EXPECT_EQ(asks[0]->word(40), 0u) << "a Read";
    // Integer division rounds down to a half-hour cell: 998200 / 1800 is 554, so base is 997200.
    // With 24 cells on either side the window runs from 954000 to 1040400, one day.
    const uint32_t base = (1000000 - 1800) / 1800 * 1800;
    EXPECT_EQ(asks[0]->word(64), base - 24 * 1800);
    EXPECT_EQ(asks[0]->word(68), base + 24 * 1800);
}

// The hook the end-to-end tests compare a client's packed bitmaps with: what
// the last complete upload left, also after a restart with the same
// settings file.
TEST(Sim_Recorder, KeepsUploadedTitlesAcrossARestartWithItsSettingsFile) {
    // The process number keeps test programs that run at the same time from sharing a settings
    // file.
    const std::string path = ::testing::TempDir() + "recorder_titles" + std::to_string(getpid());
    // A file left by an earlier process with the same number would bring its titles along, and the
    // check for an empty start would fail.
    std::remove(path.c_str());
    Title_Upload_Data u = Make_Upload({"Gate", "", "Yard"});
    // Each run builds its own recorder, so the second can have the titles only from the settings
    // file. The uploaded data stays outside the loop to be compared in both runs.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "uploaded" : "after a restart");
        std::vector<std::string> log;
        RecorderOptions o = Options(&log);
        o.settings_file = path;
        Recorder r(o);
        std::string error;
        ASSERT_TRUE(r.Start(&error)) << error;
        if (run == 0) {
            // Before any upload a valid channel and class give a bitmap of full size, all zero; an
            // empty vector is the answer for numbers out of range, as checked at the end of the
            // run.
            EXPECT_EQ(r.Title_Bitmap(3, 1), std::vector<uint8_t>(1936, 0));
            Connection c(r.Port());
            ASSERT_TRUE(c.Ok());
            Test_Client t;
            t.session = c.Exchange(t.Login()).session;
            c.Exchange(t.Head(5, t.Inet(0)));
            c.Exchange(t.Head(5, t.Inet(1)));
            bool ended = false;
            Drive_Upload(
                t, u, [&c](const std::vector<uint8_t>& p) { return c.Exchange(p); }, &ended);
            ASSERT_TRUE(ended);
        }
        for (int cls = 0; cls < 4; ++cls) {
            for (int ch = 0; ch < 16; ++ch) {
                // A class's images lie one after another in channel order, so channel 3 of class
                // 1, at 1936 bytes an image, begins at 3 x 1936 = 5808.
                const auto first =
                    u.sets[static_cast<size_t>(cls)].begin() +
                    static_cast<ptrdiff_t>(kImageBytes[cls] * static_cast<size_t>(ch));
                ASSERT_EQ(
                    r.Title_Bitmap(ch, cls),
                    std::vector<uint8_t>(first, first + static_cast<ptrdiff_t>(kImageBytes[cls])))
                    << "class " << cls << " channel " << ch;
            }
        }
        EXPECT_EQ(r.Title_Data(), u.data);
        // Channels count from 0, and the empty second name keeps its place, so the third name
        // belongs to channel 2.
        EXPECT_EQ(r.Title(2), "Yard");
        EXPECT_TRUE(r.Title_Bitmap(16, 0).empty());
        EXPECT_TRUE(r.Title_Bitmap(0, 4).empty());
        r.Stop();
    }
    std::remove(path.c_str());
}

}  // namespace
}  // namespace vistrel::sim::testing
