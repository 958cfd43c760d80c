// The media pipeline's share of the engine: the video data service and its
// receive cache, the player, picture composition and the decoders, on top of
// the services, with the window the pictures are drawn into.
#pragma once

#include <cstdint>

#include "core/A_Function.h"
#include "media/audio_service.h"
#include "media/inetplayer.h"
#include "media/mobile_service.h"
#include "media/play_service.h"
#include "media/vido_cache.h"
#include "media/vido_command_service.h"
#include "media/window.h"
#include "services/services_state.h"

namespace vistrel {

struct Media_State : Services_State {
    Media_State(TimeSource& time_source, Window& window_in);
    // Stops the audio thread and closes the sound output.
    ~Media_State();

    Window& window;

    // The video data service, the connection's receive cache and the player.
    VIDO_PIVOT_STRUCT_H vido_pivot;
    ILAN_RCV_CACHE_STRUCT_H ilan_rcv_cache[kConnectionRecords];
    PLAY_PIVOT_STRUCT_H play_pivot;
    int32_t cover_display_vout = 1;  // pictures are drawn only while set
    uint32_t last_play_time = 0;     // playback time last shown on the panel

    // Picture composition.
    DRAW_IMAGE_STRUCT_H draw_image;
    PLAY_IMAGE_STRUCT_H play_image;

    // The two H.264 decoder instances and their memory block.
    INET_DECODER_STRUCT_H inet_decoder;

    // What the pictures of a tick did: drawn (sheetSec), size changed
    // (clear_image_flag), first connection known (frame_init_flag).
    int32_t sheetSec = 0;
    int32_t clear_image_flag = 0;
    int32_t frame_init_flag = 0;
    int32_t max_channels = 0;
    Time_Struct_HEADER nowPlay_Time_Stamp;

    // The audio path; its thread reads the player, so it is declared after it.
    AUDIO_PIVOT_STRUCT_H audio_pivot;
};

}  // namespace vistrel
