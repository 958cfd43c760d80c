/*
 * Judges from passed-in times, never from a clock of its own, whether a login may go ahead and
 * whether a log line may go out. One part looks at the age and reuse of the user key, another at
 * how often the address has failed, and a budget limits the lines. State lives in plain members
 * and no lock is taken here, so callers must keep their calls from overlapping.
 */
#include "sim/login_guard.h"

#include <algorithm>

#include "sim/user_key.h"

namespace vistrel::sim {

bool Key_Time_Fresh(const std::string& user_key, int64_t now_s, int64_t max_skew_s) {
    uint32_t t = 0;
    if (!Read_Key_Time(user_key, &t)) return false;
    // Widened to 64 bits, the difference keeps its sign: key time 100 at 130 gives -30, which
    // passes with a skew of 30.
    const int64_t skew = static_cast<int64_t>(t) - now_s;
    return skew <= max_skew_s && -skew <= max_skew_s;
}

int64_t LoginThrottle::Wait_Ms(const std::string& address, int64_t now_ms) const {
    auto it = entries_.find(address);
    if (it == entries_.end() || it->second.failures < kFreeFailures) return 0;
    // The cap of 16 keeps the shift in range. Three failures give 1000 ms, four 2000, and nine
    // 64000, which is cut to 60000.
    const uint32_t doublings = std::min<uint32_t>(it->second.failures - kFreeFailures, 16);
    const int64_t wait = std::min(kFirstWaitMs << doublings, kLongestWaitMs);
    const int64_t until = it->second.last_ms + wait;
    return until > now_ms ? until - now_ms : 0;
}

void LoginThrottle::Failure(const std::string& address, int64_t now_ms) {
    if (entries_.size() >= kMaxAddresses && entries_.count(address) == 0) {
        auto oldest = std::min_element(entries_.begin(), entries_.end(), [](auto& a, auto& b) {
            return a.second.last_ms < b.second.last_ms;
        });
        entries_.erase(oldest);
    }
    Entry& e = entries_[address];
    ++e.failures;
    e.last_ms = now_ms;
}

void LoginThrottle::Success(const std::string& address) {
    entries_.erase(address);
}

KeyMemory::Use KeyMemory::Take(const std::string& key, int connection, int64_t now_s,
                               int64_t max_skew_s) {
    Forget_Expired(now_s);
    auto it = keys_.find(key);
    if (it != keys_.end()) return it->second.connection == connection ? Use::kFirst : Use::kAgain;
    if (keys_.size() >= kMaxKeys) return Use::kFull;
    uint32_t t = 0;
    if (!Read_Key_Time(key, &t)) return Use::kAgain;
    // Fresh until the recorder's clock is more than the skew past its time.
    const int64_t expires = static_cast<int64_t>(t) + max_skew_s;
    keys_.emplace(key, Seen{expires, connection});
    by_expiry_.emplace(expires, key);
    return Use::kFirst;
}

// Both maps hold the same keys and must lose them together. A key that expires at 130 is still
// held at 130 and goes at 131.
void KeyMemory::Forget_Expired(int64_t now_s) {
    while (!by_expiry_.empty() && by_expiry_.begin()->first < now_s) {
        keys_.erase(by_expiry_.begin()->second);
        by_expiry_.erase(by_expiry_.begin());
    }
}

bool LogBudget::Allow(int64_t now_ms) {
    const int64_t second = now_ms / 1000;
    if (second != second_) {
        second_ = second;
        used_ = 0;
    }
    if (used_ < kLinesPerSecond) {
        ++used_;
        return true;
    }
    ++left_out_;
    return false;
}

uint64_t LogBudget::Take_Left_Out(int64_t now_ms) {
    if (left_out_ == 0 || now_ms / 1000 == second_) return 0;
    const uint64_t n = left_out_;
    left_out_ = 0;
    return n;
}

std::string Peer_Address(const std::string& peer) {
    const size_t colon = peer.rfind(':');
    return colon == std::string::npos ? peer : peer.substr(0, colon);
}

}  // namespace vistrel::sim
