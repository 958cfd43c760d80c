/*
 * Keeps at most one attempt armed: Failed() sets its time, Due() hands it out, and the caller
 * returns the outcome through Failed() or Succeeded().
 */
#include "core/reconnect_backoff.h"

#include <algorithm>

namespace vistrel {

Reconnect_Backoff::Reconnect_Backoff(TimeSource& time, uint32_t first_pause_ms,
                                     uint32_t longest_pause_ms)
    : time_(time),
      first_pause_ms_(first_pause_ms),
      longest_pause_ms_(std::max(longest_pause_ms, first_pause_ms)),
      next_pause_ms_(first_pause_ms) {}

void Reconnect_Backoff::Failed() {
    if (waiting_) return;
    scheduled_pause_ms_ = next_pause_ms_;
    due_ms_ = Now_Ms() + scheduled_pause_ms_;
    waiting_ = true;
    ++attempts_;
    // With the default limits a pause of 16000 doubles to 32000 and is cut to 30000, where it then
    // stays.
    next_pause_ms_ = std::min(next_pause_ms_ * 2, longest_pause_ms_);
}

void Reconnect_Backoff::Succeeded() {
    waiting_ = false;
    attempts_ = 0;
    next_pause_ms_ = first_pause_ms_;
}

void Reconnect_Backoff::Stop() {
    Succeeded();
}

bool Reconnect_Backoff::Due() {
    if (!waiting_ || Now_Ms() < due_ms_) return false;
    // Disarming here hands the attempt out once and lets the next Failed() schedule another
    // instead of returning early.
    waiting_ = false;
    return true;
}

uint32_t Reconnect_Backoff::Ms_Until_Due() {
    if (!waiting_) return 0;
    const uint64_t now = Now_Ms();
    return now >= due_ms_ ? 0 : static_cast<uint32_t>(due_ms_ - now);
}

}  // namespace vistrel
