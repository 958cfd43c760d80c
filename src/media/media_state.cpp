#include "media/media_state.h"

#include "media/audio_output.h"

namespace vistrel {

Media_State::Media_State(TimeSource& time_source, Window& window_in)
    : Services_State(time_source), window(window_in) {
    // Each connection record points at its receive cache for its whole life.
    for (int i = 0; i < kConnectionRecords; ++i) ilan_pivot[i].rcv_cache = &ilan_rcv_cache[i];
    vido_seq = &vido_pivot;
}

uint32_t Media_Calendar_Request(Media_State& e, uint32_t control) {
    const Media_Hooks& h = e.media_hooks;
    return h.calendar_request == nullptr ? 0 : h.calendar_request(h.context, control);
}

Media_State::~Media_State() {
    // The audio thread reads the player, so it stops before the sound output closes and the
    // members are destroyed.
    Audio_Thread_Stop(*this);
    cleanUpOpenAL(*this);
}

}  // namespace vistrel
