// Writing a 20-minute 704 x 576, 25 fps recording from units already in
// memory into a backup movie, against plain sequential writes of the same
// number of bytes into the same folder in the same run. The movie writer
// opens, seeks, writes and closes the file for every sample; the figure to
// watch is movie bytes a second over plain bytes a second ("ratio").
//
// Usage: bench_movie_write [--benchmark_...] (the folder is $TMPDIR or /tmp;
// set VISTREL_BENCH_DIR to measure another disk).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/A_Function.h"
#include "core/bytes.h"
#include "media/frame_head.h"
#include "movie/qt_format.h"
#include "movie/qt_samples.h"
#include "sim/video/live_video.h"

namespace {

using Unit = std::vector<uint8_t>;
constexpr uint32_t kFps = 25;
constexpr uint32_t kSeconds = 20 * 60;
constexpr uint32_t kEncodedSeconds = 10;  // encoded once, then repeated with new stamps
constexpr uint32_t kStart = 800000000;

// 20 minutes of units: ten seconds of real pictures, repeated with the heads'
// stamps moved on, so that the writer sees a recording without gaps.
const std::vector<Unit>& Recording() {
    static const std::vector<Unit> units = [] {
        std::vector<Unit> encoded;
        vistrel::sim::Live_Video video(16, 704, 576, int(kFps), int(kFps));
        video.Set_View(0, 0, 1);
        for (uint32_t s = 0; s < kEncodedSeconds; ++s) {
            for (uint32_t f = 0; f < kFps; ++f) encoded.push_back(video.Next_Unit(kStart + s, f));
        }
        std::vector<Unit> out;
        out.reserve(size_t(kSeconds) * kFps);
        for (uint32_t s = 0; s < kSeconds; ++s) {
            for (uint32_t f = 0; f < kFps; ++f) {
                Unit u = encoded[(s % kEncodedSeconds) * kFps + f];
                vistrel::put_u32le(u.data() + vistrel::kFHeadStampAt, kStart + s);
                out.push_back(std::move(u));
            }
        }
        return out;
    }();
    return units;
}

std::filesystem::path Bench_File(const char* name) {
    const char* dir = std::getenv("VISTREL_BENCH_DIR");
    const std::filesystem::path base = dir ? dir : std::filesystem::temp_directory_path();
    return base / (std::string(name) + "_" + std::to_string(::getpid()) + ".mov");
}

uint64_t Movie_Write(std::vector<Unit>& units, const std::filesystem::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fclose(f);
    static vistrel::QT_Writer w;  // large tables: not on the stack
    vistrel::INet_BackUp_Init(w, path.c_str(), kStart, kStart + kSeconds + 1, nullptr);
    for (Unit& u : units) {
        const vistrel::H_File_Head_rec_H head =
            vistrel::Read_FHead_Rec(vistrel::fixed_bytes<vistrel::kFrameHeadSize>(u.data()));
        if (vistrel::check_file_size_one(w, head) != 0) break;
        (void)vistrel::Frame_Data_Adjust(w, u.data(), uint32_t(u.size()));
    }
    if (vistrel::QT_Finish_File(w) != 0) return 0;
    return w.QTI.pos;
}

uint64_t Plain_Write(const std::vector<Unit>& units, const std::filesystem::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    uint64_t bytes = 0;
    for (const Unit& u : units) bytes += std::fwrite(u.data(), 1, u.size(), f);
    return std::fclose(f) == 0 ? bytes : 0;
}

// Both in one loop, so that the disk and the cache are the same for both.
void BM_MovieVersusPlainWrites(benchmark::State& state) {
    std::vector<Unit> units = Recording();
    const auto movie = Bench_File("bench_movie"), plain = Bench_File("bench_plain");
    double movie_s = 0, plain_s = 0;
    uint64_t movie_bytes = 0, plain_bytes = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        movie_bytes = Movie_Write(units, movie);
        auto t1 = std::chrono::steady_clock::now();
        plain_bytes = Plain_Write(units, plain);
        auto t2 = std::chrono::steady_clock::now();
        movie_s += std::chrono::duration<double>(t1 - t0).count();
        plain_s += std::chrono::duration<double>(t2 - t1).count();
        if (movie_bytes == 0 || plain_bytes == 0) state.SkipWithError("a write failed");
    }
    std::filesystem::remove(movie);
    std::filesystem::remove(plain);
    const double n = double(state.iterations());
    state.counters["movie_MBps"] = double(movie_bytes) * n / movie_s / 1e6;
    state.counters["plain_MBps"] = double(plain_bytes) * n / plain_s / 1e6;
    state.counters["ratio"] = (double(movie_bytes) / movie_s) / (double(plain_bytes) / plain_s);
    state.counters["movie_MB"] = double(movie_bytes) / 1e6;
}
BENCHMARK(BM_MovieVersusPlainWrites)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
