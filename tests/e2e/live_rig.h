// The client engine and a simulated recorder in one process, over loopback
// TCP. The test drives the engine's service tick itself, on a manual clock
// that advances 30 ms per tick, while the recorder runs in real time on its
// own thread.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/time_source.h"
#include "engine/engine.h"
#include "engine/headless_window.h"
#include "engine/inet_main.h"
#include "protocol_errors.h"
#include "sim/recorder.h"
#include "sim/video/strip.h"

namespace vistrel::testing {

// The recorder's last log lines, kept for the message of a failed wait.
struct RecorderLog {
    static constexpr size_t kLines = 40;
    std::mutex mutex;
    std::deque<std::string> lines;
    ProtocolErrorLog protocol_errors;
    void Add(const std::string& line) {
        protocol_errors.Add(line);
        std::lock_guard<std::mutex> lock(mutex);
        if (lines.size() == kLines) lines.pop_front();
        lines.push_back(line);
    }
    std::string Text() {
        std::lock_guard<std::mutex> lock(mutex);
        std::string text;
        for (const std::string& line : lines) text += "\n  recorder: " + line;
        return text;
    }
};

struct LiveRig {
    std::shared_ptr<RecorderLog> log = std::make_shared<RecorderLog>();
    sim::Recorder recorder;
    ManualTimeSource time;
    HeadlessWindow window;
    std::unique_ptr<Engine> engine = std::make_unique<Engine>(time, window);
    Engine& e = *engine;

    static sim::RecorderOptions Options(int fps, int width, int height, bool numbered,
                                        std::shared_ptr<RecorderLog> log) {
        sim::RecorderOptions o;
        o.log = [log](const std::string& line) { log->Add(line); };
        o.numbered_bodies = numbered;
        o.port = 0;
        o.accounts = {{"admin", "1234"}};
        o.channels = 16;
        o.video_standard = fps;
        o.width = width;
        o.height = height;
        return o;
    }

    explicit LiveRig(int fps = 25, int width = 0, int height = 0, bool numbered = true)
        : recorder(Options(fps, width, height, numbered, log)) {}
    explicit LiveRig(sim::RecorderOptions options) : recorder(With_Log(std::move(options), log)) {}
    ~LiveRig() { log->protocol_errors.Expect_None(recorder); }

    static sim::RecorderOptions With_Log(sim::RecorderOptions o, std::shared_ptr<RecorderLog> log) {
        o.log = [log](const std::string& line) { log->Add(line); };
        return o;
    }

    // Starts the recorder, the client's services and the connection.
    bool Connect() {
        std::string error;
        if (!recorder.Start(&error)) {
            ADD_FAILURE() << "recorder: " << error;
            return false;
        }
        EXPECT_EQ(INET_FormCreate(e), 0);
        ILAN_PIVOT_STRUCT_H& record = e.ilan_pivot[0];
        std::strcpy(record.address, "127.0.0.1");
        record.port = recorder.Port();
        std::strcpy(record.user_id, "admin");
        std::strcpy(record.password, "1234");
        Connect_Ctrl(e, 0, 0);
        return true;
    }

    // One service tick; the recorder gets a moment of real time to answer.
    void Tick() {
        Timer10ms_Loop(e);
        time.advance_ms(30);
        // A tick costs the process about a millisecond of processor time.
        time.set_cpu_clock(time.cpu_clock() + 1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }

    // True when the tick just run drew exactly one picture.
    bool Drew() const { return e.sheetSec == 1; }

    // Reads the strip of the picture in the frame buffer, where the composer
    // centres it.
    bool Read_Picture(sim::Strip* strip) const {
        const DRAW_IMAGE_STRUCT_H& d = e.draw_image;
        const int x = int(d.frame_w - d.pic_w) / 2;
        const int y = int(d.frame_h - d.pic_h) / 2;
        return sim::Read_Strip_At(window_pixels(), int(kVideoFrameStride), x, y, int(d.pic_w),
                                  int(d.pic_h), strip);
    }
    const uint8_t* window_pixels() const {
        return const_cast<HeadlessWindow&>(window).Video_Pixels();
    }

    // Video units the recorder has sent so far.
    uint64_t Units_Sent() const { return recorder.Stats().video_units_sent; }
    // Time stamp of the newest frame the recorder has sent this client.
    uint32_t Newest_Stamp_Sent() const {
        const std::vector<sim::SessionInfo> sessions = recorder.Sessions();
        return sessions.empty() ? 0 : sessions.front().last_stamp_sent;
    }

    // Waits are bounded by the recorder's own pacing, not by how fast this
    // machine runs the ticks: a wait that began when the recorder had sent
    // `start` units may go on until it has sent `units` more. A recorder that
    // sends nothing ends it after kTickCap ticks (a minute or more).
    static constexpr int kTickCap = 20000;
    bool May_Wait(uint64_t start, uint64_t units, int ticks) const {
        return ticks < kTickCap && Units_Sent() - start < units;
    }

    // Ticks until a picture of the given view is drawn; false once the
    // recorder has sent max_units units without it, with what was seen
    // instead as a test failure message.
    bool Wait_For_View(uint8_t split_mode, uint8_t camera, uint64_t max_units, sim::Strip* seen,
                       int* ticks_used = nullptr) {
        int pictures = 0, unreadable = 0;
        sim::Strip last;
        const uint64_t start = Units_Sent();
        for (int t = 0; May_Wait(start, max_units, t); ++t) {
            Tick();
            if (!Drew()) continue;
            ++pictures;
            sim::Strip s;
            if (!Read_Picture(&s)) {
                ++unreadable;
                continue;
            }
            last = s;
            if (s.split_mode == split_mode &&
                (split_mode == 0 ? s.camera == camera : s.split_first == camera)) {
                *seen = s;
                if (ticks_used != nullptr) *ticks_used = t + 1;
                return true;
            }
        }
        ADD_FAILURE() << "no picture of view " << int(split_mode) << "/" << int(camera)
                      << " while the recorder sent " << Units_Sent() - start
                      << " units: " << pictures << " pictures, " << unreadable
                      << " unreadable, last view " << int(last.split_mode) << "/"
                      << int(last.camera) << ", login state " << e.ilan_pivot[0].login_state
                      << ", connected " << e.ilan_pivot[0].connected << log->Text();
        return false;
    }
};

}  // namespace vistrel::testing
