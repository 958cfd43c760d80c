#include "sim/backup_stream.h"

#include <cstring>

#include "sim/wire.h"

namespace vistrel::sim {

void Backup_Clock::Set(int channel, uint32_t start, uint32_t end) {
    channel_ = channel;
    end_ = end;
    pos_ = static_cast<int64_t>(start) * fps_;
    done_ = end <= start;
    ended_short_ = false;
}

bool Backup_Clock::Next(uint32_t now, uint32_t* stamp, uint32_t* frame_no) {
    if (done_) return false;
    uint32_t t = static_cast<uint32_t>(pos_ / fps_);
    if (!schedule_.Records(channel_, t, now)) {
        // A gap in the recording: go on at its next recorded second.
        uint32_t found = 0;
        if (!schedule_.Nearest_Recorded(channel_, t, true, now, &found) || found > end_) {
            done_ = true;
            ended_short_ = true;
            return false;
        }
        t = found;
        pos_ = static_cast<int64_t>(found) * fps_;
    }
    *stamp = t;
    *frame_no = static_cast<uint32_t>(pos_ % fps_);
    // The first frame of the end second is the last one: it tells the
    // client the end has been reached.
    if (t >= end_) done_ = true;
    ++pos_;
    return true;
}

void Fill_Watermark(uint8_t* record, uint32_t camera) {
    std::memset(record, 0, kWatermarkRecord);
    for (uint32_t w = 0; w < kWatermarkRecord / 4; ++w)
        wr32(record + 4 * w, 0x01000193u * (w + 1) ^ (camera << 8));
    wr32(record + 0, 0);
    wr32(record + 4, 0);
    wr32(record + 36, 0x5EED0000u | (camera + 1));  // word 9: the seed
}

}  // namespace vistrel::sim
