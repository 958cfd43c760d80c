// live_watch: a headless client that watches one camera live on the real
// clock, reads the strip of every picture that reaches the view and prints
// frames a second, gaps between shown frames and the display delay (the
// recorder's frame time to the moment the tick refreshed the view).
//
//   live_watch [--seconds N] [--tick-ms N] [--clients N] [--camera N]
//              [--switch-every S] [HOST:PORT]
//
// Without HOST:PORT it starts a simulated recorder in the process. With
// --clients N it runs N engines against the same recorder, each ticked in
// turn on one thread, and reports each. --switch-every S presses the next
// camera's key every S seconds and reports key-to-picture times.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/time_source.h"
#include "engine/engine.h"
#include "engine/headless_window.h"
#include "engine/inet_main.h"
#include "services/icmd_command_service.h"
#include "sim/recorder.h"
#include "sim/stamp.h"
#include "sim/video/strip.h"

namespace {

using namespace vistrel;

// Runs headless engines in turn on one thread and measures what reaches their views. main starts a
// recorder if no address was given, connects one Watcher per client, then ticks each engine and
// calls After_Tick right behind it, which reads the strip in the composed picture and logs it. A
// key press leaves a pending time in the Watcher, and the first picture of the requested camera
// clears it. Report turns the log into figures once the loop has ended. Intervals use this
// monotonic clock; the display delay uses the simulator's local clock.
int64_t Now_Us() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1000000 + ts.tv_nsec / 1000;
}

// One entry per refreshed view that had a readable strip and no camera switch pending. Entries are
// appended in time order, and Report relies on that.
struct Shown {
    int64_t at_us;     // monotonic time the view was refreshed
    int64_t frame;     // stamp * fps + frame number
    int64_t delay_ms;  // recorder wall time at refresh minus the frame's time
};

struct Watcher {
    HeadlessWindow window;
    SystemTimeSource time;
    // Built from time and window, so it must stay declared below them: members are constructed in
    // this order and destroyed in reverse.
    std::unique_ptr<Engine> engine = std::make_unique<Engine>(time, window);
    std::vector<Shown> shown;
    int camera = 0;
    bool pressed = false;
    int64_t switch_at_us = 0;  // when the last camera key was pressed, 0 when seen
    int switch_camera = -1;
    std::vector<int64_t> switch_ms;
    int unreadable = 0;
};

// Success is read from sub_state after Connect_Ctrl, so false covers both a form that could not be
// created and a connection that did not reach state 1.
bool Connect(Watcher& w, const std::string& host, uint16_t port) {
    Engine& e = *w.engine;
    if (INET_FormCreate(e) != 0) return false;
    ILAN_PIVOT_STRUCT_H& r = e.ilan_pivot[0];
    std::snprintf(r.address, sizeof r.address, "%s", host.c_str());
    r.port = port;
    // The login has to match the account main gives the recorder it starts in the process.
    std::strcpy(r.user_id, "admin");
    std::strcpy(r.password, "1234");
    Connect_Ctrl(e, 0, 0);
    return r.sub_state == 1;
}

// Overwrites any pending switch, so a second press before the earlier camera appears drops that
// earlier measurement.
void Press_Camera(Watcher& w, int camera) {
    Key_Change_Write(*w.engine, 0, 16, 0, 0, camera, 0);
    w.switch_at_us = Now_Us();
    w.switch_camera = camera;
}

// Has to run straight after the engine's tick: it reads the flags and pixels that tick left behind
// and takes the current time as the refresh time.
void After_Tick(Watcher& w, int fps) {
    Engine& e = *w.engine;
    // The first key waits until IE_M_CH is nonzero, and pressed makes sure it is sent from here
    // just once.
    if (!w.pressed && e.UI_Main_Doing.IE_M_CH != 0) {
        w.pressed = true;
        Press_Camera(w, w.camera);
    }
    // Ticks that did not refresh the view end here, so they add neither an entry nor an unreadable
    // count.
    if (e.sheetSec != 1 || e.clear_image_flag != 0) return;
    const DRAW_IMAGE_STRUCT_H& d = e.draw_image;
    // The picture sits centred in the frame: a 704-wide picture in an 800-wide frame would start
    // at x = 48.
    const int x = int(d.frame_w - d.pic_w) / 2;
    const int y = int(d.frame_h - d.pic_h) / 2;
    sim::Strip s;
    if (!sim::Read_Strip_At(w.window.Video_Pixels(), int(kVideoFrameStride), x, y, int(d.pic_w),
                            int(d.pic_h), &s)) {
        ++w.unreadable;
        return;
    }
    if (s.split_mode != 0) return;
    const int64_t now = Now_Us();
    // The initial key press is timed here as well, so switch_ms can hold an entry even without
    // --switch-every.
    if (w.switch_at_us != 0 && s.camera == w.switch_camera) {
        w.switch_ms.push_back((now - w.switch_at_us) / 1000);
        w.switch_at_us = 0;
    }
    if (w.switch_at_us != 0) return;  // still the old camera
    // Consecutive frames differ by 1 even across a second: at 25 fps, stamp 10 frame 24 gives 274
    // and stamp 11 frame 0 gives 275. In milliseconds the first of them is 10000 + 960 = 10960.
    const int64_t frame = int64_t{s.stamp} * fps + s.frame_no;
    const int64_t frame_ms = int64_t{s.stamp} * 1000 + int64_t{s.frame_no} * 1000 / fps;
    w.shown.push_back({now, frame, sim::Local_Clock_Ms() - frame_ms});
}

// Takes its own copy because it sorts. The index is size * p / 100, held to the last element: of
// 10 values, p 50 picks index 5 and p 100 would be index 10, so it becomes 9, the maximum. An
// empty list gives -1.
int64_t Percentile(std::vector<int64_t> v, int p) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * static_cast<size_t>(p) / 100)];
}

void Report(const Watcher& w, int index, double settle_s) {
    // The first seconds (login, the first key frame) are left out.
    std::vector<Shown> s;
    if (w.shown.empty()) {
        std::printf("client %d: no picture shown\n", index);
        return;
    }
    // Settling counts from the first shown picture, not from program start, so a slow login does
    // not use it up.
    const int64_t t0 = w.shown.front().at_us + static_cast<int64_t>(settle_s * 1e6);
    for (const Shown& x : w.shown)
        if (x.at_us >= t0) s.push_back(x);
    // One interval needs two entries, and the front, back and span below depend on having them.
    if (s.size() < 2) {
        std::printf("client %d: too few pictures\n", index);
        return;
    }
    std::vector<int64_t> gaps, delays;
    int64_t missed = 0, repeated = 0, worst_gap = 0, over_120 = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        const int64_t g = (s[i].at_us - s[i - 1].at_us) / 1000;
        gaps.push_back(g);
        worst_gap = std::max(worst_gap, g);
        if (g > 120) ++over_120;
        // A step of 1 is the next frame. Going from 275 to 279 is a step of 4, so 3 frames were
        // missed; a step of 0 or backwards counts as repeated.
        const int64_t step = s[i].frame - s[i - 1].frame;
        if (step > 1) missed += step - 1;
        if (step < 1) ++repeated;
    }
    for (const Shown& x : s) delays.push_back(x.delay_ms);
    const double span_s = double(s.back().at_us - s.front().at_us) / 1e6;
    // The worst 5-second window of shown frames.
    double worst_window = 1e9;
    // Times ascend, so j never has to move back and the scan stays linear. It stops at the first
    // entry 5 s or more after s[i], leaving j - i frames in the window: 110 frames give 22.0 fps.
    for (size_t i = 0, j = 0; i < s.size(); ++i) {
        while (j < s.size() && s[j].at_us - s[i].at_us < 5000000) ++j;
        // A window running past the last entry would hold too few frames and look falsely slow. If
        // no full window fits, worst_window keeps 1e9 and is printed as 0.0.
        if (s.back().at_us - s[i].at_us < 5000000) break;
        worst_window = std::min(worst_window, double(j - i) / 5.0);
    }
    // The rate divides intervals, not frames, by the span: 101 frames over 4 s are 100 intervals,
    // or 25.00 fps.
    std::printf(
        "client %d: %.1f s, %zu frames shown, %.2f fps (worst 5-s window %.1f), frames missed "
        "%lld, repeated %lld, unreadable %d\n",
        index, span_s, s.size(), double(s.size() - 1) / span_s,
        worst_window > 1e8 ? 0.0 : worst_window, static_cast<long long>(missed),
        static_cast<long long>(repeated), w.unreadable);
    std::printf(
        "  shown-frame interval ms p10/median/p90/max %lld/%lld/%lld/%lld, gaps > 120 ms: %lld\n",
        static_cast<long long>(Percentile(gaps, 10)), static_cast<long long>(Percentile(gaps, 50)),
        static_cast<long long>(Percentile(gaps, 90)), static_cast<long long>(worst_gap),
        static_cast<long long>(over_120));
    std::printf("  delay ms (recorder frame time to view) p10/median/p90/max %lld/%lld/%lld/%lld\n",
                static_cast<long long>(Percentile(delays, 10)),
                static_cast<long long>(Percentile(delays, 50)),
                static_cast<long long>(Percentile(delays, 90)),
                static_cast<long long>(Percentile(delays, 100)));
    if (!w.switch_ms.empty()) {
        std::printf("  camera switch ms (%zu): median %lld, worst %lld\n", w.switch_ms.size(),
                    static_cast<long long>(Percentile(w.switch_ms, 50)),
                    static_cast<long long>(Percentile(w.switch_ms, 100)));
    }
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 30, switch_every = 0, settle = 3;
    int tick_ms = 30, clients = 1, camera = 0;
    std::string host = "127.0.0.1";
    int port = 0;
    for (int i = 1; i < argc; ++i) {
        // Consumes the following argument. If there is none, v keeps its value, so a trailing
        // --seconds leaves the 30 in place.
        auto next = [&](double& v) {
            if (i + 1 < argc) v = std::atof(argv[++i]);
        };
        double v = 0;
        if (std::strcmp(argv[i], "--seconds") == 0) {
            next(seconds);
        } else if (std::strcmp(argv[i], "--tick-ms") == 0) {
            next(v);
            tick_ms = static_cast<int>(v);
        } else if (std::strcmp(argv[i], "--clients") == 0) {
            next(v);
            clients = std::max(1, static_cast<int>(v));
        } else if (std::strcmp(argv[i], "--camera") == 0) {
            next(v);
            // Wraps into 0 to 15, in line with the 16 channels set up below: 17 becomes 1.
            camera = static_cast<int>(v) & 15;
        } else if (std::strcmp(argv[i], "--switch-every") == 0) {
            // Splits at the last colon, so a host that contains colons itself stays whole.
            next(switch_every);
        } else if (const char* colon = std::strrchr(argv[i], ':'); colon != nullptr) {
            host.assign(argv[i], static_cast<size_t>(colon - argv[i]));
            port = std::atoi(colon + 1);
        } else {
            std::fprintf(stderr,
                         "usage: live_watch [--seconds N] [--tick-ms N] [--clients N] "
                         "[--camera N] [--switch-every S] [HOST:PORT]\n");
            return 2;
        }
    }
    std::unique_ptr<sim::Recorder> recorder;
    if (port == 0) {
        sim::RecorderOptions o;
        // Leaves the choice of port to the system; the real one is read back through Port() after
        // Start.
        o.port = 0;
        o.accounts = {{"admin", "1234"}};
        o.channels = 16;
        // Raises the recorder's limit when more watchers are asked for, but never lowers its
        // default.
        o.max_clients = std::max(o.max_clients, clients);
        recorder = std::make_unique<sim::Recorder>(o);
        std::string error;
        if (!recorder->Start(&error)) {
            std::fprintf(stderr, "recorder: %s\n", error.c_str());
            return 1;
        }
        port = recorder->Port();
    }
    // Has to match the recorder's frame rate, because frame numbers, missed counts and delays are
    // computed from it.
    const int fps = 25;
    // Declared after recorder, so on return the engines are destroyed before the recorder they
    // talk to.
    std::vector<std::unique_ptr<Watcher>> watchers;
    for (int i = 0; i < clients; ++i) {
        auto w = std::make_unique<Watcher>();
        w->camera = camera;
        if (!Connect(*w, host, static_cast<uint16_t>(port))) {
            std::fprintf(stderr, "client %d: cannot connect to %s:%d\n", i, host.c_str(), port);
            return 1;
        }
        watchers.push_back(std::move(w));
    }
    const int64_t start = Now_Us();
    // The first switch comes 5 s in, whatever --switch-every says, which leaves time for login and
    // a first picture.
    int64_t next_tick = start, next_switch = start + static_cast<int64_t>(5e6);
    while (Now_Us() - start < static_cast<int64_t>(seconds * 1e6)) {
        for (auto& w : watchers) {
            Timer10ms_Loop(*w->engine);
            After_Tick(*w, fps);
        }
        if (switch_every > 0 && Now_Us() >= next_switch) {
            next_switch += static_cast<int64_t>(switch_every * 1e6);
            for (auto& w : watchers) {
                // Cycles through cameras 0 to 3: 3 goes back to 0, and a start at camera 9 goes to
                // 10 & 3 = 2.
                w->camera = (w->camera + 1) & 3;
                Press_Camera(*w, w->camera);
            }
        }
        // Deadlines advance from the previous deadline, so the work done does not stretch the
        // period: with 30 ms ticks and 12 ms of work, the sleep is 18 ms.
        next_tick += tick_ms * 1000;
        const int64_t wait = next_tick - Now_Us();
        if (wait > 0) {
            timespec ts{wait / 1000000, (wait % 1000000) * 1000};
            nanosleep(&ts, nullptr);
        } else {
            next_tick = Now_Us();  // a late tick does not make the next ones hurry
        }
    }
    for (size_t i = 0; i < watchers.size(); ++i) Report(*watchers[i], int(i), settle);
    if (recorder) {
        const sim::RecorderStats st = recorder->Stats();
        std::printf("recorder: %llu video units sent, %llu protocol errors\n",
                    static_cast<unsigned long long>(st.video_units_sent),
                    static_cast<unsigned long long>(st.protocol_errors));
        for (const sim::SessionInfo& s : recorder->Sessions()) {
            std::printf("  session %u: %llu requests, %llu units, %llu skipped frames\n", s.session,
                        static_cast<unsigned long long>(s.requests),
                        static_cast<unsigned long long>(s.video_units_sent),
                        static_cast<unsigned long long>(s.frames_skipped));
        }
    }
    return 0;
}
