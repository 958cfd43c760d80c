// The order numbers (cache_seq) the recorder gives its video bodies: 1, 2,
// 3 ... or, for the client's sake, with holes (every n-th number never sent),
// as a recorder that drops bodies leaves them.
#pragma once

#include <cstdint>

namespace vistrel::sim {

class BodyNumbering {
public:
    // Every n-th number is left out (0: none).
    void Set_Holes(uint32_t every) { hole_every_ = every; }
    // The number of the next body.
    uint32_t Next();
    // The next body is numbered 1 again (the client cleared its cache).
    void Restart() { counter_ = 0; }
    // Numbers left out so far.
    uint64_t Holes() const { return holes_; }

private:
    uint32_t hole_every_ = 0;
    uint32_t counter_ = 0;
    uint64_t holes_ = 0;
};

}  // namespace vistrel::sim
