// Forced repaints of the 324 × 640 control panel (every element composed,
// the canvas converted to RGBA where it changed), with nothing, one key or
// everything changed since the last repaint, and the writes alone that a
// repaint from scratch cannot do without. The shipped skin is used when it has
// been built, otherwise a generated panel of the same size and key count.
// A repaint must touch no file and allocate nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/time_source.h"
#include "engine/engine.h"
#include "engine/headless_window.h"
#include "skin/UI_A_Variable.h"
#include "skin/YUV2.h"
#include "skin/YUV2_Paint.h"
#include "skin/YUV2_RGBA.h"
#include "skin_writer.h"

namespace {

std::atomic<long> g_allocations{0};

}  // namespace

// Counts every allocation, so the benchmark can show a repaint makes none.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

using vistrel::testing::Crowded_Panel_Skin;
using vistrel::testing::Image_Def;
using vistrel::testing::Key_Def;
using vistrel::testing::Luma;
using vistrel::testing::Panel_Skin;
using vistrel::testing::Skin_Writer;

// A generated panel: 95 keys of sprites, numbers and a grid, like the main page.
std::string Generated_Panel() {
    Skin_Writer s = Panel_Skin(324, 640, 0x30, 700);
    for (int y = 22; y < 662; ++y) {
        for (int x = 0; x < 324; ++x) s.Set_Pixel(x, y, Luma(static_cast<uint8_t>(x ^ y)));
    }
    s.Add_Image({"Key", 40, 24, 330, 22, 3, 1, 1, 9000, 0, 1});
    s.Add_Image({"Digit", 8, 12, 330, 60, 10, 1, 1, 0, 0, 0});
    s.Fill(290, 22, 200, 60, Luma(0xA0));
    Key_Def grid{"Grid", "Key", "Root", 0, -200, 16};
    grid.grid_cols = 4;
    grid.gap_x = 4;
    grid.gap_y = 4;
    grid.input = "IE_CH#ADN";
    grid.output = "IE_CH#SD";
    s.Add_Key(grid);
    Key_Def label{"Label", "Digit", "Grid"};
    label.number_base = 1;
    s.Add_Key(label);
    for (int i = 0; i < 93; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "K%d", i);
        Key_Def k{name, "Key", "Root", static_cast<int16_t>(-120 + 40 * (i % 7)),
                  static_cast<int16_t>(-80 + 26 * (i / 7))};
        k.input = "1#CS";
        k.output = "IE_Logo#SD";
        s.Add_Key(k);
    }
    const std::string path = "/tmp/vistrel-bench-panel.YUV2";
    s.Write(path);
    return path;
}

// An engine with the skin at `path` loaded and painted once (the first paint
// looks at the file); null when the skin does not load.
struct Bench_Panel {
    vistrel::ManualTimeSource time;
    vistrel::HeadlessWindow window;
    std::unique_ptr<vistrel::Engine> engine;

    explicit Bench_Panel(const std::string& path)
        : engine(std::make_unique<vistrel::Engine>(time, window)) {
        vistrel::Engine& e = *engine;
        e.YUV_ptr = window.Panel_Pixels();
        std::snprintf(e.YUV2_FileName, sizeof e.YUV2_FileName, "%s", path.c_str());
        vistrel::Init_UI_Main_Doing(e);
        vistrel::Load_YUV2(e, e.YUV2_FileName);
        if (e.yuv2.Ctrl_YUV2.slots == 0) {
            engine.reset();
            return;
        }
        vistrel::Paint_YUV2(e, 1);
    }
};

// Runs `body` on the engine of the panel at `path`, or marks the benchmark
// skipped when the skin does not load.
template <typename Body>
void With_Panel(benchmark::State& state, const std::string& path, Body body) {
    Bench_Panel panel(path);
    if (!panel.engine) {
        state.SkipWithError("skin did not load");
        return;
    }
    body(*panel.engine);
}

// Times `work` on the loaded panel and counts what it allocates. Each
// iteration also copies the panel's pixels once, timed on its own, so that
// repaint_over_memcpy compares the two under the same cache and load.
template <typename Work>
void Time_Work(benchmark::State& state, vistrel::Engine& e, Work work) {
    using Clock = std::chrono::steady_clock;
    // The shipped panel's pixels: 324 x 640, 4 bytes each.
    const size_t panel_bytes = std::min<size_t>(324 * 640 * 4, e.window.Panel_Pixels_Size());
    std::vector<uint8_t> copy(panel_bytes);
    Clock::duration paint{}, memcpy_time{};
    const long allocations = g_allocations.load();
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        work();
        benchmark::DoNotOptimize(e.YUV_ptr[0]);
        const Clock::time_point t1 = Clock::now();
        std::memcpy(copy.data(), e.YUV_ptr, panel_bytes);
        benchmark::DoNotOptimize(copy[panel_bytes / 2]);
        memcpy_time += Clock::now() - t1;
        paint += t1 - t0;
    }
    state.counters["allocations"] = static_cast<double>(g_allocations.load() - allocations);
    const double n = static_cast<double>(state.iterations());
    state.counters["repaint_us"] = std::chrono::duration<double, std::micro>(paint).count() / n;
    state.counters["memcpy_us"] =
        std::chrono::duration<double, std::micro>(memcpy_time).count() / n;
    state.counters["repaint_over_memcpy"] =
        static_cast<double>(paint.count()) / static_cast<double>(memcpy_time.count());
}

// Forced repaints; `before` runs ahead of each one, inside the timed part.
template <typename Before>
void Time_Repaints(benchmark::State& state, vistrel::Engine& e, Before before) {
    Time_Work(state, e, [&] {
        before();
        vistrel::Paint_YUV2(e, 1);
    });
    state.counters["visits"] = static_cast<double>(e.yuv2_paint.visits);
}

std::string Panel_Path() {
#ifdef VISTREL_SHIPPED_SKIN
    std::string path = VISTREL_SHIPPED_SKIN;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        return path;
    }
#endif
    return Generated_Panel();
}

// What changes between two repaints: nothing (a forced repaint of the same
// panel), one key (a camera key of the main page lit and unlit, as the
// recorder's answers do), or everything (the canvas and its output
// forgotten, as after loading a skin or switching pages).
enum class Change { none, one_key, everything };

void Repaint(benchmark::State& state, Change change) {
    const std::string path = Panel_Path();
    With_Panel(state, path, [&](vistrel::Engine& e) {
        // Sixteen camera keys shown; the first one's state flips.
        const vistrel::UI_Var_Ref channels = vistrel::Get_Var_Binding(e, "IE_M_CH#SD");
        const vistrel::UI_Var_Ref keys = vistrel::Get_Var_Binding(e, "IE_CH#ADN");
        if (channels.address == nullptr || keys.address == nullptr) {
            state.SkipWithError("no camera keys");
            return;
        }
        *channels.address = 16;
        vistrel::Paint_YUV2(e, 1);
        Time_Repaints(state, e, [&] {
            if (change == Change::one_key) {
                keys.address[0] ^= 1;
            } else if (change == Change::everything) {
                vistrel::Steps_Forget(e.yuv2_paint.steps);
            }
        });
        state.counters["elements"] = e.yuv2.Ctrl_YUV2.total;
        const vistrel::YUV2_STEPS_STRUCT_H& steps = e.yuv2_paint.steps;
        state.counters["steps"] = static_cast<double>(steps.last.size());
        state.counters["rows_converted"] = steps.written.converted;
        state.counters["rows_copied"] = steps.written.copied;
        state.counters["rows_repeated"] = steps.written.repeated;
        state.SetLabel(path);
    });
}

void BM_Skin_Repaint_Nothing_Changed(benchmark::State& state) {
    Repaint(state, Change::none);
}
BENCHMARK(BM_Skin_Repaint_Nothing_Changed)->Unit(benchmark::kMicrosecond);

void BM_Skin_Repaint_One_Key(benchmark::State& state) {
    Repaint(state, Change::one_key);
}
BENCHMARK(BM_Skin_Repaint_One_Key)->Unit(benchmark::kMicrosecond);

void BM_Skin_Repaint_From_Scratch(benchmark::State& state) {
    Repaint(state, Change::everything);
}
BENCHMARK(BM_Skin_Repaint_From_Scratch)->Unit(benchmark::kMicrosecond);

// The least a repaint from scratch writes, with nothing composed or
// converted: the whole canvas (2 bytes a pixel) and the whole RGBA output,
// each set once. Added to the visits of an unchanged repaint, it is the
// floor under a repaint from scratch that composes the whole canvas and
// then converts it.
void BM_Skin_Write_Floor(benchmark::State& state) {
    With_Panel(state, Panel_Path(), [&](vistrel::Engine& e) {
        uint8_t* canvas = e.yuv2_paint.ARM_Mem.get();
        const size_t canvas_bytes =
            size_t(e.yuv2_paint.canvas_w) * size_t(e.yuv2_paint.canvas_h) * 2;
        const size_t output_bytes = std::min(canvas_bytes * 2, e.window.Panel_Pixels_Size());
        uint8_t value = 0;
        Time_Work(state, e, [&] {
            ++value;
            std::memset(canvas, value, canvas_bytes);
            benchmark::DoNotOptimize(canvas[canvas_bytes / 2]);
            std::memset(e.YUV_ptr, value, output_bytes);
        });
    });
}
BENCHMARK(BM_Skin_Write_Floor)->Unit(benchmark::kMicrosecond);

// Every canvas row converted to RGBA, none repeated or copied: what each row
// a repaint must convert costs (row_ns).
void BM_Skin_Convert_Every_Row(benchmark::State& state) {
    With_Panel(state, Panel_Path(), [&](vistrel::Engine& e) {
        const uint8_t* canvas = e.yuv2_paint.ARM_Mem.get();
        const size_t w = size_t(e.yuv2_paint.canvas_w);
        if (w % 2 != 0) {
            // Odd-width rows start inside a macropixel: not whole pairs.
            state.SkipWithError("odd-width panel");
            return;
        }
        const size_t h =
            std::min(size_t(e.yuv2_paint.canvas_h), e.window.Panel_Pixels_Size() / (w * 4));
        Time_Work(state, e, [&] {
            for (size_t r = 0; r < h; ++r) {
                vistrel::Macropixels_To_RGBA(canvas + r * w * 2, w / 2, e.YUV_ptr + r * w * 4,
                                             false);
            }
        });
        state.counters["row_ns"] = state.counters["repaint_us"] * 1000.0 / static_cast<double>(h);
    });
}
BENCHMARK(BM_Skin_Convert_Every_Row)->Unit(benchmark::kMicrosecond);

// A format-legal skin with the largest instance counts: a repaint costs what
// the canvas can show, not what the counts say.
void BM_Skin_Repaint_Crowded(benchmark::State& state) {
    const std::string path = "/tmp/vistrel-bench-crowded.YUV2";
    Crowded_Panel_Skin().Write(path);
    With_Panel(state, path, [&](vistrel::Engine& e) { Time_Repaints(state, e, [] {}); });
}
BENCHMARK(BM_Skin_Repaint_Crowded)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
