// Decoding and composing a 704 x 576, 25 fps stream of the simulated
// recorder, against plain libavcodec decoding of the same frames in the same
// run (libavcodec's own buffers, no composition). The pipeline's cost over
// the bare decode is the colour conversion, the placement and the decoder
// memory's hand-out.
#include <benchmark/benchmark.h>

#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include "core/bytes.h"
#include "core/engine.h"
#include "core/headless_window.h"
#include "core/time_source.h"
#include "media/arm.h"
#include "media/h264_header.h"
#include "media/inetplayer.h"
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

// state.range(0): 1 composes into the frame buffer, 0 decodes through the
// adapter and its memory only (no frame buffer bound, so nothing is drawn).
void BM_Pipeline_Decode_Compose(benchmark::State& state) {
    const std::vector<Frame>& frames = Stream();
    vistrel::ManualTimeSource time;
    vistrel::HeadlessWindow window;
    auto e = std::make_unique<vistrel::Engine>(time, window);
    vistrel::Decode_File2(*e, 0);
    vistrel::Decode_File2(*e, 1);
    vistrel::ARM_Init(*e, 704, 576);
    e->draw_image.rgb = state.range(0) != 0 ? window.Video_Pixels() : nullptr;
    int64_t pictures = 0;
    for (auto _ : state) {
        for (const Frame& f : frames) {
            pictures += vistrel::display_video(*e, f.data(), int32_t(f.size()), 0);
        }
    }
    state.SetItemsProcessed(pictures);
    state.counters["pictures_per_pass"] = double(pictures) / double(state.iterations());
    state.counters["max_slots_in_use"] = e->inet_decoder.arm.max_in_use[0];
    state.counters["block_MiB"] = double(e->inet_decoder.arm.block_size) / (1 << 20);
}

void BM_Bare_Libavcodec_Decode(benchmark::State& state) {
    const std::vector<Frame>& frames = Stream();
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->thread_count = 1;
    c->flags |= AV_CODEC_FLAG_LOW_DELAY;
    av_opt_set_int(c, "is_avc", 1, AV_OPT_SEARCH_CHILDREN);
    av_opt_set_int(c, "nal_length_size", 4, AV_OPT_SEARCH_CHILDREN);
    avcodec_open2(c, codec, nullptr);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    std::vector<Frame> padded = frames;
    for (Frame& f : padded) f.resize(f.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    int64_t pictures = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < frames.size(); ++i) {
            packet->data = padded[i].data();
            packet->size = int(frames[i].size());
            avcodec_send_packet(c, packet);
            while (avcodec_receive_frame(c, frame) == 0) {
                ++pictures;
                av_frame_unref(frame);
            }
        }
    }
    state.SetItemsProcessed(pictures);
    state.counters["pictures_per_pass"] = double(pictures) / double(state.iterations());
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&c);
}

BENCHMARK(BM_Bare_Libavcodec_Decode)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Repetitions(3);
BENCHMARK(BM_Pipeline_Decode_Compose)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
