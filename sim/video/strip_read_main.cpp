// vistrel-strip-read WIDTH HEIGHT: reads 8-bit luma pictures of WIDTH x
// HEIGHT from standard input (as `ffmpeg -f rawvideo -pix_fmt gray` writes
// them) and prints one line per picture: "camera stamp frame_no split_mode",
// the camera 1-based, or "-" when the picture carries no valid strip. Lets
// scripts check what a movie file shows against what the simulated recorder
// recorded.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "sim/video/strip.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vistrel-strip-read WIDTH HEIGHT < luma pictures\n");
        return 2;
    }
    const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
        std::fprintf(stderr, "vistrel-strip-read: bad picture size %s x %s\n", argv[1], argv[2]);
        return 2;
    }
    std::vector<uint8_t> picture(size_t(width) * size_t(height));
    while (std::fread(picture.data(), 1, picture.size(), stdin) == picture.size()) {
        vistrel::sim::Strip s;
        if (vistrel::sim::Read_Strip_Luma(picture.data(), width, width, height, &s)) {
            std::printf("%u %u %u %u\n", unsigned(s.camera) + 1, unsigned(s.stamp),
                        unsigned(s.frame_no), unsigned(s.split_mode));
        } else {
            std::printf("-\n");
        }
    }
    return 0;
}
