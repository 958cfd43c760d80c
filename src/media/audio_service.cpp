#include "media/audio_service.h"

#include <algorithm>

#include "core/loop_buffer.h"
#include "media/frame_head.h"
#include "media/media_state.h"
#include "media/play_links.h"
#include "media/play_service.h"
#include "services/icmd_command_service.h"
#include "services/inet_command_service.h"

namespace vistrel {

namespace {

constexpr uint32_t kSerialModulo = 1024;

// The published view, read once at the start of a step.
struct View {
    uint32_t valid, use_mode, link_tag, single_view, live_channel, playback_channel, backup_channel,
        output_mode, fps, offset, mach_alt, qvrt;
};

View Read_View(const AUDIO_VIEW_STRUCT_H& v) {
    return View{v.valid.load(),          v.use_mode.load(),     v.link_tag.load(),
                v.single_view.load(),    v.live_channel.load(), v.playback_channel.load(),
                v.backup_channel.load(), v.output_mode.load(),  v.fps.load(),
                v.offset.load(),         v.mach_alt.load(),     v.qvrt.load()};
}

void Empty_Stream(PLAY_LOOP_BUF_STRUCT_H& s) {
    s.read = s.write;
}

void Reset_Ring(AUDIO_PIVOT_STRUCT_H& a) {
    a.read = 0;
    a.write = 0;
}

// Moves past `count` bytes of a body; a body cut short empties the buffer,
// since nothing after it can be trusted.
void Skip(PLAY_LOOP_BUF_STRUCT_H& s, uint32_t count) {
    if (count != 0 && s.Consume(count) != 0) Empty_Stream(s);
}

// Step 3: the VIDO head of the next unit, taken out of the buffer; on the
// secondary-channel stream, built from the frame head without taking it.
bool Take_Head(AUDIO_PIVOT_STRUCT_H& a, PLAY_LOOP_BUF_STRUCT_H& s, const View& v,
               VIDO_HEAD_STRUCT_H& head, bool& built) {
    built = false;
    if (v.qvrt != 0) {
        if (check_qvrt_data_stream(s) != 1) return false;
        uint8_t raw[kFrameHeadSize];
        static_cast<void>(s.Peek(raw, kFrameHeadSize));  // the check found the unit stored
        const H_File_Head_rec_H fh = Read_FHead_Rec(raw);
        head = VIDO_HEAD_STRUCT_H{};
        head.body_len = kVidoHeadSize + FHead_Unit_Len(fh);
        head.channel = FHead_Camera(fh);
        const uint32_t serial = FHead_Serial(fh);
        if (serial != (a.qvrt_serial + 1) % kSerialModulo) a.close_display_avout = 0;
        a.qvrt_serial = serial;
        built = true;
        return true;
    }
    uint8_t raw[kVidoHeadSize];
    if (s.Take(raw, kVidoHeadSize) != 0) {
        return false;
    }
    head = Read_VIDO_Head(raw);
    return true;
}

bool Accepted(const View& v, const H_File_Head_rec_H& fh) {
    const uint32_t camera = FHead_Camera(fh);
    switch (v.use_mode) {
        case kUseModeLive:
            return FHead_Stream_Kind(fh) == kStreamKindLive && v.single_view != 0 &&
                   v.live_channel <= 15 && v.live_channel == camera;
        case kUseModePlayback:
            return v.playback_channel <= 15 && v.playback_channel == camera;
        case kUseModeBackup:
            return v.backup_channel <= 15;
        case kUseModePlayer:
            return FHead_Stream_Kind(fh) == kStreamKindPlayer;
        default:
            return false;
    }
}

// Writes n samples into the ring: the high byte of each 16-bit little-endian
// sample plus the offset, modulo 256.
void Write_Ring(AUDIO_PIVOT_STRUCT_H& a, const uint8_t* samples, uint32_t n, uint32_t offset) {
    uint32_t w = a.write;
    for (uint32_t i = 0; i < n; ++i) {
        a.ring[w] = static_cast<uint8_t>(samples[2 * i + 1] + offset);
        if (++w == a.size) w = 0;
    }
    if (a.ring_sink != nullptr) {
        // The sink sees the samples in order, in at most two runs.
        const uint32_t first = std::min(n, a.size - a.write);
        a.ring_sink(a.ring_sink_context, a.ring.get() + a.write, first);
        if (first < n) a.ring_sink(a.ring_sink_context, a.ring.get(), n - first);
    }
    a.write = w;
}

// Step 12: the gate that keeps audio from running ahead of the picture shown,
// then the samples into the ring.
int Gate_And_Write(AUDIO_PIVOT_STRUCT_H& a, PLAY_LOOP_BUF_STRUCT_H& s, const View& v,
                   const H_File_Head_rec_H& fh, const uint8_t* samples, uint32_t taken,
                   uint32_t body_len) {
    const uint32_t camera = FHead_Camera(fh);
    const uint32_t frame = FHead_Frame_No(fh);
    // Player mode keeps no timing of its own: the playback channel's gates it.
    const uint32_t rec = v.use_mode == kUseModePlayer ? std::min(v.playback_channel, 16u) : camera;
    const uint32_t first_stamp = a.view.first_stamp[rec];
    const uint32_t first_frame = a.view.first_frame[rec];
    if (fh.stamp < first_stamp || (fh.stamp == first_stamp && frame < first_frame)) return 0;
    const int32_t channel = a.channel;
    if (channel != -1 && channel != static_cast<int32_t>(camera)) return 0;  // another camera
    const uint32_t index = (fh.stamp & 0xFFFFFF) * v.fps + frame;
    const uint32_t shown = a.view.frame_index[rec];
    if (shown != 0 && index > shown) {
        // Ahead of the picture: the whole body waits in the buffer.
        static_cast<void>(s.Unread(body_len));
        return 1;
    }
    if (channel == -1) {
        a.started = 1;
        a.channel = static_cast<int32_t>(camera);
        Empty_Stream(s);
        Reset_Ring(a);
    }
    if (a.on == 0) {
        a.started = 0;
        return 1;
    }
    if (a.started == 0) {
        Reset_Ring(a);
        a.started = 1;
        a.mode = v.use_mode;
    }
    const uint32_t unit_len = FHead_Unit_Len(fh);
    uint32_t n = unit_len > kAudioUnitOverhead ? (unit_len - kAudioUnitOverhead) / 2 : 0;
    n = std::min(n, taken / 2);  // never more samples than the body brought
    Write_Ring(a, samples, n, v.offset);
    return 0;
}

int Audio_Step(Media_State& e, PLAY_PIVOT_STRUCT_H& player, const View& v) {
    AUDIO_PIVOT_STRUCT_H& a = e.audio_pivot;
    PLAY_LOOP_BUF_STRUCT_H& s = player.audio;
    if (!s.area || !a.ring) return 1;
    if (v.valid == 0) return 1;  // a key is changing the view
    if (a.close_display_avout == 0 && v.mach_alt == 1) {
        Empty_Stream(s);
        Reset_Ring(a);
        a.close_display_avout = 1;
        return 0;
    }
    // In backup download a sound unit goes through the decode buffer: not
    // while a video unit waits there for the writer (a file being opened).
    if (v.use_mode == kUseModeBackup && player.dec_len != 0) return 1;
    VIDO_HEAD_STRUCT_H head;
    bool built = false;
    if (!Take_Head(a, s, v, head, built)) return 1;
    if (head.body_len >= kAudioMaxBody || head.channel >= kAudioMaxChannel ||
        head.body_len < kVidoHeadSize + kFrameHeadSize) {
        Empty_Stream(s);
        return 1;
    }
    // The rest of the body after its VIDO head (all of a built unit).
    uint32_t rest = head.body_len - kVidoHeadSize;
    const bool backup = v.use_mode == kUseModeBackup;
    uint8_t* dest = backup ? player.decode_buf.get() : a.stream_tmp.get();
    const uint32_t dest_size = backup ? player.decode_size : kAudioStreamTmpSize;
    if (dest == nullptr) {
        Skip(s, rest);
        return 1;
    }
    if (head.link_tag != 0 && head.link_tag != v.link_tag) {
        Skip(s, rest);
        return 0;
    }
    uint8_t raw[kFrameHeadSize];
    if (s.Take(raw, kFrameHeadSize) != 0) {
        Empty_Stream(s);
        return 0;
    }
    rest -= kFrameHeadSize;
    const H_File_Head_rec_H fh = Read_FHead_Rec(raw);
    if (!check_PLAY_FHead_rec(fh)) {
        Skip(s, rest);
        return 0;
    }
    uint32_t pos = 0;
    if (backup) {
        std::copy(raw, raw + kFrameHeadSize, dest);
        pos = kFrameHeadSize;
    }
    if (rest > dest_size - pos || (rest != 0 && s.Take(dest + pos, rest) != 0)) {
        Skip(s, rest);
        return 0;
    }
    if (!Accepted(v, fh)) {
        a.close_display_avout = 0;
        a.present = 0;
        return 0;
    }
    a.present = backup ? 0 : 1;
    if (backup) {
        // The unit as far as its body brought it: a head that claims more
        // would hand the writer stale bytes of the decode buffer behind it.
        player.dec_len = std::min(FHead_Unit_Len(fh), pos + rest);
        return kPlayUnitWaiting;  // the download takes it from the decode buffer
    }
    if (v.output_mode == 2) return 0;  // the recorder plays its audio itself
    const uint32_t whole = built ? rest + kFrameHeadSize : head.body_len;
    return Gate_And_Write(a, s, v, fh, dest, rest, whole);
}

}  // namespace

void DirectSound_Init(Media_State& e) {
    AUDIO_PIVOT_STRUCT_H& a = e.audio_pivot;
    std::lock_guard<std::mutex> guard(a.lock);
    if (!a.ring) {
        // Not zeroed: the ring is read only between its positions, and 8 MiB
        // of pages stay untouched until sound arrives.
        a.ring = std::make_unique_for_overwrite<uint8_t[]>(kAudioRingSize);
        a.stream_tmp = std::make_unique<uint8_t[]>(kAudioStreamTmpSize);
        a.output.chunk = std::make_unique<uint8_t[]>(kAudioMaxChunk);
    }
    a.size = kAudioRingSize;
    Reset_Ring(a);
}

int get_Decode_Audio_Stream(Media_State& e, PLAY_PIVOT_STRUCT_H& player) {
    Audio_Publish_View(e);  // the main thread's own view, as it is now
    AUDIO_PIVOT_STRUCT_H& a = e.audio_pivot;
    std::lock_guard<std::mutex> guard(a.lock);
    return Audio_Step(e, player, Read_View(a.view));
}

int Audio_Thread_Step(Media_State& e, PLAY_PIVOT_STRUCT_H& player) {
    AUDIO_PIVOT_STRUCT_H& a = e.audio_pivot;
    std::lock_guard<std::mutex> guard(a.lock);
    const View v = Read_View(a.view);
    // Backup download belongs to the main thread: its steps use the decode buffer.
    if (v.use_mode == kUseModeBackup) return 1;
    return Audio_Step(e, player, v);
}

int Audio_Stream_Append(Media_State& e, const uint8_t* body, uint32_t len, bool strict_room) {
    if (body == nullptr) return -1;
    return Audio_Stream_Append(e, Loop_Pieces{{body, len}, {}}, strict_room);
}

int Audio_Stream_Append(Media_State& e, const Loop_Pieces& body, bool strict_room) {
    PLAY_LOOP_BUF_STRUCT_H& s = e.play_pivot.audio;
    std::lock_guard<std::mutex> guard(e.audio_pivot.lock);
    if (!s.area) return -1;
    if (strict_room && s.Room() <= body.size()) return -1;
    const int stored = s.Append(body);
    if (stored == 0) {
        e.audio_pivot.wake_pending = true;
        e.audio_pivot.wake.notify_one();
    }
    return stored;
}

uint32_t Audio_Stream_Len(Media_State& e) {
    PLAY_LOOP_BUF_STRUCT_H& s = e.play_pivot.audio;
    std::lock_guard<std::mutex> guard(e.audio_pivot.lock);
    return s.Stored();
}

void Audio_Publish_View(Media_State& e) {
    AUDIO_VIEW_STRUCT_H& v = e.audio_pivot.view;
    const PLAY_COMMAND_VIEW_STRUCT_H c = Play_Command_View(e);
    const ICMD_PIVOT_STRUCT_H* icmd = e.ilan_pivot[0].icmd_pivot;
    v.use_mode = c.use_mode;
    v.link_tag = c.link_tag;
    v.playback_channel = c.playback_channel;
    v.backup_channel = c.backup_channel;
    v.single_view = icmd != nullptr && icmd->live_block.split_mode == 0 ? 1 : 0;
    v.live_channel = icmd != nullptr ? icmd->live_block.channel : 0;
    v.output_mode = INET_Mach_Type_Word(e, kMachAudioOutputAt);
    v.fps = Play_Fps(e);
    v.offset = e.icmd.Audio_Offset;
    v.mach_alt = Play_Mach_Alt(e);
    v.qvrt = Play_Qvrt_Streaming(e) ? 1 : 0;
    for (int ch = 0; ch < kAudioViewChannels; ++ch) {
        const PLAY_CHAN_STRUCT_H& chan = e.play_pivot.chan[ch];
        v.first_stamp[ch] = chan.first_stamp;
        v.first_frame[ch] = chan.first_frame;
        v.frame_index[ch] = chan.frame_index;
    }
    v.valid = 1;
}

void Audio_Key_Reset(Media_State& e) {
    AUDIO_PIVOT_STRUCT_H& a = e.audio_pivot;
    a.view.valid = 0;
    a.channel = -1;
    a.icon_shown = 0;
    a.icon_shown_last = 0;
    ++a.key_resets;
}

void Trumpet_Audio_Present(Media_State& e) {
    e.audio_pivot.present = 1;
}

}  // namespace vistrel
