// The engine with the shipped skin and a simulated recorder over loopback:
// the panel is driven by pointer presses at the keys' places, which are taken
// from the element table the skin was loaded into.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "core/time_source.h"
#include "engine/engine.h"
#include "engine/headless_window.h"
#include "engine/inet_main.h"
#include "panel_keys.h"
#include "protocol_errors.h"
#include "sim/recorder.h"
#include "sim/video/strip.h"

namespace vistrel::testing {

struct PageRig {
    std::shared_ptr<ProtocolErrorLog> protocol_errors = std::make_shared<ProtocolErrorLog>();
    sim::Recorder recorder;
    ManualTimeSource time;
    HeadlessWindow window;
    std::unique_ptr<Engine> engine = std::make_unique<Engine>(time, window);
    Engine& e = *engine;
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    std::string user_id;

    static sim::RecorderOptions Options(int channels, const char* user,
                                        std::shared_ptr<ProtocolErrorLog> errors) {
        sim::RecorderOptions o;
        o.log = [errors](const std::string& line) { errors->Add(line); };
        o.port = 0;
        o.accounts = {{user, "1234"}};
        o.channels = channels;
        o.video_standard = 25;
        o.numbered_bodies = true;
        return o;
    }

    explicit PageRig(int channels = 16, const char* user = "admin")
        : recorder(Options(channels, user, protocol_errors)) {
        std::snprintf(e.YUV2_FileName, sizeof e.YUV2_FileName, "%s", VISTREL_SKIN_FILE);
        user_id = user;
        e.YUV_ptr = window.Panel_Pixels();
    }
    ~PageRig() { protocol_errors->Expect_None(recorder); }

    // Starts the client's services with the skin (painted once), unconnected.
    void Start() {
        EXPECT_EQ(INET_FormCreate(e), 0);
        Paint_YUV2(e, 1);
    }

    // Starts the recorder and connects; true once the panel is set up.
    bool Connect(int max_ticks = 2000) {
        std::string error;
        if (!recorder.Start(&error)) {
            ADD_FAILURE() << "recorder: " << error;
            return false;
        }
        if (e.formcreate_cnt == 0) Start();
        ILAN_PIVOT_STRUCT_H& record = e.ilan_pivot[0];
        std::strcpy(record.address, "127.0.0.1");
        record.port = recorder.Port();
        std::snprintf(record.user_id, sizeof record.user_id, "%s", user_id.c_str());
        std::strcpy(record.password, "1234");
        Connect_Ctrl(e, 0, 0);
        for (int t = 0; t < max_ticks && d.IE_M_CH == 0; ++t) Tick();
        if (d.IE_M_CH == 0) ADD_FAILURE() << "no connection reply";
        // Let the opening view reach the recorder and the panel repaint.
        Settle();
        return d.IE_M_CH != 0;
    }

    void Tick() {
        Timer10ms_Loop(e);
        time.advance_ms(30);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }

    // Ticks until every ICMD packet sent has been seen by the recorder.
    void Settle(int max_ticks = 400) {
        for (int t = 0; t < 10; ++t) Tick();
        for (int t = 0; t < max_ticks && !Recorder_Caught_Up(); ++t) Tick();
        Paint_YUV2(e, 1);
    }
    bool Recorder_Caught_Up() const {
        const auto sessions = recorder.Sessions();
        return !sessions.empty() &&
               sessions.back().last_client_sequence == e.icmd.icmd_pivot[0].send_sequence;
    }
    uint32_t Icmd_Sent() const { return e.icmd.icmd_pivot[0].send_sequence; }

    // Where instance n (1-based) of the key with these binding names lies on
    // the canvas.
    Key_Point Key_At(const char* input, const char* output, int n) {
        return Panel_Key_At(e, input, output, n);
    }

    // A click: press and release at the key's place, then a repaint.
    void Click(const Key_Point& p) {
        YUV2_View_Mouse_Down(e, p.x, p.y);
        YUV2_View_Mouse_Up(e, p.x, p.y);
        Paint_YUV2(e, 1);
    }
    // Clicks the key, which must be pressable; false (with a failure) if not.
    bool Click_Key(const char* input, const char* output, int n) {
        const Key_Point p = Key_At(input, output, n);
        if (!p.found) {
            ADD_FAILURE() << "no pressable key " << input << " -> " << output << " #" << n;
            return false;
        }
        Click(p);
        return true;
    }

    bool Read_Picture(sim::Strip* strip) {
        const DRAW_IMAGE_STRUCT_H& v = e.draw_image;
        const int x = int(v.frame_w - v.pic_w) / 2;
        const int y = int(v.frame_h - v.pic_h) / 2;
        return sim::Read_Strip_At(window.Video_Pixels(), int(kVideoFrameStride), x, y, int(v.pic_w),
                                  int(v.pic_h), strip);
    }

    // Ticks until a picture of the view is drawn: split mode 0 with a camera
    // (0-based), or a split page by its first channel.
    bool Wait_For_View(uint8_t split_mode, uint8_t first, int max_ticks = 2000) {
        sim::Strip last;
        for (int t = 0; t < max_ticks; ++t) {
            Tick();
            sim::Strip s;
            if (e.sheetSec != 1 || !Read_Picture(&s)) continue;
            last = s;
            if (s.split_mode == split_mode &&
                (split_mode == 0 ? s.camera == first : s.split_first == first)) {
                return true;
            }
        }
        ADD_FAILURE() << "no picture of view " << int(split_mode) << "/" << int(first)
                      << "; last seen " << int(last.split_mode) << "/" << int(last.camera) << "/"
                      << int(last.split_first);
        return false;
    }
};

}  // namespace vistrel::testing
