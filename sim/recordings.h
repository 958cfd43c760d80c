// What the simulated recorder has on its disk: for every camera, the
// stretches of time that hold recordings, on a schedule a test can compute.
//
// The default schedule covers `days` calendar days up to the present: the
// first day is the one `days - 1` days before the recorder was made, and
// recording goes on up to the present moment. Within it:
//   - every camera records all day (regular recording, bit 0 of a cell word);
//   - on odd days of the month nothing is recorded from 02:00 to 04:00; the
//     disk index marks that stretch as overwritten (bit 5, no recording);
//   - camera 16 (channel index 15) records on weekdays only (Monday..Friday);
//   - 12:00 to 13:00 is also motion recording (bit 1) on every camera;
//   - 18:00 to 18:15 is also alarm recording (bit 2) on camera 1 (index 0).
// A list of ranges (from a file, see cli_options) replaces the whole pattern.
//
// Channels here are the wire's channel indexes 0..15 (camera n is index
// n - 1). Times are time stamps; nothing is recorded after `now`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel::sim {

// Kinds of recording: the low five bits of a cell word.
enum Recording_Kind : uint16_t {
    kRecRegular = 0x01,
    kRecMotion = 0x02,
    kRecAlarm = 0x04,
};
constexpr uint16_t kRecKindMask = 0x1F;
// Bit 5 of a cell word: the stretch was overwritten. It holds no recording;
// clients look at the low five bits only.
constexpr uint16_t kCellOverwritten = 0x20;

// Channel `channel` holds recordings of `kinds` in [start, end).
struct Recording_Range {
    int channel = 0;
    uint32_t start = 0;
    uint32_t end = 0;
    uint16_t kinds = kRecRegular;
};

struct Recording_Options {
    int days = 30;                        // days of the default pattern; 0: none
    std::vector<Recording_Range> ranges;  // not empty: these instead of the pattern
};

class Recording_Schedule {
public:
    Recording_Schedule() = default;
    // `made` is the recorder's time stamp when it was made; it fixes the
    // first day of the default pattern.
    Recording_Schedule(const Recording_Options& options, uint32_t made);

    // The cell word of channel at the second `stamp`: recording kinds, and
    // kCellOverwritten in an overwritten stretch. 0 after `now`.
    uint16_t Word_At(int channel, uint32_t stamp, uint32_t now) const;
    // Whether channel holds a recording at the second `stamp`.
    bool Records(int channel, uint32_t stamp, uint32_t now) const {
        return (Word_At(channel, stamp, now) & kRecKindMask) != 0;
    }
    // The OR of the words of every second of [start, start + length).
    uint16_t Cell_Word(int channel, uint32_t start, uint32_t length, uint32_t now) const;
    // The recorded second nearest to t in the direction of play (forward:
    // the first at or after t; backward: the last at or before t), up to now.
    // False when there is none.
    bool Nearest_Recorded(int channel, uint32_t t, bool forward, uint32_t now,
                          uint32_t* found) const;

    // Start of the default pattern's first day (0 with a range list).
    uint32_t First_Day() const { return first_day_; }

private:
    struct Piece {
        uint32_t start, end;  // [start, end)
        uint16_t word;
    };
    // Calls f(piece) for every piece of channel that overlaps [from, to).
    template <class F>
    void Each_Piece(int channel, uint32_t from, uint32_t to, F f) const;

    bool pattern_ = false;
    int days_ = 0;
    uint32_t first_day_ = 0;
    std::vector<Recording_Range> ranges_;
};

// Reads a range list: one range a line, "CAMERA FROM TO [KINDS]" with the
// camera 1..16, FROM and TO as "YYYY/MM/DD hh:mm:ss" and KINDS a mask of the
// low five bits (default 1); '#' starts a comment line. On a bad line
// returns false with "FILE:LINE: reason" in *error.
bool Read_Recording_File(const std::string& path, std::vector<Recording_Range>* out,
                         std::string* error);

}  // namespace vistrel::sim
