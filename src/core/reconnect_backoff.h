// When to try a lost connection again: growing pauses (1, 2, 4, 8, 16 s, then
// 30 s each time) between attempts, until one succeeds or the user chooses
// otherwise. Time comes from the engine's time source, so the schedule is
// tested without sleeping. Used by the window and by the command-line tool.
#pragma once

#include <cstdint>

#include "core/time_source.h"

namespace vistrel {

class Reconnect_Backoff {
public:
    explicit Reconnect_Backoff(TimeSource& time, uint32_t first_pause_ms = 1000,
                               uint32_t longest_pause_ms = 30000);

    // The connection was lost or an attempt failed: the next attempt is due
    // after the present pause, and the pause after it is twice as long (at
    // most the longest). Repeated calls while one is already due change nothing.
    void Failed();
    // An attempt succeeded: the pauses start again from the first.
    void Succeeded();
    // No more attempts (the user closed the connection or chose another).
    void Stop();

    // True when an attempt is waiting for its time.
    bool Waiting() const { return waiting_; }
    // True once the waiting attempt's time has come; the caller makes the
    // attempt and reports it with Failed() or Succeeded().
    bool Due();
    // Milliseconds until the waiting attempt is due (0 when due or none waits).
    uint32_t Ms_Until_Due();
    // The pause before the waiting attempt, in milliseconds.
    uint32_t Pause_Ms() const { return scheduled_pause_ms_; }
    // Attempts scheduled since the last success.
    uint32_t Attempts() const { return attempts_; }

private:
    uint64_t Now_Ms() { return time_.wall_us() / 1000u; }

    TimeSource& time_;
    uint32_t first_pause_ms_;
    uint32_t longest_pause_ms_;
    uint32_t next_pause_ms_;
    uint32_t scheduled_pause_ms_ = 0;
    uint32_t attempts_ = 0;
    uint64_t due_ms_ = 0;
    bool waiting_ = false;
};

}  // namespace vistrel
