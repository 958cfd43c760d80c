// The audio path: audio units of the player's audio stream buffer, kept only
// for the camera being watched and only while they are not ahead of its
// picture, turned into 8-bit samples in an 8 MiB ring that the audio thread
// plays through OpenAL (audio_output.h).
//
// Two threads meet here. The main thread appends received audio bodies to
// the player's audio stream buffer; the audio thread takes them out, empties
// it and fills the ring (in backup download the main thread runs the audio
// step itself and the audio thread does nothing). One lock, `lock`, guards
// the audio stream buffer and the ring: every audio step runs under it, and
// so does every append. Everything else the audio thread reads of the main
// thread's state crosses as single atomic values: the view it may play
// (`view`, published by the main thread once per tick and around every
// layout or mode key), the channel chosen, the sound switch, the present
// flag and close_display_avout.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "core/loop_buffer.h"
#include "media/audio_output.h"

namespace vistrel {

struct Media_State;
struct PLAY_PIVOT_STRUCT_H;

constexpr uint32_t kAudioRingSize = 0x800000;     // 8 MiB of 8-bit samples
constexpr uint32_t kAudioStreamTmpSize = 0x8000;  // audio_stream_tmp: one unit
constexpr uint32_t kAudioMaxBody = 0x2000;        // a body this large means a corrupt buffer
constexpr uint32_t kAudioMaxChannel = 15;         // channels from here on flush the buffer
constexpr uint32_t kAudioUnitOverhead = 64;       // unit bytes that are not samples
constexpr int kAudioStepsPerPass = 100;
constexpr int kAudioViewChannels = 17;

// What the audio step may play, as the main thread last saw it. The main
// thread writes it; the audio thread only reads it.
struct AUDIO_VIEW_STRUCT_H {
    std::atomic<uint32_t> valid{0};  // 0 while a key is changing the view
    std::atomic<uint32_t> use_mode{0};
    std::atomic<uint32_t> link_tag{0};
    std::atomic<uint32_t> single_view{0};  // live view shows one camera (no split page)
    std::atomic<uint32_t> live_channel{0};
    std::atomic<uint32_t> playback_channel{0};
    std::atomic<uint32_t> backup_channel{0};
    std::atomic<uint32_t> output_mode{0};  // machine-type word 480: 2 = no local output
    std::atomic<uint32_t> fps{30};
    std::atomic<uint32_t> offset{0};  // Audio_Offset
    std::atomic<uint32_t> mach_alt{0};
    std::atomic<uint32_t> qvrt{0};  // the stream comes over the secondary channel
    // Per channel: the frame that ended the last resync, and the last frame shown.
    std::atomic<uint32_t> first_stamp[kAudioViewChannels] = {};
    std::atomic<uint32_t> first_frame[kAudioViewChannels] = {};
    std::atomic<uint32_t> frame_index[kAudioViewChannels] = {};
};

// Where the 8-bit samples that reach the ring may also go (vistrel-cli listen
// keeps them); called on the thread that runs the audio step, under the lock.
using Audio_Ring_Sink = void (*)(void* context, const uint8_t* samples, uint32_t count);

struct AUDIO_PIVOT_STRUCT_H {
    // The audio step's own values (under `lock`).
    uint32_t mode = 0;    // use mode when the last block was written
    int32_t started = 0;  // the ring has been set up for the current channel
    uint32_t read = 0;    // ring positions
    uint32_t write = 0;
    uint32_t size = 0;                      // 0 until DirectSound_Init
    std::unique_ptr<uint8_t[]> ring;        // audio_mem_buf
    std::unique_ptr<uint8_t[]> stream_tmp;  // audio_stream_tmp
    uint32_t qvrt_serial = 0;               // last audio serial of the secondary channel
    std::mutex lock;                        // the player's audio stream buffer and the ring
    // Wakes an idle audio thread: set (under the lock) by every append and by
    // the stop, cleared by the thread when it wakes.
    std::condition_variable wake;
    bool wake_pending = false;

    // Shared single values.
    std::atomic<int32_t> channel{-1};  // camera played; -1 = not chosen yet
    std::atomic<int32_t> on{0};        // sound switched on by the user
    std::atomic<int32_t> present{0};   // audio units arrive for this view
    std::atomic<int32_t> close_display_avout{1};
    AUDIO_VIEW_STRUCT_H view;

    // The icon (main thread only).
    int32_t icon_shown = 0;
    int32_t icon_shown_last = 0;
    int32_t on_last = 0;
    uint32_t move_time = 0;           // slot-1 clock, 1/100 ms
    int32_t image_visible_state = 0;  // 0 none, 1 sound-on icon, 2 sound-off icon
    uint32_t key_resets = 0;          // layout and mode keys seen

    // OpenAL, used by the audio thread while it runs and by the main thread
    // only before it starts and after it has been joined.
    AUDIO_OUTPUT_STRUCT_H output;
    std::thread thread;
    std::atomic<int32_t> thread_run{0};

    Audio_Ring_Sink ring_sink = nullptr;
    void* ring_sink_context = nullptr;
};

// Resets the ring (read = write = 0, size 8 MiB), allocating it once.
void DirectSound_Init(Media_State& e);
// One audio step on the main thread (backup download): the next sound unit
// is taken into the decode buffer and left there for the download
// (kPlayUnitWaiting); 1 ends the caller's loop, 0 goes on without a unit.
[[nodiscard]] int get_Decode_Audio_Stream(Media_State& e, PLAY_PIVOT_STRUCT_H& player);
// One audio step on the audio thread; in backup download it does nothing (1).
[[nodiscard]] int Audio_Thread_Step(Media_State& e, PLAY_PIVOT_STRUCT_H& player);

// Appends one received audio body to the player's audio stream buffer, under
// the lock; with `strict_room` only when the free room is larger than the
// body. 0 when it was stored.
[[nodiscard]] int Audio_Stream_Append(Media_State& e, const uint8_t* body, uint32_t len,
                                      bool strict_room);
// The same for a body that lies in another loop buffer (the receive cache's
// store, the secondary channel's stream), copied from there directly.
[[nodiscard]] int Audio_Stream_Append(Media_State& e, const Loop_Pieces& body, bool strict_room);
// Bytes in the player's audio stream buffer (under the lock).
uint32_t Audio_Stream_Len(Media_State& e);

// The main thread publishes what the audio step may play.
void Audio_Publish_View(Media_State& e);
// A layout or mode key: the audio channel is chosen afresh (-1), the icon's
// shown flag and its last value go to 0; the view is held back until the
// key's change is published.
void Audio_Key_Reset(Media_State& e);
// Audio units arrive for this view.
void Trumpet_Audio_Present(Media_State& e);

}  // namespace vistrel
