// Colour conversion and placement of one 704 x 576 picture into the video
// frame buffer, against libswscale's yuv420p -> rgb24 conversion of the same
// planes into the same buffer in the same run.
#include <benchmark/benchmark.h>

#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#include "core/time_source.h"
#include "engine/engine.h"
#include "engine/headless_window.h"
#include "media/mobile_service.h"
#include "media/yuv_to_rgb.h"

namespace {

// Times three ways of turning the same synthetic YUV 4:2:0 picture into RGB24: the engine's
// Play_Mode_0, the reference converter and sws_scale. Each benchmark builds its planes and its
// target before the timed loop, so the loop holds the conversion alone. One iteration counts as
// one item, so items per second read as pictures per second.
constexpr int kW = 704;
constexpr int kH = 576;

struct Planes {
    std::vector<uint8_t> y = std::vector<uint8_t>(kW * kH);
    // Chroma is halved in both directions, 352 x 288 = 101376 bytes a plane, which is why the
    // chroma strides below are kW / 2.
    std::vector<uint8_t> u = std::vector<uint8_t>(kW * kH / 4);
    std::vector<uint8_t> v = std::vector<uint8_t>(kW * kH / 4);
    Planes() {
        // The i / kW term shifts every row: y[0] is 0, and y[704], the start of row 1, is (4928 +
        // 1) & 0xFF = 65.
        for (int i = 0; i < kW * kH; ++i) y[size_t(i)] = uint8_t((i * 7 + i / kW) & 0xFF);
        for (int i = 0; i < kW * kH / 4; ++i) {
            u[size_t(i)] = uint8_t((i * 3) & 0xFF);
            v[size_t(i)] = uint8_t((i * 5 + 17) & 0xFF);
        }
    }
};

void BM_Compose_Play_Mode_0(benchmark::State& state) {
    const Planes p;
    vistrel::ManualTimeSource time;
    vistrel::HeadlessWindow window;
    auto e = std::make_unique<vistrel::Engine>(time, window);
    // Play_Mode_0 has no target argument; it draws through this pointer, so it has to be bound
    // before the loop.
    e->draw_image.rgb = window.Video_Pixels();
    for (auto _ : state) {
        vistrel::Play_Mode_0(*e, p.y.data(), p.u.data(), p.v.data(), kW, kW / 2, kW, kH);
        benchmark::DoNotOptimize(e->draw_image.rgb[1000]);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Compose_Reference_Formula(benchmark::State& state) {
    const Planes p;
    std::vector<uint8_t> frame(vistrel::kVideoFrameStride * vistrel::kVideoFrameHeight);
    const vistrel::YUV420_Planes planes{p.y.data(), p.u.data(), p.v.data(), kW, kW / 2};
    for (auto _ : state) {
        vistrel::YUV420_To_RGB24_Reference(planes, 0, 0, kW, kH, frame.data(),
                                           int32_t(vistrel::kVideoFrameStride));
        benchmark::DoNotOptimize(frame[1000]);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Swscale_Yuv420p_Rgb24(benchmark::State& state) {
    const Planes p;
    std::vector<uint8_t> frame(vistrel::kVideoFrameStride * vistrel::kVideoFrameHeight);
    // Source and target sizes are equal, so nothing is scaled, and the context is set up once
    // outside the timing.
    SwsContext* sws = sws_getContext(kW, kH, AV_PIX_FMT_YUV420P, kW, kH, AV_PIX_FMT_RGB24,
                                     SWS_BILINEAR, nullptr, nullptr, nullptr);
    const uint8_t* src[3] = {p.y.data(), p.u.data(), p.v.data()};
    const int src_stride[3] = {kW, kW / 2, kW / 2};
    uint8_t* dst[1] = {frame.data()};
    // Rows lie as far apart as in the reference benchmark's buffer, which keeps the memory layout
    // comparable.
    const int dst_stride[1] = {int(vistrel::kVideoFrameStride)};
    for (auto _ : state) {
        sws_scale(sws, src, src_stride, 0, kH, dst, dst_stride);
        benchmark::DoNotOptimize(frame[1000]);
    }
    state.SetItemsProcessed(state.iterations());
    sws_freeContext(sws);
}

BENCHMARK(BM_Swscale_Yuv420p_Rgb24)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Compose_Play_Mode_0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Compose_Reference_Formula)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
