/*
 * With holes every 3, hands out 1, 2, 4, 5, 7 and so on.
 */
#include "sim/body_numbering.h"

namespace vistrel::sim {

uint32_t BodyNumbering::Next() {
    uint32_t n = ++counter_;
    if (hole_every_ != 0 && n % hole_every_ == 0) {
        ++holes_;
        n = ++counter_;
    }
    return n;
}

}  // namespace vistrel::sim
