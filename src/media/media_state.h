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

// What the media pipeline asks of the panel above it, set by the engine at
// start-up; an unset hook reads as 0.
struct Media_Hooks {
    void* context = nullptr;
    // The calendar's request value for playback-bar control 4 (month) or 7 (day).
    uint32_t (*calendar_request)(void* context, uint32_t control) = nullptr;
};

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
    // The window's 32-bit image for this tick (null: compose into draw_image.rgb).
    uint32_t* video_rgb32 = nullptr;
    // Set by a window whose presenter shows each picture at its own due time:
    // pictures are decoded up to this much earlier than they are due, and the
    // live clock follows the stream instead of keeping a standing lead. 0 =
    // pictures are shown when the tick decodes them.
    uint32_t present_ahead_ms = 0;
    PICTURE_SIZE_CHECK_STRUCT_H picture_check;
    PLAY_IMAGE_STRUCT_H play_image;

    // The two H.264 decoder instances and their memory block.
    INET_DECODER_STRUCT_H inet_decoder;

    // What the pictures of a tick did: drawn (sheetSec), size changed
    // (clear_image_flag), first connection known (frame_init_flag).
    int32_t sheetSec = 0;
    int32_t clear_image_flag = 0;
    int32_t frame_init_flag = 0;
    int32_t max_channels = 0;
    // The picture time broken down; year 0 until a first picture arrives
    // (the panel tests it for "no time yet").
    Time_Struct_HEADER nowPlay_Time_Stamp{0, 0, 0, 0, 0, 0};

    Media_Hooks media_hooks;

    // The audio path; its thread reads the player, so it is declared after it.
    AUDIO_PIVOT_STRUCT_H audio_pivot;
};

[[nodiscard]] uint32_t Media_Calendar_Request(Media_State& e, uint32_t control);

}  // namespace vistrel
