// Runs the skin loader's fuzz target over a built-in corpus (a valid panel
// and deterministic damage to it: truncations, extreme header values and
// record fields) and over any files named on the command line, so that the
// target runs in the ordinary sanitizer build without libFuzzer.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "skin_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using vistrel::testing::Image_Def;
using vistrel::testing::Key_Def;
using vistrel::testing::Luma;
using vistrel::testing::Panel_Skin;
using vistrel::testing::Skin_Writer;

std::vector<uint8_t> Seed() {
    Skin_Writer s = Panel_Skin(160, 120, 0x40, 160);
    const int16_t types[] = {0,    1,    2,    3,    7999, 8000, 8001, 8002, 8003, 8004,
                             8005, 8006, 8007, 8008, 8009, 8010, 8011, 8012, 8013, 9000};
    int n = 0;
    for (int16_t type : types) {
        Image_Def m{"I" + std::to_string(type),
                    16,
                    12,
                    static_cast<int16_t>(330 + 12 * (n % 10)),
                    static_cast<int16_t>(22 + 14 * (n / 10)),
                    3,
                    2,
                    1,
                    type,
                    1,
                    1};
        s.Add_Image(m);
        Key_Def k{"K" + std::to_string(type), m.name, n % 3 == 0 ? "Root" : "K0"};
        k.off_x = static_cast<int16_t>(-140 + 14 * n);
        k.off_y = static_cast<int16_t>(-300 + 29 * n);
        k.instances = static_cast<int16_t>(1 + n % 5);
        k.grid_cols = static_cast<int8_t>(1 + n % 3);
        k.layout = static_cast<int16_t>(n % 7 == 6 ? 1 : 0);
        k.radius = 30;
        k.gap_x = static_cast<int16_t>(n % 4);
        k.gap_y = 2;
        k.number_base = 48;
        k.input = n % 2 ? "IE_CH#ADN" : "IE_percentage#SD";
        k.output = n % 3 ? "IE_CH#SD" : "Mon_Day#AD";
        s.Add_Key(k);
        ++n;
    }
    s.key(0).name = "K0";
    s.Fill(330, 22, 200, 40, Luma(0x90));
    return s.Bytes();
}

void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    if (at + 1 >= b.size()) return;
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Byte offset in the file of resource-block offset `at`: the seed is 512
// pixels wide, so its 22 resource rows lie back to back.
size_t File_Offset(size_t at) {
    return 16 + at;
}

}  // namespace

int main(int argc, char** argv) {
    // --write-seed FILE: write the built-in seed for a libFuzzer corpus.
    if (argc == 3 && std::strcmp(argv[1], "--write-seed") == 0) {
        const std::vector<uint8_t> seed = Seed();
        std::FILE* f = std::fopen(argv[2], "wb");
        if (f == nullptr) return 1;
        const bool ok = std::fwrite(seed.data(), 1, seed.size(), f) == seed.size();
        return std::fclose(f) == 0 && ok ? 0 : 1;
    }
    int runs = 0;
    for (int i = 1; i < argc; ++i) {
        std::FILE* f = std::fopen(argv[i], "rb");
        if (f == nullptr) continue;
        std::vector<uint8_t> bytes;
        int c;
        while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        ++runs;
    }
    const std::vector<uint8_t> seed = Seed();
    LLVMFuzzerTestOneInput(seed.data(), seed.size());
    ++runs;
    for (size_t cut : {size_t{0}, size_t{3}, size_t{16}, size_t{700}, seed.size() / 2}) {
        LLVMFuzzerTestOneInput(seed.data(), cut);
        ++runs;
    }
    const uint16_t extremes[] = {0, 1, 2, 0x7FFF, 0x8000, 0xFFFF, 0xFFFE, 255, 256, 8011, 7};
    uint32_t lcg = 12345;
    auto next = [&lcg] { return lcg = lcg * 1103515245u + 12345u; };
    // Header width, counts, then random 16-bit fields of the records.
    for (uint16_t v : extremes) {
        std::vector<uint8_t> b = seed;
        Put16(b, 2, v);
        LLVMFuzzerTestOneInput(b.data(), b.size());
        b = seed;
        Put16(b, File_Offset(8), v);
        Put16(b, File_Offset(10), v);
        LLVMFuzzerTestOneInput(b.data(), b.size());
        runs += 2;
    }
    for (int round = 0; round < 60; ++round) {
        std::vector<uint8_t> b = seed;
        for (int k = 0; k < 12; ++k) {
            const size_t at = 100 + (next() >> 8) % (22244 - 100);
            Put16(b, File_Offset(at & ~size_t{1}), extremes[(next() >> 8) % 11]);
        }
        LLVMFuzzerTestOneInput(b.data(), b.size());
        ++runs;
    }
    std::printf("%d passed, 0 failed\n", runs);
    return 0;
}
