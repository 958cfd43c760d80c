// The one owner of all client state. Every record a service keeps lives here,
// made once when the engine is built and kept for its whole life; services
// reach each other through it. Each layer's share is the state it derives
// from (Net_State < Services_State < Media_State < Movie_State < Skin_State), so that a
// layer's functions reach only their own layer and those below; the engine
// wires the lower layers' hooks to the higher ones when it is built. Each
// test builds its own engine.
#pragma once

#include <cstdint>

#include "skin/skin_state.h"

namespace vistrel {

struct Engine : Skin_State {
    Engine(TimeSource& time_source, Window& window_in);

    // Values of the service tick.
    int32_t formcreate_cnt = 0;
    int32_t YUV2_Repaint_Counter = 0;
    int32_t Timer4_Counter = 0;
    int32_t thread_run = 0;
    // 0 for a tool that has no use for sound: the connection's set-up then
    // opens no audio device (and the sound system says nothing).
    int32_t sound_output = 1;

    // File locations fixed by the window at start-up: the skin file, the DVR
    // list file and the backup folder (256 bytes each, NUL-terminated).
    char YUV2_FileName[256] = {};
    char DVR_FileName[256] = {};
    char APP_FileName[256] = {};
};

}  // namespace vistrel
