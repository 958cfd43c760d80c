// The simulated recorder's live stream: time to make one frame unit
// (picture, libx264 encoding on one thread, slice rewrite) per view, against
// the frame interval a live stream needs (40 ms at 25 frames per second).
#include <benchmark/benchmark.h>

#include "sim/video/live_video.h"

namespace vistrel::sim {
namespace {

constexpr uint32_t kStamp = 847'000'000;

void BM_Live_Unit(benchmark::State& state) {
    const int split_mode = static_cast<int>(state.range(0));
    Live_Video video(16, 704, 576, 25, 25);
    if (!video.Ok()) {
        state.SkipWithError(video.Error().c_str());
        return;
    }
    video.Set_View(split_mode, 0, 3);
    uint32_t n = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<uint8_t>& unit = video.Next_Unit(kStamp + n / 25, n % 25);
        if (unit.empty()) {
            state.SkipWithError(video.Error().c_str());
            return;
        }
        bytes += unit.size();
        ++n;
    }
    state.counters["frames_per_s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
    state.counters["kbit_per_s_at_25fps"] = double(bytes) * 8 * 25 / 1000 / double(n ? n : 1);
}
BENCHMARK(BM_Live_Unit)->ArgName("split_mode")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The full picture of a view, drawn from scratch (what a test pays to render
// the picture a frame showed).
void BM_Render_View(benchmark::State& state) {
    I420_Picture pic;
    pic.width = 704;
    pic.height = 576;
    pic.y.resize(704 * 576);
    pic.u.resize(352 * 288);
    pic.v.resize(352 * 288);
    uint32_t n = 0;
    for (auto _ : state) {
        Render_View(pic, 16, static_cast<int>(state.range(0)), 0, 3, kStamp, n++ % 25, 25);
        benchmark::DoNotOptimize(pic.y.data());
    }
}
BENCHMARK(BM_Render_View)->ArgName("split_mode")->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vistrel::sim

BENCHMARK_MAIN();
