// Sound out through OpenAL: one source fed with queued buffers of 8-bit mono
// samples at 8,020 Hz, each deleted once played, and the audio thread that
// moves the ring into those buffers every 10 ms.
#pragma once

#include <cstdint>
#include <memory>

namespace vistrel {

struct Media_State;

constexpr int kAudioSampleRate = 8020;  // not 8,000: the recorders' clocks run this fast
constexpr uint32_t kAudioChunkUnit = 256;
constexpr uint32_t kAudioMinChunk = 512;     // 64 ms
constexpr uint32_t kAudioMaxChunk = 0xFF00;  // 65,280 bytes: the largest buffer queued at once
constexpr int kAudioThreadSleepMs = 10;
// Playback starts (and starts again after an underrun) once this many
// buffers wait: with one 64 ms buffer the next one is due just as it ends,
// and every late unit becomes a gap.
constexpr int32_t kAudioStartBuffers = 3;

constexpr int32_t kAudioStateNew = -1;
constexpr int32_t kAudioStatePlaying = 2;
constexpr int32_t kAudioStateStopped = 3;

struct AUDIO_OUTPUT_STRUCT_H {
    void* device = nullptr;   // ALCdevice
    void* context = nullptr;  // ALCcontext
    uint32_t source = 0;      // 0 = no source
    int32_t audio_state = kAudioStateNew;
    int32_t audio_init = 0;  // buffers queued since the last start
    int32_t audio_test = 0;  // 0 until the first start
    bool unavailable_said = false;
    std::unique_ptr<uint8_t[]> chunk;  // one buffer's samples, copied out of the ring
    // Figures for tests and tools.
    uint64_t chunks_taken = 0;
    uint64_t buffers_queued = 0;
    uint64_t bytes_queued = 0;
    uint64_t bytes_discarded = 0;
};

// Opens the default device, makes a context current and creates the source
// (looping off, not source-relative). Without a device the client says once
// that sound is unavailable and goes on without it: -1.
[[nodiscard]] int initOpenAL(Media_State& e);
// Deletes the source and its buffers, destroys the context, closes the device.
void cleanUpOpenAL(Media_State& e);

// The audio thread's three steps of one pass.
void openAudio(Media_State& e);
void playAudio(Media_State& e);
void checkAudioState(Media_State& e);
// Unqueues and deletes the buffers the source has played.
void WatchBufferEnd(Media_State& e);

// Starts the audio thread with its run flag set (a running one is stopped first).
void Audio_Thread_Start(Media_State& e);
// Clears the run flag and joins the audio thread; nothing when none runs.
void Audio_Thread_Stop(Media_State& e);
bool Audio_Thread_Running(const Media_State& e);

}  // namespace vistrel
