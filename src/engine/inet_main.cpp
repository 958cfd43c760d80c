#include "engine/inet_main.h"

#include <cstdio>

#include "engine/engine.h"
#include "media/Trumpet.h"
#include "media/audio_output.h"
#include "media/audio_service.h"
#include "media/inetplayer.h"
#include "media/mobile_service.h"
#include "media/play_pb_clock.h"
#include "media/play_service.h"
#include "media/vido_cache.h"
#include "media/vido_command_service.h"
#include "movie/backup_download.h"
#include "skin/UI_A_Variable.h"
#include "skin/YUV2.h"
#include "skin/YUV2_Input.h"
#include "skin/YUV2_Paint.h"

namespace vistrel {

namespace {

constexpr int32_t kPageBackup = 2;
constexpr int32_t kPageSetup = 3;

// Tick step 1: the window hands over its pixel buffers before anything draws.
void Bind_Image_Buffers(Engine& e) {
    e.YUV_ptr = e.window.Panel_Pixels();
    e.draw_image.rgb = e.window.Video_Pixels();
    e.video_rgb32 = e.window.Video_Pixels32();
}

// Tick step 8: two paints in every nine ticks; the full step once in nine.
void Panel_Cadence(Engine& e) {
    if (e.YUV2_Repaint_Counter >= 8) {
        e.YUV2_Repaint_Counter = 0;
        if (e.isStartBackup == 1) {
            e.isStartBackup = 0;
            e.window.StartBackup();
        } else if (e.isFinishBackup == 1) {
            e.isFinishBackup = 0;
            e.window.FinishBackup();
        }
        if (e.UI_Main_Doing.IE_Page2 == kPageBackup) {
            if (e.Timer4_Counter > 9) {
                e.Timer4_Counter = 0;
                Timer4_Process(e);
            } else {
                ++e.Timer4_Counter;
            }
            e.window.Show_Save_File_Path_Field(true);
        } else {
            e.window.Show_Save_File_Path_Field(false);
        }
        PLAY_PB_Image_Service_Routine(e);
        Successive_Key(e);
        Paint_YUV2(e, e.mcc_Press);
        e.window.Redraw_Panel();
    } else if (e.YUV2_Repaint_Counter == 4) {
        ++e.YUV2_Repaint_Counter;
        Successive_Key(e);
        Paint_YUV2(e, e.mcc_Press);
        e.window.Redraw_Panel();
    } else {
        ++e.YUV2_Repaint_Counter;
    }
}

// Tick step 9: the setup pages replace the video view while page 3 is shown.
void Setup_Or_Video(Engine& e) {
    if (e.UI_Main_Doing.IE_Page2 == kPageSetup) {
        e.window.Setup_Page_Step(e.isSetupSuccessful, e.Setup_Write_flag);
        e.isSetupSuccessful = 0;
        e.Setup_Write_flag = 0;
    } else if (e.window.Setup_Pages_Visible()) {
        e.window.Hide_Setup_Pages();
        e.sheetSec = 1;  // refresh the video view in this tick
    }
}

// Tick step 10: only a tick that drew exactly one picture refreshes the view.
void Video_View_Refresh(Engine& e) {
    if (e.sheetSec != 1 || e.clear_image_flag != 0) return;
    const Time_Struct_HEADER& t = e.nowPlay_Time_Stamp;
    char label[64];
    std::snprintf(label, sizeof label, "%04d/%02d/%02d %02d:%02d:%02d ", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    e.window.Set_Time_Label(label);
    if (!e.window.Setup_Pages_Visible()) {
        e.window.Refresh_Video_View(e.draw_image.frame_w, e.draw_image.frame_h);
    }
}

// Tick step 12: once after every new connection whose channel count is known.
void First_Connection_Init(Engine& e) {
    if (e.frame_init_flag != 1 || e.max_channels <= 0) return;
    e.frame_init_flag = 0;
    e.window.initSetupView();
    // The previous connection's audio thread is joined before its output closes.
    Audio_Thread_Stop(e);
    DirectSound_Init(e);
    // Without a device the client says so once and goes on silent.
    if (e.sound_output != 0) static_cast<void>(initOpenAL(e));
    Trumpet_Init(e);
    e.window.setTrumpetImage();
    e.window.Mac_Video_Title_Edit_Enable(1);
    e.window.Set_Setup_Level(0);
    e.thread_run = 1;
    Audio_Publish_View(e);
    Audio_Thread_Start(e);
}

// Tick step 7 and the audio thread's run flag: the window clears thread_run
// when it changes connection; the thread then ends and is joined here.
void Audio_Tick(Engine& e) {
    Audio_Publish_View(e);
    if (e.thread_run == 0 && Audio_Thread_Running(e)) Audio_Thread_Stop(e);
    Trumpet_Service(e);
    e.window.setTrumpetImage();
}

}  // namespace

int32_t INET_FormCreate(Engine& e) {
    if (e.formcreate_cnt != 0) return kStartUpRepeated;
    ++e.formcreate_cnt;
    // Without both decoders no service starts; the tick then runs over empty state.
    for (int32_t display = 0; display < kDecoderInstances; ++display) {
        if (Decode_File2(e, display) != 0) return 0;
    }
    // The services start in this order: transport, session, command, video
    // data, player, video titles, named controls, watermark, playback bar,
    // secondary channel, decoder memory.
    ILAN_Init(e);
    INET_Init(e);
    ICMD_Init(e);
    VIDO_Init(e);
    PLAY_Init(e);
    VDTT_Init(e);
    ICTL_Init(e);
    Ctrl_Name_Pivot_Init(e);
    PBBA_Init(e);
    QVRT_Init(e);
    if (ARM_Init(e, 704, 576) != 0) {
        Diagnostic(e, "decoder memory could not be allocated: no picture will be shown");
    }
    DirectSound_Init(e);
    // Then the panel: full repaint request, variables, skin file.
    e.yuv2_paint.Bef_Mov = {-2, -2};
    Init_UI_Main_Doing(e);
    Load_YUV2(e, e.YUV2_FileName);
    Start_C_Time(e.clocks, e.time, 1);
    return 0;
}

void Connect_Ctrl(Engine& e, int32_t connection, int32_t sub) {
    if (connection != 0) return;
    ILAN_PIVOT_STRUCT_H& record = e.ilan_pivot[connection];
    // A failed connect leaves its fault in the record, where the callers look.
    static_cast<void>(
        ILAN_Socket_Connect(e, record, record.address, record.port, static_cast<uint32_t>(sub)));
    // The secondary channel opens beside it, to the same address and port.
    qvrt_socket_connect(e, record, record.address, record.port);
    ILAN_PSnd_Cache_Init(e, record.index);
    ILAN_Packet_Rcv_Tmp_Init(record);
    ILAN_Packet_Rcv_Init(e, record);
    if (record.pictures_registered == 0) {
        const auto index = static_cast<int32_t>(record.index);
        Add_PLAY_Image(e, index, record.port, 0, 0, record.address);
        Add_PLAY_Image(e, index, record.port, 0, 1, record.address);
        record.pictures_registered = 1;
    }
}

void Timer1_Process(Engine& e) {
    for (ILAN_PIVOT_STRUCT_H& record : e.ilan_pivot) {
        // A record without a linked title state is skipped, send step included.
        if (record.vdtt_pivot == nullptr) continue;
        VDTT_PIVOT_STRUCT_H& titles = *record.vdtt_pivot;
        VDTT_Check_Upload_Timeout(e, titles);
        if (titles.title_request == kTitleRequestDownload) {
            VDTT_Download_Start(titles);
            VDTT_Command(e, record.session_number, 0, 0, 17, 0, 1152);
        } else if (titles.title_request == kTitleRequestUpload) {
            VDTT_Command(e, record.session_number, 0, 1, 16, 0, 1152);
        }
        titles.title_request = kTitleRequestNone;
        Timer1_Service(e, record);
    }
}

void Timer3_Process(Engine& e) {
    PLAY_Service_Routine(e);
    // A backup download takes the units the player has, after it.
    Backup_Download_Step(e);
}

void Timer4_Process(Engine& e) {
    for (ICMD_PIVOT_STRUCT_H& state : e.icmd.icmd_pivot) BU_Percent_Adject(e, state);
}

void Timer6_Process(Engine& e) {
    for (ILAN_PIVOT_STRUCT_H& record : e.ilan_pivot) {
        Check_Rcv_Buf(e, record, 0);
        Check_Cache_Rcv(e, record);
    }
}

void Timer10ms_Loop(Engine& e) {
    Bind_Image_Buffers(e);
    Timer1_Process(e);
    // Receive: the secondary channel first, then the main connection.
    chk_qvrt_recv(e);
    chk_recv(e);
    Timer6_Process(e);
    e.sheetSec = 0;
    Timer3_Process(e);
    Audio_Tick(e);
    Panel_Cadence(e);
    Setup_Or_Video(e);
    Video_View_Refresh(e);
    if (e.clear_image_flag == 1) {
        e.clear_image_flag = 0;
        ImageView_Clear(e);
    }
    First_Connection_Init(e);
}

void Video_Step(Engine& e) {
    Bind_Image_Buffers(e);
    chk_recv(e);
    Timer6_Process(e);
    e.sheetSec = 0;
    Timer3_Process(e);
    // A size change is left to the tick, which greys the view.
    Video_View_Refresh(e);
}

}  // namespace vistrel
