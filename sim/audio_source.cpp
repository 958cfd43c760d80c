#include "sim/audio_source.h"

#include <cmath>

#include "sim/wire.h"

namespace vistrel::sim {

namespace {

constexpr uint32_t kMarker = 0x03000000;
constexpr uint32_t kHeadBytes = 32;
constexpr uint32_t kPadBytes = 32;
constexpr uint32_t kAudioKind = 2;
constexpr double kPi = 3.14159265358979323846;

}  // namespace

int64_t AudioSource::Samples_Due(int64_t k, int fps) {
    // At 30 fps the totals 256, 512 and 800 give units of 256, 256 and 288 samples.
    return (k + 1) * kSampleRate / fps / 32 * 32;
}

const std::vector<uint8_t>& AudioSource::Unit_For(int64_t k, int fps, int camera,
                                                  bool signed_samples, uint32_t stream_kind) {
    unit_.clear();
    if (!Has_Audio(camera) || fps <= 0) return unit_;
    const int64_t first = Samples_Due(k - 1, fps);
    const int64_t n = Samples_Due(k, fps) - first;
    const uint32_t len = kHeadBytes + static_cast<uint32_t>(2 * n) + kPadBytes;
    unit_.assign(len, 0);
    uint8_t* h = unit_.data();
    wr32(h + 0x00, kMarker);
    wr32(h + 0x04, static_cast<uint32_t>(k / fps));  // stamp
    wr32(h + 0x08, (kAudioKind << 30) | static_cast<uint32_t>(k % fps));
    h[0x0e] = static_cast<uint8_t>(camera << 4);
    wr32(h + 0x10, (len / 64) << 16);
    wr32(h + 0x14, (stream_kind & 3) << 29);
    wr32(h + 0x18, static_cast<uint32_t>(fps * 20) << 5);
    const double step = 2 * kPi * Tone_Hz(camera) / kSampleRate;
    for (int64_t i = 0; i < n; ++i) {
        // The phase follows the sample's place on the recorder's clock, so
        // that the tone runs on unbroken from unit to unit.
        const int64_t t = (first + i) % kSampleRate;
        const int64_t second = (first + i) / kSampleRate;
        const int amplitude = t < kClickSamples * (1 + second % 4) ? kClickAmplitude : kAmplitude;
        int32_t v = static_cast<int32_t>(std::lround(amplitude * std::sin(step * double(t))));
        if (!signed_samples) v += 0x8000;
        const auto u = static_cast<uint16_t>(v);
        h[kHeadBytes + 2 * i] = static_cast<uint8_t>(u & 0xFF);
        h[kHeadBytes + 2 * i + 1] = static_cast<uint8_t>(u >> 8);
    }
    return unit_;
}

}  // namespace vistrel::sim
