// Decoding and composing a 704 x 576, 25 fps stream of the simulated
// recorder, against plain libavcodec decoding of the same frames in the same
// run (libavcodec's own buffers, no composition). The pipeline's cost over
// the bare decode is the colour conversion, the placement and the decoder
// memory's hand-out.
#include <benchmark/benchmark.h>
#include <cstdlib>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "core/bytes.h"
#include "core/time_source.h"
#include "engine/engine.h"
#include "engine/headless_window.h"
#include "media/arm.h"
#include "media/h264_header.h"
#include "media/inetplayer.h"
#include "media/mobile_service.h"
#include "plain_decoder.h"
#include "sim/video/live_video.h"

namespace {

using Frame = std::vector<uint8_t>;
constexpr int kFrames = 100;  // four key-frame periods

// The recorder's units as the player hands them to the decoder.
const std::vector<Frame>& Stream() {
    static const std::vector<Frame> frames = [] {
        std::vector<Frame> out;
        vistrel::sim::Live_Video video(16, 704, 576, 25, 25);
        video.Set_View(0, 0, 0);
        for (uint32_t i = 0; i < kFrames; ++i) {
            const std::vector<uint8_t>& unit = video.Next_Unit(800000000 + i / 25, i % 25);
            Frame frame;
            if (((unit[0x0f] >> 4) & 3) == 0) {
                frame.resize(vistrel::kH264DataHeaderMaxSize);
                frame.resize(size_t(vistrel::Make_H264_Data_Header(
                    frame.data(), vistrel::kH264DataHeaderMaxSize, unit[0x0d], unit[0x0c])));
            }
            frame.insert(frame.end(), unit.begin() + 32, unit.end());
            // Both decoders get the same bytes: the whole NAL units, without
            // the unit's zero padding (which plain libavcodec rejects).
            size_t whole = 0;
            while (frame.size() - whole >= 4) {
                const uint32_t n = vistrel::get_u32be(frame.data() + whole);
                if (n == 0 || n > frame.size() - whole - 4) break;
                whole += 4 + n;
            }
            frame.resize(whole);
            out.push_back(std::move(frame));
        }
        return out;
    }();
    return frames;
}

// The client's pipeline: display_video on decoder instance 0 with the decoder
// memory, composing into the frame buffer unless `compose` is false (then no
// frame buffer is bound and nothing is drawn).
class Pipeline {
public:
    explicit Pipeline(bool compose) : e_(std::make_unique<vistrel::Engine>(time_, window_)) {
        vistrel::Decode_File2(*e_, 0);
        vistrel::Decode_File2(*e_, 1);
        if (vistrel::ARM_Init(*e_, 704, 576) != 0) std::abort();  // no decoder memory
        e_->draw_image.rgb = compose ? window_.Video_Pixels() : nullptr;
    }
    int64_t Decode_All(const std::vector<Frame>& frames) {
        int64_t pictures = 0;
        for (const Frame& f : frames) {
            pictures += vistrel::display_video(*e_, f.data(), int32_t(f.size()), 0);
        }
        return pictures;
    }
    // The same, composing each picture in a step of its own after the decode
    // (with the frame buffer unbound while decoding), timing both steps.
    int64_t Decode_Then_Compose(const std::vector<Frame>& frames, double& decode_s,
                                double& compose_s) {
        using Clock = std::chrono::steady_clock;
        int64_t pictures = 0;
        const vistrel::INET_OUTPUT_IMAGE_STRUCT_H& image = e_->inet_decoder.image[0];
        for (const Frame& f : frames) {
            e_->draw_image.rgb = nullptr;
            const Clock::time_point t0 = Clock::now();
            const int32_t shown = vistrel::display_video(*e_, f.data(), int32_t(f.size()), 0);
            const Clock::time_point t1 = Clock::now();
            if (shown == 1) {
                // The picture is still the decoder's reference, so its planes hold.
                e_->draw_image.rgb = window_.Video_Pixels();
                vistrel::Play_Mode_0(*e_, image.planes[0], image.planes[1], image.planes[2],
                                     image.stride[0], image.stride[1], image.width, image.height);
            }
            const Clock::time_point t2 = Clock::now();
            pictures += shown;
            decode_s += std::chrono::duration<double>(t1 - t0).count();
            compose_s += std::chrono::duration<double>(t2 - t1).count();
        }
        return pictures;
    }
    const vistrel::ARM_STRUCT_H& Memory() const { return e_->inet_decoder.arm; }

private:
    vistrel::ManualTimeSource time_;
    vistrel::HeadlessWindow window_;
    std::unique_ptr<vistrel::Engine> e_;
};

// Plain libavcodec: the same decoder settings, its own buffers, no
// composition; the frames padded once, outside the timed loops.
class Bare_Decoder {
public:
    Bare_Decoder() {
        for (const Frame& f : Stream())
            padded_.push_back(vistrel::testing::Plain_Decoder::Padded(f));
    }
    int64_t Decode_All(const std::vector<Frame>& frames) {
        int64_t pictures = 0;
        for (size_t i = 0; i < frames.size(); ++i) {
            pictures += decoder_.Decode_Padded(padded_[i].data(), int(frames[i].size()));
        }
        return pictures;
    }

private:
    vistrel::testing::Plain_Decoder decoder_;
    std::vector<Frame> padded_;
};

// state.range(0): 1 composes into the frame buffer, 0 decodes through the
// adapter and its memory only.
void BM_Pipeline_Decode_Compose(benchmark::State& state) {
    const std::vector<Frame>& frames = Stream();
    Pipeline pipeline(state.range(0) != 0);
    int64_t pictures = 0;
    for (auto _ : state) pictures += pipeline.Decode_All(frames);
    state.SetItemsProcessed(pictures);
    state.counters["pictures_per_pass"] = double(pictures) / double(state.iterations());
    state.counters["max_slots_in_use"] = pipeline.Memory().max_in_use[0];
    state.counters["block_MiB"] = double(pipeline.Memory().block_size) / (1 << 20);
}

void BM_Bare_Libavcodec_Decode(benchmark::State& state) {
    const std::vector<Frame>& frames = Stream();
    Bare_Decoder bare;
    int64_t pictures = 0;
    for (auto _ : state) pictures += bare.Decode_All(frames);
    state.SetItemsProcessed(pictures);
    state.counters["pictures_per_pass"] = double(pictures) / double(state.iterations());
}

// All three in turn within every iteration, so that a machine whose load
// drifts during the run weighs on them alike: the figure to read is
// overhead_pct, the pipeline's time per frame over the bare decode's;
// adapter_overhead_pct is the same without the composition (decoder memory
// and the adapter only). On a machine others share, overhead_median_pct
// (the median over iterations of each one's own ratio) is the steadier one.
void BM_Pipeline_Over_Bare_Interleaved(benchmark::State& state) {
    const std::vector<Frame>& frames = Stream();
    Bare_Decoder bare;
    Pipeline pipeline(true);
    Pipeline adapter(false);
    double bare_s = 0, pipeline_s = 0, adapter_s = 0;
    int64_t bare_pictures = 0, pipeline_pictures = 0, adapter_pictures = 0;
    std::vector<double> ratios;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        bare_pictures += bare.Decode_All(frames);
        const Clock::time_point t1 = Clock::now();
        pipeline_pictures += pipeline.Decode_All(frames);
        const Clock::time_point t2 = Clock::now();
        adapter_pictures += adapter.Decode_All(frames);
        const Clock::time_point t3 = Clock::now();
        bare_s += std::chrono::duration<double>(t1 - t0).count();
        pipeline_s += std::chrono::duration<double>(t2 - t1).count();
        adapter_s += std::chrono::duration<double>(t3 - t2).count();
        ratios.push_back(std::chrono::duration<double>(t2 - t1).count() /
                         std::chrono::duration<double>(t1 - t0).count());
    }
    std::sort(ratios.begin(), ratios.end());
    const double bare_ms = 1000 * bare_s / double(bare_pictures);
    const double pipeline_ms = 1000 * pipeline_s / double(pipeline_pictures);
    const double adapter_ms = 1000 * adapter_s / double(adapter_pictures);
    state.counters["bare_ms_per_frame"] = bare_ms;
    state.counters["pipeline_ms_per_frame"] = pipeline_ms;
    state.counters["overhead_pct"] = 100 * (pipeline_ms - bare_ms) / bare_ms;
    state.counters["adapter_overhead_pct"] = 100 * (adapter_ms - bare_ms) / bare_ms;
    if (!ratios.empty()) {
        state.counters["overhead_median_pct"] = 100 * (ratios[ratios.size() / 2] - 1);
    }
}

// Where the pipeline's time goes: the decode through the adapter and the
// composition, each per frame, with the bare decode in the same iteration.
// decode_over_bare_pct above 0 is the decode slowed by what the composition
// did to the caches.
void BM_Pipeline_Split(benchmark::State& state) {
    const std::vector<Frame>& frames = Stream();
    Bare_Decoder bare;
    Pipeline pipeline(true);
    double bare_s = 0, decode_s = 0, compose_s = 0;
    int64_t bare_pictures = 0, pictures = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        bare_pictures += bare.Decode_All(frames);
        const Clock::time_point t1 = Clock::now();
        bare_s += std::chrono::duration<double>(t1 - t0).count();
        pictures += pipeline.Decode_Then_Compose(frames, decode_s, compose_s);
    }
    const double bare_ms = 1000 * bare_s / double(bare_pictures);
    state.counters["bare_ms_per_frame"] = bare_ms;
    state.counters["decode_ms_per_frame"] = 1000 * decode_s / double(pictures);
    state.counters["compose_ms_per_frame"] = 1000 * compose_s / double(pictures);
    state.counters["decode_over_bare_pct"] =
        100 * (1000 * decode_s / double(pictures) - bare_ms) / bare_ms;
}

BENCHMARK(BM_Bare_Libavcodec_Decode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Pipeline_Decode_Compose)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Pipeline_Split)->Unit(benchmark::kMillisecond)->MinTime(4.0);
BENCHMARK(BM_Pipeline_Over_Bare_Interleaved)->Unit(benchmark::kMillisecond)->MinTime(4.0);

}  // namespace

BENCHMARK_MAIN();
