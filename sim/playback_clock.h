// Where a playback stream stands on the recorded time line. The client's
// playback block sets the status, the direction and the start time; every
// unit the stream makes then shows the recorded frame this clock gives and
// moves it on by the speed of play:
//
//   play_status 0 (stopped)          hold at the chosen time
//   play_status 1, direction 1       play, one recorded frame per frame sent
//   play_status 1, direction 0       pause: hold where it stands
//   play_status 1, direction -1      reverse, one frame back per frame sent
//   play_status 2                    fast forward, kFastSpeed frames per frame
//                                    sent (fast reverse with direction -1)
//
// A position without recordings on any of the cameras shown is skipped to
// the nearest recording in the direction of play, as recorders do; play
// never runs past the present, and stops (nothing to show) before the first
// recording when going backwards.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/recordings.h"

namespace vistrel::sim {

class Playback_Clock {
public:
    static constexpr int kFastSpeed = 4;

    Playback_Clock(const Recording_Schedule& schedule, int fps);

    // Takes a playback block. The position jumps to play_time when it is a
    // new time (or `jump` is set: a new start of playback); otherwise it
    // goes on from where it stands.
    void Set_Block(int32_t status, int32_t direction, uint32_t play_time, bool jump);
    // The cameras whose recordings are shown (one, or those of a split page).
    void Set_Cameras(std::vector<int> channels);

    // The recorded frame the next unit shows, as of the present time stamp
    // now, and moves on; false when there is no recording to show.
    bool Next(uint32_t now, uint32_t* stamp, uint32_t* frame_no);

    // Recorded frames moved per unit sent: negative backwards, 0 holding.
    int Speed() const { return speed_; }

private:
    bool Records(uint32_t t, uint32_t now) const;
    bool Nearest(uint32_t t, bool forward, uint32_t now, uint32_t* found) const;

    const Recording_Schedule& schedule_;
    int64_t fps_;
    std::vector<int> channels_;
    int speed_ = 0;
    uint32_t last_time_ = 0;  // play_time of the last block taken
    int64_t pos_ = 0;         // recorded frame: stamp x fps + frame number
};

}  // namespace vistrel::sim
