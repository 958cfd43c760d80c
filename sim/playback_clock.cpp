/*
 * Turns playback blocks into a position that Next reads out and then moves by the speed. The
 * position is one running count of frames, so crossing a second needs no carry. Cameras must be
 * set before Next, which finds nothing to show without them.
 */
#include "sim/playback_clock.h"

#include <algorithm>

namespace vistrel::sim {

// Keeps a reference to the schedule, which must outlive the clock.
Playback_Clock::Playback_Clock(const Recording_Schedule& schedule, int fps)
    : schedule_(schedule), fps_(fps > 0 ? fps : 25) {}

void Playback_Clock::Set_Block(int32_t status, int32_t direction, uint32_t play_time, bool jump) {
    if (status == 1) {
        speed_ = direction > 0 ? 1 : (direction < 0 ? -1 : 0);
    } else if (status == 2) {
        speed_ = direction < 0 ? -kFastSpeed : kFastSpeed;
    } else {
        speed_ = 0;
    }
    // A block that repeats the last time changes only the speed, so pausing or turning round keeps
    // the place.
    if (jump || play_time != last_time_) pos_ = int64_t{play_time} * fps_;
    last_time_ = play_time;
}

void Playback_Clock::Set_Cameras(std::vector<int> channels) {
    channels_ = std::move(channels);
}

bool Playback_Clock::Records(uint32_t t, uint32_t now) const {
    for (int c : channels_)
        if (schedule_.Records(c, t, now)) return true;
    return false;
}

bool Playback_Clock::Nearest(uint32_t t, bool forward, uint32_t now, uint32_t* found) const {
    bool any = false;
    for (int c : channels_) {
        uint32_t f = 0;
        if (!schedule_.Nearest_Recorded(c, t, forward, now, &f)) continue;
        if (!any || (forward ? f < *found : f > *found)) *found = f;
        any = true;
    }
    return any;
}

bool Playback_Clock::Next(uint32_t now, uint32_t* stamp, uint32_t* frame_no) {
    // Never past the present: play that reaches it goes on at its pace.
    pos_ = std::min(pos_, int64_t{now} * fps_ + fps_ - 1);
    // Reverse play can step below zero, which the unsigned cast would wrap.
    pos_ = std::max<int64_t>(pos_, 0);
    const uint32_t t = static_cast<uint32_t>(pos_ / fps_);
    if (!Records(t, now)) {
        const bool forward = speed_ >= 0;
        uint32_t found = 0;
        if (!Nearest(t, forward, now, &found)) return false;
        // Forward play enters the found second at its first frame, reverse play at its last: at 25
        // fps, second 100 gives 2500 or 2524.
        pos_ = int64_t{found} * fps_ + (forward ? 0 : fps_ - 1);
    }
    *stamp = static_cast<uint32_t>(pos_ / fps_);
    *frame_no = static_cast<uint32_t>(pos_ % fps_);
    pos_ += speed_;
    return true;
}

}  // namespace vistrel::sim
