// vistrel-cli: the client engine without a window, for scripts.
#include <cstdio>
#include <cstring>

namespace {

int usage() {
    std::fprintf(stderr, "usage: vistrel-cli COMMAND [ARGS]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("vistrel-cli 0.1.0\n");
        return 0;
    }
    return usage();
}
