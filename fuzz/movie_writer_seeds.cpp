// Writes the seed corpus of the movie-writer target into a folder: backups
// as a recorder's units make them (H.264 frames of a small picture, audio
// units, unit groups, a gap in the recording, the end of the backup passed)
// and groups whose heads claim more than they hold. The files are kept in the
// repository; run this again after a change of the units' layout.
//   fuzz_movie_writer_seeds DIR
#include <cstdio>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "seed_units.h"

namespace {

using namespace vistrel;
namespace fs = vistrel::fuzz_seeds;
using fs::Bytes;
using fs::kRecordingStart;

constexpr uint8_t kOffsetAudio = 0x01;  // the target's flags byte: audio offset 0x80

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The settings: the seconds the backup lasts and the flags (the first byte
// of a seed file is its low duration byte).
Bytes Settings_Tail(uint16_t seconds, uint8_t flags) {
    return Bytes{static_cast<uint8_t>(seconds >> 8), flags};
}

Bytes Group(const Bytes& units) {
    Bytes g(4, 0);
    put_u32le(g.data(), static_cast<uint32_t>(units.size()));
    return Concat({g, units});
}

// One group per frame of `frames` from second `from`, with an audio group
// after every second frame when `audio`.
Bytes Recording(const std::vector<vistrel::testing::Frame>& frames, uint32_t from, bool audio) {
    Bytes out;
    for (uint32_t n = 0; n < frames.size(); ++n) {
        out = Concat({out, Group(fs::Unit(fs::Frame_Fields(frames[n], n, from, kStreamKindPlayback,
                                                           fs::Key_Frame(frames[n]))))});
        if (audio && n % 2 == 1) {
            out = Concat({out, Group(fs::Unit(fs::Audio_Fields(n, from, kStreamKindPlayback, n)))});
        }
    }
    return out;
}

// A key frame, a predicted frame and an audio unit in one group.
Bytes Unit_Group(const std::vector<vistrel::testing::Frame>& frames) {
    Bytes key = fs::Unit(fs::Frame_Fields(frames[0], 0, kRecordingStart, 1, true));
    key[kFHeadTypeByteAt] |= 2;
    return Group(Concat({key, fs::Unit(fs::Frame_Fields(frames[1], 1, kRecordingStart, 1, false)),
                         fs::Unit(fs::Audio_Fields(1, kRecordingStart, 1, 1))}));
}

// A key frame whose head claims `blocks` 64-byte blocks and `further` units.
Bytes Claiming(const vistrel::testing::Frame& frame, uint16_t blocks, uint8_t further) {
    Bytes unit = fs::Unit(fs::Frame_Fields(frame, 0, kRecordingStart, 1, true));
    put_u32le(&unit[kFHeadLenWordAt], uint32_t{blocks} << 16);
    unit[kFHeadTypeByteAt] = static_cast<uint8_t>((unit[kFHeadTypeByteAt] & 0xF0) | further);
    return Group(unit);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const std::vector<vistrel::testing::Frame> frames = fs::Small_Frames(8, 4);
    const Bytes first_second = Recording(frames, kRecordingStart, false);
    // The same pictures three seconds later: a gap filled with skip samples.
    const Bytes later = Recording(frames, kRecordingStart + 3, false);

    struct Seed {
        const char* name;
        uint16_t seconds;
        uint8_t flags;
        Bytes groups;
    };
    const Seed seeds[] = {
        {"recording", 3600, 0, first_second},
        {"recording_with_audio", 3600, kOffsetAudio, Recording(frames, kRecordingStart, true)},
        {"recording_with_gap", 3600, 0, Concat({first_second, later})},
        {"unit_group", 3600, 0, Unit_Group(frames)},
        {"end_passed", 1, 0, Concat({first_second, later})},
        {"backwards_in_time", 3600, 0, Concat({later, first_second})},
        {"length_past_group", 3600, 0, Concat({Claiming(frames[0], 0xFFFF, 0), first_second})},
        {"further_units_missing", 3600, 0, Concat({Claiming(frames[0], 2, 15), first_second})},
        {"zero_length", 3600, 0, Concat({Claiming(frames[0], 0, 0), first_second})},
        {"group_cut_short", 3600, 0, Concat({first_second, Group({0, 0, 0, 3, 1, 2})})},
    };
    int failed = 0;
    for (const Seed& s : seeds) {
        const uint8_t low = static_cast<uint8_t>(s.seconds & 0xFF);
        const Bytes rest = Concat({Settings_Tail(s.seconds, s.flags), s.groups});
        if (!fs::Write_Seed(dir, s.name, low, rest)) ++failed;
    }
    std::printf("%zu seeds written, %d failed\n", sizeof seeds / sizeof seeds[0], failed);
    return failed == 0 ? 0 : 1;
}
