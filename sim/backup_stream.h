// The recorded time line of a backup download: the frames of one camera from
// the backup block's start to its end, in recording order, skipping the
// seconds its schedule holds no recording for. The stream sends them as fast
// as the client's credit allows, not at the frame rate.
#pragma once

#include <cstdint>

#include "sim/recordings.h"

namespace vistrel::sim {

class Backup_Clock {
public:
    Backup_Clock(const Recording_Schedule& schedule, int fps) : schedule_(schedule), fps_(fps) {}

    // Starts over at the first recorded frame of `channel` at or after
    // `start`; the last frame sent is the last one of the second before `end`
    // plus one frame of `end` itself, so the client sees the end passed.
    void Set(int channel, uint32_t start, uint32_t end);
    // The next recorded frame; false once the end has been sent.
    bool Next(uint32_t now, uint32_t* stamp, uint32_t* frame_no);
    bool Done() const { return done_; }
    // The recording ran out before the end: everything recorded of the range
    // has been sent, but not the end second's frame.
    bool Ended_Short() const { return ended_short_; }

private:
    const Recording_Schedule& schedule_;
    int64_t fps_;
    int channel_ = 0;
    uint32_t end_ = 0;
    int64_t pos_ = 0;  // stamp x fps + frame number of the next frame
    bool done_ = true;
    bool ended_short_ = false;
};

// The named control a client asks the backup mark record with, and the one
// the recorder answers with: 160 bytes, word 9 the seed (never 0).
constexpr const char* kWatermarkAsk = "INet_Watermark_Var_R";
constexpr const char* kWatermarkAnswer = "INet_Watermark_Var_W";
constexpr size_t kWatermarkRecord = 160;
// The mark record of camera `camera` (0..15).
void Fill_Watermark(uint8_t* record, uint32_t camera);

}  // namespace vistrel::sim
