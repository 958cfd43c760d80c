#include "engine/view_verbs.h"

#include "engine/engine.h"
#include "media/Trumpet.h"
#include "media/audio_output.h"
#include "media/audio_service.h"
#include "media/mobile_service.h"
#include "services/icmd_command_service.h"
#include "services/inet_control.h"
#include "skin/IE_COM.h"
#include "skin/playback_jump.h"

namespace vistrel {

namespace {

constexpr int32_t kControlReverse = 0;
constexpr int32_t kControlStop = 1;
constexpr int32_t kControlPause = 2;

bool Known(const Engine& e) {
    return e.UI_Main_Doing.IE_M_CH != 0;
}

bool Has_Camera(const Engine& e, int32_t camera) {
    return camera >= 0 && camera < e.UI_Main_Doing.IE_M_CH;
}

// The panel's layout code of a live view (a camera index, or kLayoutFirstSplit and up for the
// split pages); false for no page the panel has. An 8-channel recorder's nine-way page sits on the
// third four-way key.
bool Layout_Of(const Engine& e, Live_View view, int32_t& layout) {
    const int32_t channels = e.UI_Main_Doing.IE_M_CH;
    if (view.split == 1) {
        layout = view.first;
        return Has_Camera(e, view.first);
    }
    // A page is offered while its first camera is one the recorder has.
    if (view.first < 0 || view.first >= channels) return false;
    if (view.split == 4 && view.first % 4 == 0) {
        layout = kLayoutFirstSplit + view.first / 4;
    } else if (view.split == 9 && view.first == 0) {
        layout = channels == 8 ? kLayoutSplit9to12 : kLayoutSplit9;
    } else if (view.split == 9 && view.first == 9) {
        layout = kLayoutSplit10to2;
    } else if (view.split == 16 && view.first == 0) {
        layout = kLayoutSplit16;
    } else {
        return false;
    }
    return true;
}

// A key press on the main page: the page's own step around the key's copy, as the skin runs it.
template <typename Key>
void Press(Engine& e, Key key) {
    Set_UI_Input_IE_COM(e);
    key(e.UI_Main_Doing);
    Set_UI_Output_IE_COM(e, 0);
    e.yuv2_paint.Bef_Mov = {-2, -2};  // the panel repaints at the next paint step
}

// The camera's key on the playback page, unless it is the camera playing.
void Choose_Playback_Camera(Engine& e, int32_t camera) {
    if (e.UI_Main_Doing.IE_DOING == camera) return;
    Press(e, [camera](UI_MAIN_DOING_STRUCT_H& d) {
        d.IE_CH = camera;
        d.IE_DOING = camera;
    });
}

void Press_Control(Engine& e, int32_t control) {
    Press(e, [control](UI_MAIN_DOING_STRUCT_H& d) {
        d.IE_PB_PS = control;
        d.IE_PB_PS2 = 1;
    });
}

// Without the panel's pages: the camera alone in live view, then playback of it (paused, not
// sent), the start time picked, then play, which sends the playback block with that time.
void Play_Back_Direct(Engine& e, int32_t camera, uint32_t at) {
    Key_Change_Write(e, 0, e.max_channels, 0, 0, camera, 0);
    constexpr int32_t kPlaybackPage = 1;
    Key_Change_Write(e, 0, e.max_channels, kPlaybackPage, kControlPause, camera, 1);
    INet_Time_Sel_Finish(e, e.icmd.icmd_pivot[0], 0, at);
    Key_Change_Write(e, 0, e.max_channels, kPlaybackPage, kControlPlay, camera, 0);
}

void Sound_On(Engine& e) {
    if (e.audio_pivot.on == 0) Trumpet_Status_Switch(e);
}

}  // namespace

View_Result Show_Live(Engine& e, Live_View view) {
    if (!Known(e)) return View_Result::Not_Connected;
    int32_t layout = 0;
    if (!Layout_Of(e, view, layout)) return View_Result::No_Such_View;
    if (!IE_Choose_Live_View(e, layout)) return View_Result::Wrong_Page;
    return View_Result::Done;
}

View_Result Play_Back(Engine& e, int32_t camera, uint32_t at) {
    if (!Known(e)) return View_Result::Not_Connected;
    const int32_t page = e.UI_Main_Doing.IE_Page2;
    if (camera == kPlayingCamera) {
        if (page != kPagePlayback) return View_Result::Wrong_Page;
    } else if (!Has_Camera(e, camera)) {
        return View_Result::No_Such_View;
    }
    if (page == kPagePlayback) {
        if (camera != kPlayingCamera) Choose_Playback_Camera(e, camera);
        return IE_Play_From(e, at) ? View_Result::Done : View_Result::Wrong_Page;
    }
    if (page != kPageLive) return View_Result::Wrong_Page;
    Play_Back_Direct(e, camera, at);
    return View_Result::Done;
}

Jump_Result Jump_Recording(Engine& e, int dir, uint32_t& to) {
    if (e.icmd.icmd_pivot[0].use_mode != kUsePlayback || e.nowPlay_Time_Stamp.year == 0) {
        return Jump_Result::Not_In_Playback;
    }
    const uint32_t now = Time_To_Stamp(e.nowPlay_Time_Stamp);
    if (!Recording_Jump(e.UI_Main_Doing.IE_Data, Day_Flags_Midnight(e), now, dir, to)) {
        return Jump_Result::None_That_Way;
    }
    return IE_Play_From(e, to) ? Jump_Result::Done : Jump_Result::Wrong_Page;
}

View_Result Set_Play_Speed(Engine& e, Play_Speed speed) {
    if (!Known(e)) return View_Result::Not_Connected;
    if (e.UI_Main_Doing.IE_Page2 != kPagePlayback) return View_Result::Wrong_Page;
    auto now = [&e] { return e.UI_Main_Doing.IE_Key_Bytes[kKeyByteControl]; };
    switch (speed) {
        case Play_Speed::Reverse:
            Press_Control(e, kControlReverse);
            break;
        case Play_Speed::Stop:
            Press_Control(e, kControlStop);
            break;
        case Play_Speed::Pause:
            Press_Control(e, kControlPause);
            break;
        case Play_Speed::Play:
            // Play pressed while playing would switch fast forward on.
            if (now() != kControlPlay) Press_Control(e, kControlPlay);
            break;
        case Play_Speed::Fast_Forward:
            // Play first (from pause, stop or reverse), then play again while playing.
            if (now() != kControlPlay && now() != kControlFastForward) {
                Press_Control(e, kControlPlay);
            }
            if (now() == kControlPlay) Press_Control(e, kControlPlay);
            break;
    }
    return View_Result::Done;
}

View_Result Listen(Engine& e, int32_t camera) {
    if (!Known(e)) return View_Result::Not_Connected;
    if (!Has_Camera(e, camera)) return View_Result::No_Such_View;
    const int32_t page = e.UI_Main_Doing.IE_Page2;
    if (page == kPageLive) {
        if (View_Result r = Show_Live(e, Live_View::Camera(camera)); r != View_Result::Done)
            return r;
    } else if (page == kPagePlayback) {
        Choose_Playback_Camera(e, camera);
    } else {
        return View_Result::Wrong_Page;
    }
    Sound_On(e);
    return View_Result::Done;
}

bool Switch_Sound(Engine& e) {
    Trumpet_Status_Switch(e);
    return e.audio_pivot.on != 0;
}

void Set_Native_Size(Engine& e, bool native) {
    e.draw_image.native = native ? 1 : 0;
}

void Set_Sound_Sink(Engine& e, Sound_Sink sink, void* context) {
    std::lock_guard<std::mutex> guard(e.audio_pivot.lock);
    e.audio_pivot.ring_sink = sink;
    e.audio_pivot.ring_sink_context = context;
}

void Close_Sound(Engine& e) {
    Audio_Thread_Stop(e);
    cleanUpOpenAL(e);
}

}  // namespace vistrel
