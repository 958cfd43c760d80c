// Queueing the ring into buffers: whole 256-byte blocks, at least 512 bytes,
// a large backlog whole in buffers of at most 65,280 bytes; discarded with
// the sound off or no camera chosen. No sound device is opened here.
#include <gtest/gtest.h>

#include "audio_fixture.h"

namespace vistrel::testing {
namespace {

TEST(AudioQueue, TheBacklogGoesOutInWholeBlocksOfAtLeast512Bytes) {
    struct Case {
        uint32_t backlog, queued, chunks, left;
    };
    const Case cases[] = {
        {300, 0, 0, 300},
        {511, 0, 0, 511},
        {700, 512, 1, 188},
        {65280, 65280, 1, 0},
        // 65,536 bytes and more: the whole backlog, not a size made of bits 8 to 15.
        {65536, 65536, 2, 0},
        {200000, 199936, 4, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.backlog);
        AudioFixture f;
        f.a.channel = 1;
        f.a.read = kAudioRingSize - 100;  // the backlog wraps at the end of the ring
        f.a.write = (f.a.read + c.backlog) % kAudioRingSize;
        openAudio(f.e);
        EXPECT_EQ(f.a.output.bytes_queued, c.queued);
        EXPECT_EQ(f.a.output.chunks_taken, c.chunks);
        EXPECT_EQ(f.Ring_Len(), c.left);
    }
}

TEST(AudioQueue, TheChunkCarriesTheRingBytesAcrossItsEnd) {
    AudioFixture f;
    f.a.channel = 1;
    f.a.read = kAudioRingSize - 256;
    f.a.write = 256;
    for (uint32_t i = 0; i < 256; ++i) {
        f.a.ring[kAudioRingSize - 256 + i] = uint8_t(i);
        f.a.ring[i] = uint8_t(255 - i);
    }
    openAudio(f.e);
    ASSERT_EQ(f.a.output.bytes_queued, 512u);
    EXPECT_EQ(f.a.output.chunk[0], 0);
    EXPECT_EQ(f.a.output.chunk[255], 255);
    EXPECT_EQ(f.a.output.chunk[256], 255);
    EXPECT_EQ(f.a.output.chunk[511], 0);
}

TEST(AudioQueue, WithTheSoundOffOrNoCameraChosenTheRingIsDiscarded) {
    for (const bool sound_on : {false, true}) {
        SCOPED_TRACE(sound_on);
        AudioFixture f;
        f.a.on = sound_on ? 1 : 0;
        f.a.channel = sound_on ? -1 : 1;
        f.a.write = 4096;
        openAudio(f.e);
        EXPECT_EQ(f.a.output.bytes_queued, 0u);
        EXPECT_EQ(f.Ring_Len(), 0u);
        EXPECT_EQ(f.a.output.bytes_discarded, 4096u);
    }
}

TEST(AudioQueue, OnePassTakesTheWaitingUnitsFirst) {
    AudioFixture f;
    f.a.channel = 1;
    for (int i = 0; i < 3; ++i) f.Push_Audio(Audio_Unit(1, 256));
    openAudio(f.e);
    EXPECT_EQ(f.Stream_Len(), 0u);
    EXPECT_EQ(f.a.output.bytes_queued, 768u);
}

}  // namespace
}  // namespace vistrel::testing
