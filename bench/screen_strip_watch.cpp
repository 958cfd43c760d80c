// screen_strip_watch: reads the simulated recorder's strip off the screen.
// Grabs the strip's rows of a picture shown at X,Y (W x H pixels, unscaled)
// on the X display every few milliseconds and prints one line whenever a new
// frame appears there, in the form of the client's paint log ("monotonic µs,
// the recorder clock's ms, strip stamp, frame number, camera, split mode"),
// for scripts/live-figures. It watches any program's window the same way,
// so the client and another player are measured by one yardstick.
//
//   screen_strip_watch X Y W H [--seconds N] [--every-ms N]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sim/stamp.h"
#include "sim/video/strip.h"

namespace {

int64_t Now_Us() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1000000 + ts.tv_nsec / 1000;
}

void Sleep_Us(int64_t us) {
    timespec ts{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
    nanosleep(&ts, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: screen_strip_watch X Y W H [--seconds N] [--every-ms N]\n");
        return 2;
    }
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    const int w = std::atoi(argv[3]), h = std::atoi(argv[4]);
    double seconds = 30, every_ms = 2;
    for (int i = 5; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
        if (std::strcmp(argv[i], "--every-ms") == 0) every_ms = std::atof(argv[i + 1]);
    }
    if (w <= 0 || h <= 0) return 2;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "screen_strip_watch: no X display\n");
        return 1;
    }
    // The strip's rows lie between 34/36 and 36/36 of the picture's height:
    // only that band is grabbed, from a little above it.
    const int band_top = h * 33 / 36;
    const int band_h = h - band_top;
    const int screen = DefaultScreen(display);
    XShmSegmentInfo shm{};
    XImage* image =
        XShmCreateImage(display, DefaultVisual(display, screen),
                        static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, nullptr,
                        &shm, static_cast<unsigned>(w), static_cast<unsigned>(band_h));
    if (image == nullptr || image->bits_per_pixel != 32) {
        std::fprintf(stderr, "screen_strip_watch: needs a 24- or 32-bit display with MIT-SHM\n");
        return 1;
    }
    shm.shmid =
        shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * band_h, IPC_CREAT | 0600);
    shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
    shm.readOnly = False;
    XShmAttach(display, &shm);
    XSync(display, False);
    shmctl(shm.shmid, IPC_RMID, nullptr);
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3, 0);
    const Window root = RootWindow(display, screen);
    const int64_t end = Now_Us() + static_cast<int64_t>(seconds * 1e6);
    const auto step = static_cast<int64_t>(every_ms * 1000);
    vistrel::sim::Strip last;
    bool have_last = false;
    long grabs = 0;
    for (int64_t next = Now_Us(); next < end; next += step) {
        const int64_t now = Now_Us();
        if (next > now) Sleep_Us(next - now);
        if (!XShmGetImage(display, root, image, x, y + band_top, AllPlanes)) continue;
        ++grabs;
        const int64_t at = Now_Us();
        for (int row = 0; row < band_h; ++row) {
            const auto* in =
                reinterpret_cast<const uint32_t*>(image->data + row * image->bytes_per_line);
            uint8_t* out = rgb.data() + (static_cast<size_t>(band_top + row) * w) * 3;
            for (int col = 0; col < w; ++col, out += 3) {
                out[0] = static_cast<uint8_t>(in[col] >> 16);
                out[1] = static_cast<uint8_t>(in[col] >> 8);
                out[2] = static_cast<uint8_t>(in[col]);
            }
        }
        vistrel::sim::Strip s;
        if (!vistrel::sim::Read_Strip(rgb.data(), w * 3, w, h, &s)) continue;
        if (have_last && s == last) continue;
        last = s;
        have_last = true;
        std::printf("%lld %lld %u %u %u %u\n", static_cast<long long>(at),
                    static_cast<long long>(vistrel::sim::Local_Clock_Ms()), s.stamp, s.frame_no,
                    s.camera, s.split_mode);
        std::fflush(stdout);
    }
    std::fprintf(stderr, "screen_strip_watch: %ld grabs in %.0f s\n", grabs, seconds);
    XShmDetach(display, &shm);
    shmdt(shm.shmaddr);
    XCloseDisplay(display);
    return 0;
}
