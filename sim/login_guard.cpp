/*
 * Compares the time in a login key with the clock, and makes an address wait after repeated
 * failures. Failure and Success keep one entry per address, which Wait_Ms turns into a remaining
 * delay without changing it. They work together only if callers pass the same address text and
 * times from one clock.
 */
#include "sim/login_guard.h"

#include <algorithm>

#include "sim/user_key.h"

namespace vistrel::sim {

bool Key_Time_Fresh(const std::string& user_key, int64_t now_s, int64_t max_skew_s) {
    uint32_t t = 0;
    if (!Read_Key_Time(user_key, &t)) return false;
    const int64_t skew = static_cast<int64_t>(t) - now_s;
    return skew <= max_skew_s && -skew <= max_skew_s;
}

int64_t LoginThrottle::Wait_Ms(const std::string& address, int64_t now_ms) const {
    auto it = entries_.find(address);
    if (it == entries_.end() || it->second.failures < kFreeFailures) return 0;
    // The third failure waits 1000 ms, the fourth 2000; the ninth would give 64000 and is cut to
    // 60000. The limit of 16 keeps the shift in range however many failures add up.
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

std::string Peer_Address(const std::string& peer) {
    const size_t colon = peer.rfind(':');
    return colon == std::string::npos ? peer : peer.substr(0, colon);
}

}  // namespace vistrel::sim
