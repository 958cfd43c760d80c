// The recorder's own defences at login: a user key whose time is far from
// the recorder's clock is refused (so a captured login head cannot be
// replayed later), and an address that keeps getting the password wrong is
// made to wait longer and longer before its next login is even checked.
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

// The address part of "ADDRESS:PORT".
std::string Peer_Address(const std::string& peer);

}  // namespace vistrel::sim
