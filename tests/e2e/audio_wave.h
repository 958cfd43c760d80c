// OpenAL Soft writing its output into a WAV file instead of a sound card,
// and a reader that tells which tone the file holds where. The process is
// pointed at the file-writing backend before its first OpenAL call.
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace vistrel::testing {

// Points OpenAL Soft at a WAV file of this process (mono, 16-bit, 48 kHz),
// in a folder of its own removed when the program ends.
inline std::string Use_Wave_Backend() {
    static const Temp_Folder folder("vistrel-audio");
    const std::string dir = folder.path().string();
    const std::string wav = dir + "/out.wav";
    const std::string conf = dir + "/alsoft.conf";
    std::ofstream(conf) << "[general]\ndrivers = wave\nchannels = mono\nsample-type = int16\n"
                           "frequency = 48000\n[wave]\nfile = "
                        << wav << "\n";
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    return wav;
}

struct Wave {
    int rate = 0;
    std::vector<float> samples;  // first channel, -1 to 1
};

inline uint32_t Le32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

// Reads a PCM (8- or 16-bit) or float (32-bit) WAV file; false when it is not one.
inline bool Read_Wave(const std::string& path, Wave* out) {
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0) return false;
    int channels = 0, bits = 0, format = 0;
    for (size_t p = 12; p + 8 <= b.size();) {
        const uint32_t len = Le32(&b[p + 4]);
        const uint8_t* body = &b[p + 8];
        const size_t avail = std::min<size_t>(len, b.size() - p - 8);
        if (std::memcmp(&b[p], "fmt ", 4) == 0 && avail >= 16) {
            format = body[0] | (body[1] << 8);
            channels = body[2] | (body[3] << 8);
            out->rate = int(Le32(body + 4));
            bits = body[14] | (body[15] << 8);
        } else if (std::memcmp(&b[p], "data", 4) == 0 && channels > 0) {
            const size_t frame = size_t(channels) * bits / 8;
            for (size_t i = 0; i + frame <= avail; i += frame) {
                if (bits == 8) {
                    out->samples.push_back((int(body[i]) - 128) / 128.0f);
                } else if (bits == 16) {
                    out->samples.push_back(int16_t(body[i] | (body[i + 1] << 8)) / 32768.0f);
                } else if (bits == 32 && (format == 3 || format == 0xFFFE)) {
                    float v;
                    std::memcpy(&v, body + i, 4);
                    out->samples.push_back(v);
                }
            }
            return !out->samples.empty() || avail == 0;
        }
        p += 8 + len + (len & 1);
    }
    return false;
}

// The tone of each 100 ms window: its frequency by zero crossings, 0 for silence.
inline std::vector<int> Tones(const Wave& w) {
    std::vector<int> out;
    const size_t n = size_t(w.rate) / 10;
    for (size_t start = 0; n != 0 && start + n <= w.samples.size(); start += n) {
        double energy = 0;
        int crossings = 0;
        for (size_t i = start; i < start + n; ++i) {
            energy += double(w.samples[i]) * w.samples[i];
            if (i > start && (w.samples[i - 1] < 0) != (w.samples[i] < 0)) ++crossings;
        }
        const bool loud = std::sqrt(energy / double(n)) > 0.05;
        out.push_back(loud ? crossings * 10 / 2 : 0);
    }
    return out;
}

}  // namespace vistrel::testing
