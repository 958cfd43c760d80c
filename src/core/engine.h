// The one owner of all client state. Every record a service keeps lives here,
// made once when the engine is built and kept for its whole life; services
// reach each other through it. Each test builds its own engine.
#pragma once

#include <cstdint>
#include <string>

#include "core/A_Function.h"
#include "core/time_source.h"
#include "core/time_test.h"
#include "core/window.h"
#include "media/mobile_service.h"
#include "net/inet_lan.h"
#include "net/lan_service.h"

namespace vistrel {

// Where diagnostic lines go: standard output unless a test or tool redirects it.
using Diagnostic_Sink = void (*)(void* context, const char* line);

struct Engine {
    Engine(TimeSource& time_source, Window& window_in);
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    TimeSource& time;
    Window& window;

    Diagnostic_Sink diagnostic_sink = nullptr;
    void* diagnostic_context = nullptr;

    // Clocks and the packet-type registry.
    Clock_Slots clocks;
    Lan_Registry registry;

    // The connection record.
    ILAN_PIVOT_STRUCT_H ilan_pivot[kConnectionRecords];

    // Picture composition.
    DRAW_IMAGE_STRUCT_H draw_image;

    // Values of the service tick.
    int32_t formcreate_cnt = 0;
    int32_t YUV2_Repaint_Counter = 0;
    int32_t Timer4_Counter = 0;
    int32_t sheetSec = 0;
    int32_t clear_image_flag = 0;
    int32_t frame_init_flag = 0;
    int32_t max_channels = 0;
    int32_t isStartBackup = 0;
    int32_t isFinishBackup = 0;
    int32_t isSetupSuccessful = 0;
    int32_t Setup_Write_flag = 0;
    Time_Struct_HEADER nowPlay_Time_Stamp;
    uint8_t* YUV_ptr = nullptr;
    int32_t mcc_Press = 0;
    int32_t thread_run = 0;

    // The control page shown by the panel ("IE_Page2#SD"): 0 live, 1 playback,
    // 2 backup, 3 setup.
    int32_t IE_Page2 = 0;
};

// Writes one diagnostic line (printf-style) to the engine's sink.
void Diagnostic(Engine& e, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace vistrel
