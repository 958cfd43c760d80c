// The one owner of all client state. Every record a service keeps lives here,
// made once when the engine is built and kept for its whole life; services
// reach each other through it. Each test builds its own engine.
#pragma once

#include <cstdint>
#include <string>

#include "core/A_Function.h"
#include "core/standins.h"
#include "core/time_source.h"
#include "core/time_test.h"
#include "core/window.h"
#include "media/inetplayer.h"
#include "media/mobile_service.h"
#include "media/play_service.h"
#include "media/vido_command_service.h"
#include "net/inet_lan.h"
#include "net/lan_service.h"
#include "services/icmd_command_service.h"
#include "services/ictl_command_service.h"
#include "services/inet_command_service.h"
#include "services/vdtt_command_service.h"
#include "skin/IE_COM.h"
#include "skin/Speed_Dome.h"
#include "skin/UI_A_Variable.h"
#include "skin/UI_Key_C.h"
#include "skin/YUV2.h"
#include "skin/YUV2_Input.h"
#include "skin/YUV2_Paint.h"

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
    ILAN_Transport ilan;

    // The session, command, named-control and video-title services.
    INET_Service inet;
    ICMD_Service icmd;
    ICTL_Service ictl;
    VDTT_Service vdtt;

    // Calls into parts not built yet.
    Standins standins;

    // The video data service and the player.
    VIDO_PIVOT_STRUCT_H vido_pivot;
    PLAY_PIVOT_STRUCT_H play_pivot;
    int32_t cover_display_vout = 1;  // pictures are drawn only while set
    uint32_t last_play_time = 0;     // playback time last shown on the panel

    // Picture composition.
    DRAW_IMAGE_STRUCT_H draw_image;
    PICTURE_SIZE_CHECK_STRUCT_H picture_check;
    PLAY_IMAGE_STRUCT_H play_image;

    // The two H.264 decoder instances and their memory block.
    INET_DECODER_STRUCT_H inet_decoder;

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

    // File locations fixed by the window at start-up: the skin file, the DVR
    // list file and the backup folder (256 bytes each, NUL-terminated).
    char YUV2_FileName[256] = {};
    char DVR_FileName[256] = {};
    char APP_FileName[256] = {};

    // The skin engine: skin file and control lists, element table, page
    // variables (the control page shown is UI_Main_Doing.IE_Page2), painter
    // and pointer input.
    YUV2_STRUCT_H yuv2;
    UI_Key_C_Table UI_Key_C;
    UI_MAIN_DOING_STRUCT_H UI_Main_Doing{};
    YUV2_PAINT_STRUCT_H yuv2_paint;
    YUV2_INPUT_STRUCT_H yuv2_input;
    // The pages' own values: main control page, speed dome.
    IE_COM_STRUCT_H ie_com;
    SPEED_DOME_STRUCT_H speed_dome;
};

// Writes one diagnostic line (printf-style) to the engine's sink.
void Diagnostic(Engine& e, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace vistrel
