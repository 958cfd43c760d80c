// The audio thread beside the main thread: the main thread appends units,
// publishes its view and presses keys while the audio thread takes the units
// out. Built under ThreadSanitizer by scripts/test. No sound device is used.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "audio_fixture.h"

namespace vistrel::testing {
namespace {

struct Counted {
    std::atomic<uint32_t> samples{0};
    static void Sink(void* context, const uint8_t* /*samples*/, uint32_t count) {
        static_cast<Counted*>(context)->samples += count;
    }
};

// Waits (in real time, bounded) until `done` holds.
template <typename Done>
bool Wait_Until(Done done) {
    for (int i = 0; i < 5000 && !done(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

TEST(AudioThread, TakesWhatTheMainThreadAppendsAndStopsCleanly) {
    AudioFixture f;
    Counted counted;
    f.a.ring_sink = &Counted::Sink;
    f.a.ring_sink_context = &counted;
    f.a.channel = 1;  // chosen already, so that no unit is flushed on the way
    Audio_Thread_Start(f.e);
    ASSERT_TRUE(Audio_Thread_Running(f.e));
    constexpr uint32_t kUnits = 200;
    for (uint32_t i = 0; i < kUnits; ++i) {
        Unit_Fields u = Audio_Unit(1, 256);
        u.frame_no = i % 25;
        u.stamp = kTestStamp + i / 25;
        f.Push_Audio(u);
        // The picture moves on as the main thread's tick would show it.
        f.Player().chan[1].frame_index = (u.stamp & 0xFFFFFF) * 25 + u.frame_no;
        f.Publish();
        if (i % 50 == 49) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(Wait_Until([&] { return counted.samples.load() == kUnits * 256; }))
        << counted.samples.load() << " samples reached the ring";
    EXPECT_TRUE(Wait_Until([&] { return f.Stream_Len() == 0; }));
    Audio_Thread_Stop(f.e);
    EXPECT_FALSE(Audio_Thread_Running(f.e));
    // Chunks leave while at least 512 bytes wait: at most one block stays behind.
    EXPECT_GE(f.a.output.bytes_queued, kUnits * 256u - 256u);
}

TEST(AudioThread, KeysAndSoundSwitchesOnTheMainThreadWhileItRuns) {
    AudioFixture f;
    Counted counted;
    f.a.ring_sink = &Counted::Sink;
    f.a.ring_sink_context = &counted;
    f.a.on = 0;  // five switches leave it on
    Audio_Thread_Start(f.e);
    for (uint32_t i = 0; i < 300; ++i) {
        const uint32_t camera = (i / 50) % 2;
        if (i % 50 == 0) {
            Audio_Key_Reset(f.e);
            f.Command().live_block.channel = camera;
            f.Publish();
        }
        if (i % 70 == 0) Trumpet_Status_Switch(f.e);
        f.Push_Audio(Audio_Unit(camera, 128));
        Trumpet_Service(f.e);
    }
    EXPECT_TRUE(Wait_Until([&] { return f.Stream_Len() == 0; }));
    Audio_Thread_Stop(f.e);
    EXPECT_GT(counted.samples.load(), 0u);
    // Started again, it runs on the same state.
    Audio_Thread_Start(f.e);
    EXPECT_TRUE(Audio_Thread_Running(f.e));
    Audio_Thread_Stop(f.e);
}

TEST(AudioThread, TheEngineJoinsARunningThreadWhenItEnds) {
    auto f = std::make_unique<AudioFixture>();
    Audio_Thread_Start(f->e);
    f->Push_Audio(Audio_Unit(1, 256));
    f.reset();  // no leak, no use after free: the sanitizers check it
    SUCCEED();
}

}  // namespace
}  // namespace vistrel::testing
