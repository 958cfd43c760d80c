// The recorder's sound: cameras 1 and 2 (slots 0 and 1) each hear a steady
// tone of their own (500 Hz and 1,000 Hz), 16-bit little-endian samples at
// 8,000 Hz, cut into audio units that follow the video frames: the unit for
// a frame carries that frame's stamp and number and the samples due by the
// end of it (a multiple of 32, so that the unit fills whole 64-byte blocks:
// 32-byte frame head, samples, 32 bytes of padding).
//
// A sync mark anyone can measure: the first samples of every second on the
// recorder's clock are the same tone 3.5 times louder, a click in step with
// the picture of frame 0 of that second (the strip's frame number 0). The
// click lasts 40 x (1 + stamp % 4) samples (5 to 20 ms), so that a sound a
// whole second or more out of step shows too. It keeps the tone's sign, so
// the tone's frequency reads the same; its level (28,000 of 32,767) is well
// above the tone's.
//
// Samples are unsigned 16-bit (silence 0x8000) unless `signed_samples`: the
// "[N] 6" family sends signed samples in live view, and every recorder does
// in playback unless its pictures are 640 or 320 pixels wide; the client
// adds 0x80 to the high byte of those.
#pragma once

#include <cstdint>
#include <vector>

namespace vistrel::sim {

class AudioSource {
public:
    static constexpr int kSampleRate = 8000;
    static constexpr int kAmplitude = 8000;        // of 32767
    static constexpr int kClickSamples = 40;       // times 1 + stamp % 4
    static constexpr int kClickAmplitude = 28000;  // of 32767

    static bool Has_Audio(int camera) { return camera == 0 || camera == 1; }
    static int Tone_Hz(int camera) { return camera == 0 ? 500 : 1000; }

    // The audio unit of frame k (frames counted from the epoch of the time
    // stamps at `fps`) of `camera`; empty when the camera has no sound.
    // stream_kind: 0 live, 1 playback.
    const std::vector<uint8_t>& Unit_For(int64_t k, int fps, int camera, bool signed_samples,
                                         uint32_t stream_kind);

    // Samples due by the end of frame k, rounded down to a multiple of 32.
    static int64_t Samples_Due(int64_t k, int fps);

private:
    std::vector<uint8_t> unit_;
};

}  // namespace vistrel::sim
