// The player's time as the services see it: the stamp (with its accepted
// correction) of the picture the player has waiting or last took. The player
// above sets it from each picture it takes; the use-mode control reads it as
// the time shown and moves it where a playback or a backup starts. It is the
// first part of the player's own record, so the services reach it through
// the connection without asking the layer above.
#pragma once

#include <cstdint>

namespace vistrel {

struct PLAY_TIME_STRUCT_H {
    uint32_t cur_time = 0;  // stamp + accepted stamp_corr of the waiting frame
};

}  // namespace vistrel
