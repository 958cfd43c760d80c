// The recorder's sound: audio units of cameras 1 and 2 that follow the video
// frames, a tone per camera, and the sample form of each recorder family.
#include <cmath>

#include "sim/audio_source.h"
#include "sim_session_fixture.h"

namespace vistrel::sim::testing {
namespace {

// Sign changes of the samples around their midpoint, per second of samples.
double Tone_Hz(const std::vector<uint8_t>& unit, bool signed_samples) {
    // Samples start at byte 32 and the last 32 bytes are left out, hence 64 off the size. The
    // result divides by n, so a unit must hold at least one sample.
    const size_t n = (unit.size() - 64) / 2;
    int crossings = 0;
    int last = 0;
    for (size_t i = 0; i < n; ++i) {
        int v = int(uint16_t(unit[32 + 2 * i] | (unit[33 + 2 * i] << 8)));
        v = signed_samples ? int(int16_t(v)) : v - 0x8000;
        const int sign = v > 0 ? 1 : (v < 0 ? -1 : 0);
        // A sample exactly on the midpoint has no sign and leaves `last` alone, so a run of plus,
        // zero, minus counts as one crossing rather than none or two.
        if (sign != 0 && last != 0 && sign != last) ++crossings;
        if (sign != 0) last = sign;
    }
    // A cycle crosses the midpoint twice. For 320 samples at 8,000 a second, 40 crossings give 20
    // cycles in 0.04 s, or 500 Hz.
    return crossings / 2.0 * AudioSource::kSampleRate / double(n);
}

TEST(Sim_Audio, UnitsFollowTheFramesAndCarryATonePerCamera) {
    AudioSource source;
    // Frames are numbered from stamp zero: stamp times rate, plus the frame within the second. The
    // product is over 19 billion, so it needs 64 bits.
    const int64_t k = int64_t{768207089} * 25 + 7;
    struct Case {
        int camera, hz;
    };
    for (const Case c : {Case{0, 500}, Case{1, 1000}}) {
        SCOPED_TRACE(c.camera);
        const std::vector<uint8_t> u = source.Unit_For(k, 25, c.camera, false, 0);
        ASSERT_EQ(u.size(), 64u + 2 * 320) << "8,000 samples a second at 25 frames a second";
        EXPECT_EQ(rd32(u.data()), 0x03000000u);
        EXPECT_EQ(rd32(u.data() + 4), 768207089u) << "the frame's stamp";
        EXPECT_EQ(rd32(u.data() + 8), (2u << 30) | 7u) << "audio, frame number 7";
        EXPECT_EQ(u[0x0e] >> 4, c.camera);
        // The upper half of this word is the unit's size in 64-byte blocks, here 704 / 64 = 11.
        EXPECT_EQ(rd32(u.data() + 0x10) >> 16, u.size() / 64);
        // A short unit can miss a crossing at its edge: 39 instead of 40 reads as 487.5 Hz, which
        // the 10% margin accepts.
        EXPECT_NEAR(Tone_Hz(u, false), c.hz, c.hz * 0.1);
    }
    EXPECT_TRUE(source.Unit_For(k, 25, 2, false, 0).empty()) << "camera 3 has no sound";
}

TEST(Sim_Audio, ThirtyFramesASecondStillMake8000SamplesASecondInWholeBlocks) {
    AudioSource source;
    size_t samples = 0;
    // Frames 300 to 329 are exactly one second. 8,000 / 30 is not whole, so the units cannot all
    // be the same size and only their sum is checked.
    for (int64_t k = 300; k < 330; ++k) {
        const std::vector<uint8_t>& u = source.Unit_For(k, 30, 0, false, 0);
        ASSERT_EQ(u.size() % 64, 0u);
        samples += (u.size() - 64) / 2;
    }
    EXPECT_EQ(samples, 8000u);
}

// The sync click: the first 40 x (1 + stamp % 4) samples of each second are
// louder than the tone, in the unit of frame 0; nothing else is.
TEST(Sim_Audio, EachSecondStartsWithAClickWhoseLengthTellsTheSecond) {
    AudioSource source;
    for (int fps : {25, 30}) {
        // Four seconds in a row cover each remainder of 4, so the lengths 40, 80, 120 and 160 all
        // occur.
        for (int64_t second = 768207088; second < 768207092; ++second) {
            SCOPED_TRACE(::testing::Message() << fps << " frames, second " << second);
            int64_t loud_last = -1, loud_count = 0;
            for (int64_t k = second * fps; k < (second + 1) * fps; ++k) {
                const std::vector<uint8_t> u = source.Unit_For(k, fps, 0, false, 0);
                // Position of the unit's first sample within its second, taken from the samples
                // due up to the frame before.
                const int64_t first = AudioSource::Samples_Due(k - 1, fps) - second * 8000;
                for (size_t i = 0; i < (u.size() - 64) / 2; ++i) {
                    const int v = int(uint16_t(u[32 + 2 * i] | (u[33 + 2 * i] << 8))) - 0x8000;
                    if (std::abs(v) > AudioSource::kAmplitude + 100) {
                        loud_last = first + int64_t(i);
                        ++loud_count;
                        EXPECT_EQ(k, second * fps) << "only frame 0's unit clicks";
                    }
                }
            }
            // Second 768207089 leaves remainder 1, so its click is 80 samples long and the last
            // loud one must lie in 72 to 79. With no click at all, `loud_last` stays -1 and the
            // lower bound fails.
            const int64_t length = 40 * (1 + second % 4);
            EXPECT_LT(loud_last, length);
            EXPECT_GE(loud_last, length - 8) << "the click lasts its length";
            // The click need not be loud at every sample, so a third of its length is enough.
            EXPECT_GT(loud_count, length / 3);
        }
    }
}

TEST(Sim_Audio, SignedSamplesDifferFromUnsignedOnesBy0x8000) {
    AudioSource source;
    const std::vector<uint8_t> u = source.Unit_For(1000, 25, 0, false, 0);
    const std::vector<uint8_t> s = source.Unit_For(1000, 25, 0, true, 0);
    ASSERT_EQ(u.size(), s.size());
    for (size_t i = 32; i + 32 < u.size(); i += 2) {
        // The cast keeps the subtraction within 16 bits: 0x8000 becomes 0, and 0x0001 wraps to
        // 0x8001.
        ASSERT_EQ(uint16_t((u[i] | (u[i + 1] << 8)) - 0x8000), uint16_t(s[i] | (s[i + 1] << 8)));
    }
}

class Sim_Audio_Stream : public Session_Fixture {
protected:
    void SetUp() override {
        RecorderOptions o = Test_Options(&now_ms);
        o.audio = true;
        Make(std::move(o));
    }
    // Kinds and (sec, frame) of the VIDO bodies of one answer.
    struct Body {
        // The field order must match the braces in `Bodies`, which fill it by position.
        uint32_t kind, channel, sec, frame, cache_seq;
    };
    std::vector<Body> Bodies(const Parsed_Answer& a) {
        std::vector<Body> out;
        for (const Answer_Record* r : a.with_tag("VIDO")) {
            out.push_back({r->word(64 + 0x30), r->word(64 + 0x14), r->word(64 + 0x24),
                           r->word(64 + 0x28), r->word(64 + 0x20)});
        }
        return out;
    }
    // Asks for a live view, then polls five times, moving the clock 40 ms before each poll, one
    // frame's time at 25 frames a second. Bodies stay in order of arrival, which the pairing by
    // index relies on.
    std::vector<Body> View(uint32_t split, uint32_t channel) {
        std::vector<Body> all = Bodies(Exchange(
            client.Head(5, client.Icmd(2, 0x100, 0, Test_Client::Live_Block(split, 0, channel)))));
        for (int i = 0; i < 5; ++i) {
            now_ms += 40;
            std::vector<Body> b = Bodies(Poll(0x300000, 0));
            all.insert(all.end(), b.begin(), b.end());
        }
        return all;
    }
};

TEST_F(Sim_Audio_Stream, EachFrameOfCamera1Or2AloneIsFollowedByItsSound) {
    Connect();
    for (uint32_t camera : {0u, 1u}) {
        SCOPED_TRACE(camera);
        const std::vector<Body> b = View(0, camera);
        ASSERT_GE(b.size(), 4u);
        // Steps over picture and sound pairs; an unpaired body at the end is not checked.
        for (size_t i = 0; i + 1 < b.size(); i += 2) {
            EXPECT_EQ(b[i].kind, 1u);
            EXPECT_EQ(b[i + 1].kind, 2u);
            EXPECT_EQ(b[i + 1].channel, camera);
            EXPECT_EQ(b[i + 1].sec, b[i].sec);
            EXPECT_EQ(b[i + 1].frame, b[i].frame);
            // Picture and sound share one run of sequence numbers, so the sound takes the number
            // right after its frame's.
            EXPECT_EQ(b[i + 1].cache_seq, b[i].cache_seq + 1) << "audio is numbered in order";
        }
    }
}

TEST_F(Sim_Audio_Stream, NoSoundForCamera3OrASplitPage) {
    Connect();
    // Channel 0 has sound when viewed alone, so the second pair shows that the split page is what
    // silences it.
    for (const auto& [split, channel] : {std::pair{0u, 2u}, std::pair{1u, 0u}}) {
        for (const Body& b : View(split, channel)) EXPECT_EQ(b.kind, 1u);
    }
}

}  // namespace
}  // namespace vistrel::sim::testing
