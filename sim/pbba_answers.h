// The recorder's side of the playback-bar exchange (tag "PBBA"): a client's
// Read names a bar kind and a time window; the recorder answers with a Write
// that carries one 16-bit cell word per cell of the window, each cell as long
// as the kind's unit. The recorder may also ask the client for its window
// with a Read of its own, which the client answers with a Write without data.
//
// Sub-head words after the session number: kind, access (0 Read, 1 Write),
// argument (the channel the bar belongs to). Bodies start with a 72-byte
// head: window start, window end, and in a Write the body length (72 plus
// the data) and the byte sum of the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/recordings.h"
#include "sim/wire.h"

namespace vistrel::sim {

constexpr uint32_t kTagPbba = Tag("PBBA");
constexpr uint32_t kPbbaRead = 0;
constexpr uint32_t kPbbaWrite = 1;
constexpr size_t kPbbaHead = 72;
constexpr uint32_t kBarKinds = 8;
// Cell length in seconds of each bar kind.
constexpr uint32_t kBarUnit[kBarKinds] = {1, 60, 1440, 3600, 86400, 2592000, 31536000, 1800};
// The client takes a PBBA packet into a 4096-byte buffer: 64 bytes of heads,
// the 72-byte body head, then the cells.
constexpr size_t kMaxBarCells = (4096 - 64 - kPbbaHead) / 2;

struct Bar_Window {
    uint32_t kind = 0;
    uint32_t channel = 0;
    uint32_t start = 0;
    uint32_t end = 0;
};

// Reads the window of a Read body; false for a short body.
bool Read_Bar_Window(const uint8_t* body, size_t len, Bar_Window* w);

// Builds the Write body that answers a Read of window w: the 72-byte head
// and (end - start) / unit cell words, each the schedule's cell word for
// that stretch of the channel. False (nothing to answer) for a kind of 8 or
// more, an empty window or one of more than kMaxBarCells cells.
bool Build_Bar_Answer(const Recording_Schedule& schedule, const Bar_Window& w, uint32_t now,
                      std::vector<uint8_t>* body);

// Range of each bar kind: cells on each side of the window's base.
constexpr uint32_t kBarRange[kBarKinds] = {270, 270, 270, 270, 21, 1, 1, 24};
// The window a client asks for around `time`: base is the start of the cell
// before the one holding time (one cell earlier for an exact multiple), and
// the window reaches range cells to each side of it. Unsigned arithmetic.
Bar_Window Window_Around(uint32_t kind, uint32_t channel, uint32_t time);

// The 72-byte body of a Read that asks the client for its window.
std::vector<uint8_t> Build_Bar_Ask(uint32_t start, uint32_t end);

}  // namespace vistrel::sim
