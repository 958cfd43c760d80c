// wall_watch HOST:PORT...: the cost of a wall of that many recorders in one
// process. Each recorder gets a Wall_Tile (its own engine), all ticked every
// 30 ms on this one thread as the wall window does (without painting); after
// a warm-up of 3 s it counts for SECONDS (env WALL_SECONDS, default 10) the
// pictures of every tile (new strips) and the longest gap between two, and
// prints the process's CPU (user + system, % of one core) and its peak
// resident memory. The recorders run elsewhere (vistrel-recorder --instances
// N, pinned to other cores), account ad:pw9.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/time_source.h"
#include "engine/engine.h"
#include "media/mobile_service.h"
#include "shell/wall_tile.h"
#include "sim/video/strip.h"

using namespace vistrel;
using Clock = std::chrono::steady_clock;

namespace {

double Cpu_Seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Count {
    sim::Strip last;
    bool have = false;
    int pictures = 0;
    Clock::time_point at;
    double worst_gap_ms = 0;
};

bool Strip_Of(Wall_Tile& t, sim::Strip& s) {
    const uint8_t* p = t.Live_Pixels();
    if (p == nullptr) return false;
    const DRAW_IMAGE_STRUCT_H& d = t.engine().draw_image;
    const int x = d.frame_w > d.pic_w ? int(d.frame_w - d.pic_w) / 2 : 0;
    const int y = d.frame_h > d.pic_h ? int(d.frame_h - d.pic_h) / 2 : 0;
    return sim::Read_Strip_At(p, kVideoFrameStride, x, y, int(d.pic_w), int(d.pic_h), &s);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: wall_watch HOST:PORT...\n");
        return 2;
    }
    const char* env = std::getenv("WALL_SECONDS");
    const int seconds = env ? std::atoi(env) : 10;
    SystemTimeSource time;
    std::vector<std::unique_ptr<Wall_Tile>> tiles;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const size_t colon = a.rfind(':');
        DVR_Entry e{"R" + std::to_string(i), a.substr(0, colon),
                    uint32_t(std::stoul(a.substr(colon + 1))), "ad", "pw9"};
        tiles.push_back(std::make_unique<Wall_Tile>(time, e));
        tiles.back()->Start();
    }
    std::vector<Count> counts(tiles.size());
    auto tick_for = [&](double s, bool count) {
        const auto end = Clock::now() + std::chrono::duration<double>(s);
        auto next = Clock::now();
        while (Clock::now() < end) {
            for (size_t i = 0; i < tiles.size(); ++i) {
                tiles[i]->Tick();
                sim::Strip st;
                if (!count || !Strip_Of(*tiles[i], st)) continue;
                Count& c = counts[i];
                if (c.have && st == c.last) continue;
                const auto now = Clock::now();
                if (c.have) {
                    c.worst_gap_ms =
                        std::max(c.worst_gap_ms,
                                 std::chrono::duration<double, std::milli>(now - c.at).count());
                }
                c.have = true;
                c.last = st;
                c.at = now;
                ++c.pictures;
            }
            next += std::chrono::milliseconds(30);  // the wall window's tick
            std::this_thread::sleep_until(next);
        }
    };
    tick_for(3, false);
    const double cpu0 = Cpu_Seconds();
    tick_for(seconds, true);
    const double cpu = Cpu_Seconds() - cpu0;
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    int min_pictures = 1 << 30;
    double worst = 0;
    for (const Count& c : counts) {
        min_pictures = std::min(min_pictures, c.pictures);
        worst = std::max(worst, c.worst_gap_ms);
    }
    std::printf(
        "recorders %zu  cpu %.1f %%  peak rss %ld MiB  lowest fps %.1f  worst gap %.0f ms\n",
        tiles.size(), 100.0 * cpu / seconds, u.ru_maxrss / 1024, double(min_pictures) / seconds,
        worst);
    return 0;
}
