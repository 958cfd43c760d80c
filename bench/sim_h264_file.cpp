// Writes the simulated recorder's live stream as a raw H.264 file (Annex B)
// that any player reads: the same encoder, picture size, frame rate and
// views as the recorder's live source, with the client's own parameter sets
// in front of every key frame, as the client decodes it.
//   sim_h264_file OUT.h264 [--frames N] [--size WxH] [--fps F] [--view MODE,FIRST,CHANNEL]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "media/h264_header.h"
#include "sim/video/live_video.h"

namespace {

struct Options {
    const char* out = nullptr;
    int frames = 250;
    int width = 704;
    int height = 576;
    int fps = 25;
    int split_mode = 0;
    int split_first = 0;
    int channel = 0;
};

bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const bool value = i + 1 < argc;
        if (std::strcmp(a, "--frames") == 0 && value) {
            o.frames = std::atoi(argv[++i]);
        } else if (std::strcmp(a, "--size") == 0 && value) {
            if (std::sscanf(argv[++i], "%dx%d", &o.width, &o.height) != 2) return false;
        } else if (std::strcmp(a, "--fps") == 0 && value) {
            o.fps = std::atoi(argv[++i]);
        } else if (std::strcmp(a, "--view") == 0 && value) {
            if (std::sscanf(argv[++i], "%d,%d,%d", &o.split_mode, &o.split_first, &o.channel) !=
                3) {
                return false;
            }
        } else if (a[0] != '-' && o.out == nullptr) {
            o.out = a;
        } else {
            return false;
        }
    }
    return o.out != nullptr && o.frames > 0 && o.width > 0 && o.height > 0 && o.fps > 0;
}

// Each 4-byte big-endian length of `avc` becomes a start code; a zero
// length (the unit's padding) ends it.
void Append_Annex_B(const uint8_t* avc, size_t size, std::vector<uint8_t>& out) {
    static constexpr uint8_t kStart[4] = {0, 0, 0, 1};
    size_t pos = 0;
    while (size - pos >= 4) {
        const uint32_t n = uint32_t{avc[pos]} << 24 | uint32_t{avc[pos + 1]} << 16 |
                           uint32_t{avc[pos + 2]} << 8 | avc[pos + 3];
        if (n == 0 || n > size - pos - 4) break;
        out.insert(out.end(), kStart, kStart + 4);
        out.insert(out.end(), avc + pos + 4, avc + pos + 4 + n);
        pos += 4 + n;
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: sim_h264_file OUT.h264 [--frames N] [--size WxH] [--fps F] "
                     "[--view MODE,FIRST,CHANNEL]\n");
        return 2;
    }
    vistrel::sim::Live_Video_Options vo;
    vo.format = {o.width, o.height, o.fps};
    vistrel::sim::Live_Video video(vo);
    if (!video.Ok()) {
        std::fprintf(stderr, "sim_h264_file: %s\n", video.Error().c_str());
        return 1;
    }
    video.Set_View(o.split_mode, o.split_first, o.channel);
    std::FILE* f = std::fopen(o.out, "wb");
    if (f == nullptr) {
        std::perror(o.out);
        return 1;
    }
    constexpr uint32_t kFirstStamp = 800000000;
    std::vector<uint8_t> out;
    std::vector<uint8_t> header(vistrel::kH264DataHeaderMaxSize);
    for (int i = 0; i < o.frames; ++i) {
        const std::vector<uint8_t>& unit =
            video.Next_Unit(kFirstStamp + uint32_t(i / o.fps), uint32_t(i % o.fps));
        if (unit.size() <= 32) {
            std::fprintf(stderr, "sim_h264_file: %s\n", video.Error().c_str());
            return 1;
        }
        out.clear();
        if (video.Last_Was_Key()) {
            const int32_t n = vistrel::Make_H264_Data_Header(header.data(), int32_t(header.size()),
                                                             unit[0x0d], unit[0x0c]);
            if (n > 0) Append_Annex_B(header.data(), size_t(n), out);
        }
        Append_Annex_B(unit.data() + 32, unit.size() - 32, out);
        if (std::fwrite(out.data(), 1, out.size(), f) != out.size()) {
            std::perror(o.out);
            return 1;
        }
    }
    return std::fclose(f) == 0 ? 0 : 1;
}
