// The recorder's own defences at login: a user key whose time is far from
// the recorder's clock is refused (so a captured login head cannot be
// replayed later), a key already used by another connection within that time
// is refused too (so it cannot be replayed at once either), and an address
// that keeps getting the password wrong is made to wait longer and longer
// before its next login is checked. A login that arrives during the wait is
// held, not refused: it is checked when the wait it arrived in ends, so the
// rightful user is kept out no longer than that, and a guesser gets no more
// answers than it has connections open. Lines about connections that never
// log in are logged at a bounded rate, so a flood of them cannot fill a disk.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace vistrel::sim {

// True when the key's time (read from the front of the user-key text) is
// within `max_skew_s` seconds of `now_s` (both seconds since 1970). A key
// without a readable time is never within.
bool Key_Time_Fresh(const std::string& user_key, int64_t now_s, int64_t max_skew_s);

class LoginThrottle {
public:
    // Wrong logins from one address allowed before it has to wait.
    static constexpr uint32_t kFreeFailures = 3;
    static constexpr int64_t kFirstWaitMs = 1000;  // doubled for every further one
    static constexpr int64_t kLongestWaitMs = 60000;
    static constexpr size_t kMaxAddresses = 1024;  // the oldest are forgotten

    // Milliseconds `address` must still wait before a login is checked; 0: now.
    int64_t Wait_Ms(const std::string& address, int64_t now_ms) const;
    void Failure(const std::string& address, int64_t now_ms);
    void Success(const std::string& address);

private:
    struct Entry {
        uint32_t failures = 0;
        int64_t last_ms = 0;
    };
    std::map<std::string, Entry> entries_;
};

// The login keys accepted within the skew window, each with the connection
// that used it, so that a captured login head cannot be used again while its
// time is still fresh. A key is forgotten once its time is more than the
// skew in the past. Fixed capacity: when every place holds a fresh key, a
// new one cannot be remembered and its login is refused.
class KeyMemory {
public:
    static constexpr size_t kMaxKeys = 16384;
    enum class Use { kFirst, kAgain, kFull };
    // kFirst (and remembered) when no other connection used `key` within the
    // window, or `connection` itself did; kAgain when another one did.
    Use Take(const std::string& key, int connection, int64_t now_s, int64_t max_skew_s);
    size_t Size() const { return keys_.size(); }

private:
    struct Seen {
        int64_t expires_s = 0;
        int connection = 0;
    };
    void Forget_Expired(int64_t now_s);
    std::map<std::string, Seen> keys_;
    std::multimap<int64_t, std::string> by_expiry_;
};

// A budget of log lines a second; what goes beyond it is counted.
class LogBudget {
public:
    static constexpr uint32_t kLinesPerSecond = 50;
    // True when a line may go out at now_ms.
    bool Allow(int64_t now_ms);
    // Lines left out since the last call, once their second is over (0 before).
    uint64_t Take_Left_Out(int64_t now_ms);

private:
    int64_t second_ = -1;
    uint32_t used_ = 0;
    uint64_t left_out_ = 0;
};

// The address part of "ADDRESS:PORT".
std::string Peer_Address(const std::string& peer);

}  // namespace vistrel::sim
