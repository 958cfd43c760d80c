// The part of the video data service's record that the command service
// writes: the sequence number of the last command-service packet received,
// which the video data service reports back to the recorder. The media state
// points the services at it once, so the command service sets it without
// asking the layer above.
#pragma once

#include <cstdint>

namespace vistrel {

struct VIDO_SEQ_STRUCT_H {
    uint32_t icmd_seq = 0;  // sequence number of the last command-service packet received
};

}  // namespace vistrel
