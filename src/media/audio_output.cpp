#include "media/audio_output.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "media/audio_service.h"
#include "media/media_state.h"
#include "media/play_service.h"
#include "media/sound_quiet.h"

namespace vistrel {

namespace {

AUDIO_OUTPUT_STRUCT_H& Output(Media_State& e) {
    return e.audio_pivot.output;
}

void Say_Unavailable(Media_State& e, const char* why) {
    AUDIO_OUTPUT_STRUCT_H& o = Output(e);
    if (o.unavailable_said) return;
    o.unavailable_said = true;
    Diagnostic(e, "sound unavailable (%s): going on without it", why);
}

// The backlog to queue, under the lock: the ring's bytes rounded down to
// whole 256-byte blocks when at least 512 wait, else 0. Without a channel or
// with the sound off the ring is discarded.
uint32_t Backlog(Media_State& e) {
    AUDIO_PIVOT_STRUCT_H& a = e.audio_pivot;
    std::lock_guard<std::mutex> guard(a.lock);
    if (!a.ring) return 0;
    // Adding the size corrects a write position that has wrapped: size 1000, read 900, write 100
    // gives 200 bytes. Equal positions mean empty.
    const uint32_t held = (a.write - a.read + a.size) % a.size;
    if (a.channel == -1 || a.on == 0) {
        a.output.bytes_discarded += held;
        a.read = a.write;
        return 0;
    }
    // With 700 bytes held, 512 go out and 188 stay for a later pass; 511 round down to 256, which
    // is below the minimum, so nothing goes.
    const uint32_t backlog = held / kAudioChunkUnit * kAudioChunkUnit;
    return backlog < kAudioMinChunk ? 0 : backlog;
}

// Copies the next n bytes of the ring into the chunk, under the lock, and
// moves the read position past them.
void Take_Chunk(Media_State& e, uint32_t n) {
    AUDIO_PIVOT_STRUCT_H& a = e.audio_pivot;
    AUDIO_OUTPUT_STRUCT_H& o = a.output;
    std::lock_guard<std::mutex> guard(a.lock);
    // A chunk that crosses the end of the ring is copied in two parts: size 1000, read 900, n 256
    // takes 100 bytes, then 156 from the start, and read becomes 156.
    const uint32_t first = std::min(n, a.size - a.read);
    std::memcpy(o.chunk.get(), a.ring.get() + a.read, first);
    std::memcpy(o.chunk.get() + first, a.ring.get(), n - first);
    a.read = (a.read + n) % a.size;
}

}  // namespace

int initOpenAL(Media_State& e) {
    AUDIO_OUTPUT_STRUCT_H& o = Output(e);
    cleanUpOpenAL(e);
    o.audio_state = kAudioStateNew;
    o.audio_init = 0;
    o.audio_test = 0;
    Quiet_Sound_Library_Errors();
    ALCdevice* device = alcOpenDevice(nullptr);
    if (device == nullptr) {
        Say_Unavailable(e, "no audio device");
        return -1;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (context == nullptr || alcMakeContextCurrent(context) != ALC_TRUE) {
        if (context != nullptr) alcDestroyContext(context);
        alcCloseDevice(device);
        Say_Unavailable(e, "no audio context");
        return -1;
    }
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR || source == 0) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
        Say_Unavailable(e, "no audio source");
        return -1;
    }
    alSourcei(source, AL_LOOPING, AL_FALSE);
    alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
    o.device = device;
    o.context = context;
    o.source = source;
    return 0;
}

void cleanUpOpenAL(Media_State& e) {
    AUDIO_OUTPUT_STRUCT_H& o = Output(e);
    if (o.source != 0) {
        // Stopping marks all queued buffers as processed; OpenAL refuses to unqueue pending ones.
        alSourceStop(o.source);
        // Detaching the queue releases every buffer on it, played or not.
        ALint queued = 0;
        alGetSourcei(o.source, AL_BUFFERS_QUEUED, &queued);
        while (queued-- > 0) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(o.source, 1, &buffer);
            alDeleteBuffers(1, &buffer);
        }
        alDeleteSources(1, &o.source);
        o.source = 0;
    }
    if (o.context != nullptr) {
        // The context is released before it is destroyed, and the device closes last because it
        // cannot close while a context exists on it.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(static_cast<ALCcontext*>(o.context));
        o.context = nullptr;
    }
    if (o.device != nullptr) {
        alcCloseDevice(static_cast<ALCdevice*>(o.device));
        o.device = nullptr;
    }
}

namespace {

// A source that ran dry counts every buffer on its queue as processed, a
// buffer queued after it stopped included, so unqueueing the processed ones
// would throw away the sound waiting to be played and leave one short buffer
// per restart: the sound would stay choppy after the first underrun. Its
// queue (all of it played) is emptied instead and the source rewound to its
// initial state, where the buffers queued next wait until it starts again.
void Rewind_After_Underrun(AUDIO_OUTPUT_STRUCT_H& o) {
    alSourceStop(o.source);
    ALint queued = 0;
    alGetSourcei(o.source, AL_BUFFERS_QUEUED, &queued);
    while (queued-- > 0) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(o.source, 1, &buffer);
        alDeleteBuffers(1, &buffer);
    }
    alSourceRewind(o.source);
    o.audio_state = kAudioStateStopped;
    o.audio_init = 0;
}

bool Source_Stopped(const AUDIO_OUTPUT_STRUCT_H& o) {
    ALint state = 0;
    alGetSourcei(o.source, AL_SOURCE_STATE, &state);
    return state == AL_STOPPED;
}

}  // namespace

void WatchBufferEnd(Media_State& e) {
    AUDIO_OUTPUT_STRUCT_H& o = Output(e);
    if (o.source == 0) return;
    if (Source_Stopped(o)) {
        Rewind_After_Underrun(o);
        return;
    }
    ALint processed = 0;
    alGetSourcei(o.source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(o.source, 1, &buffer);
        alDeleteBuffers(1, &buffer);
    }
}

void openAudio(Media_State& e) {
    // The step limit keeps a long run of input from holding up queueing and playback.
    for (int i = 0; i < kAudioStepsPerPass; ++i) {
        if (Audio_Thread_Step(e, e.play_pivot) == 1) break;
    }
    AUDIO_OUTPUT_STRUCT_H& o = Output(e);
    if (!o.chunk) return;
    // A backlog larger than one buffer goes out whole, in several buffers
    // (only this thread writes the ring, so the backlog cannot shrink meanwhile).
    for (uint32_t left = Backlog(e); left != 0;) {
        const uint32_t n = std::min(left, kAudioMaxChunk);
        Take_Chunk(e, n);
        left -= n;
        o.bytes_queued += n;
        ++o.chunks_taken;
        if (o.source == 0) continue;  // no device: the samples are dropped
        WatchBufferEnd(e);
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        alBufferData(buffer, AL_FORMAT_MONO8, o.chunk.get(), static_cast<ALsizei>(n),
                     kAudioSampleRate);
        alSourceQueueBuffers(o.source, 1, &buffer);
        // Counts buffers towards the next start; playAudio waits for kAudioStartBuffers of them.
        ++o.audio_init;
        ++o.buffers_queued;
    }
}

void playAudio(Media_State& e) {
    AUDIO_OUTPUT_STRUCT_H& o = Output(e);
    if (o.source == 0 || o.audio_init < kAudioStartBuffers) return;
    // After the first start, only an underrun noted by checkAudioState lets playback be started
    // again.
    if (o.audio_test != 0 && o.audio_state != kAudioStateStopped) return;
    ALint state = 0;
    alGetSourcei(o.source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(o.source);
    o.audio_state = kAudioStatePlaying;
    o.audio_init = 0;
    o.audio_test = 1;
}

void checkAudioState(Media_State& e) {
    AUDIO_OUTPUT_STRUCT_H& o = Output(e);
    if (o.source == 0 || o.audio_state != kAudioStatePlaying) return;
    // An underrun: playback starts again once new buffers are queued.
    if (Source_Stopped(o)) Rewind_After_Underrun(o);
}

namespace {

// Nothing for the thread to do until the main thread appends audio: the
// stream buffer is empty (a unit held back for its picture keeps it busy) and
// no sound is playing whose end must be watched; in backup download the main
// thread runs the audio step.
bool Audio_Idle(Media_State& e) {
    AUDIO_PIVOT_STRUCT_H& a = e.audio_pivot;
    if (a.view.use_mode.load() == kUseModeBackup) return true;
    const AUDIO_OUTPUT_STRUCT_H& o = a.output;
    if (o.source != 0 && o.audio_state == kAudioStatePlaying) return false;
    return Audio_Stream_Len(e) == 0;
}

// Every 10 ms while there is sound to move; asleep, without waking, while
// there is none, until an append or the stop wakes it.
void audioThread(Media_State* e) {
    AUDIO_PIVOT_STRUCT_H& a = e->audio_pivot;
    while (a.thread_run.load() != 0) {
        if (a.view.use_mode.load() != kUseModeBackup) {
            openAudio(*e);
            playAudio(*e);
            checkAudioState(*e);
        }
        if (Audio_Idle(*e)) {
            std::unique_lock<std::mutex> guard(a.lock);
            a.wake.wait(guard, [&a] { return a.wake_pending || a.thread_run.load() == 0; });
            a.wake_pending = false;
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kAudioThreadSleepMs));
    }
}

}  // namespace

void Audio_Thread_Start(Media_State& e) {
    // Assigning to a std::thread that is still joinable would terminate the program.
    Audio_Thread_Stop(e);
    AUDIO_PIVOT_STRUCT_H& a = e.audio_pivot;
    // Set before the thread exists, or its loop could read 0 and end at once.
    a.thread_run = 1;
    a.thread = std::thread(audioThread, &e);
}

void Audio_Thread_Stop(Media_State& e) {
    AUDIO_PIVOT_STRUCT_H& a = e.audio_pivot;
    {
        std::lock_guard<std::mutex> guard(a.lock);
        a.thread_run = 0;
        a.wake.notify_one();
    }
    if (a.thread.joinable()) a.thread.join();
}

bool Audio_Thread_Running(const Media_State& e) {
    // Stays true after the loop has ended, until Audio_Thread_Stop joins the thread.
    return e.audio_pivot.thread.joinable();
}

}  // namespace vistrel
