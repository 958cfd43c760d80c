// One step of stream assembly: take a unit out of the video stream buffer,
// check it, prepare it in the decode buffer and schedule it on its channel.
#include <algorithm>

#include "core/loop_buffer.h"
#include "media/frame_head.h"
#include "media/h264_header.h"
#include "media/inetplayer.h"
#include "media/media_state.h"
#include "media/mobile_service.h"
#include "media/play_links.h"
#include "media/play_service.h"
#include "media/vido_command_service.h"

namespace vistrel {

namespace {

constexpr uint32_t kLagSeconds = 120;     // the live lag factor reaches 0 this far behind
constexpr uint32_t kLiveEarlyStepMs = 1;  // the live clock gains this on a frame in time
constexpr uint32_t kLiveLateStepMs = 9;   // and loses this on a late one: one in ten is late

// The unit being assembled: its VIDO head, whether that head was built here
// (secondary channel) rather than taken from the buffer, and the bytes of
// its body still in the buffer.
struct Unit {
    VIDO_HEAD_STRUCT_H head;
    bool built = false;
    uint32_t rest = 0;
};

PLAY_LOOP_BUF_STRUCT_H& Video(PLAY_PIVOT_STRUCT_H& p) {
    return p.video;
}

// Moves past the rest of the body and reports it taken, so that the
// recorder's flow control keeps moving.
int Skip(Media_State& e, PLAY_PIVOT_STRUCT_H& player, const Unit& unit) {
    PLAY_LOOP_BUF_STRUCT_H& v = Video(player);
    if (unit.rest != 0 && v.Consume(unit.rest) != 0) {
        v.read = v.write;  // a body cut short: nothing after it can be trusted
    }
    e.vido_pivot.info.ack_tag = unit.head.ack_tag;
    return 0;
}

int Take(PLAY_PIVOT_STRUCT_H& player, Unit& unit, uint8_t* out, uint32_t count) {
    if (count > unit.rest) return -1;
    PLAY_LOOP_BUF_STRUCT_H& v = Video(player);
    if (v.Take(out, count) != 0) return -1;
    unit.rest -= count;
    return 0;
}

uint32_t& Last_Seq(Media_State& e, uint32_t channel) {
    VIDO_INFO_STRUCT_H& info = e.vido_pivot.info;
    return channel < kVidoInfoChannels ? info.last_seq[channel] : info.last_seq_16;
}

bool Stream_Kind_Accepted(uint32_t use_mode, uint32_t kind, bool built) {
    switch (use_mode) {
        case kUseModePlayer:
            return kind == kStreamKindPlayer;
        case kUseModePlayback:
        case kUseModeBackup:
            return kind == kStreamKindPlayback || built;
        case kUseModeLive:
            return kind == kStreamKindLive;
        default:
            return false;
    }
}

// The decode buffer: the frame head in backup download, the stream header in
// front of a key frame otherwise, then the frame's bytes. Returns the bytes
// written, or -1.
int64_t Fill_Decode_Buffer(PLAY_PIVOT_STRUCT_H& player, Unit& unit, const H_File_Head_rec_H& fh,
                           const uint8_t* raw_head, uint32_t use_mode) {
    uint8_t* out = player.decode_buf.get();
    uint32_t pos = 0;
    if (use_mode == kUseModeBackup) {
        std::copy(raw_head, raw_head + kFrameHeadSize, out);
        pos = kFrameHeadSize;
    } else if (get_FHead_Rec_Slice(fh) == kPictureKey) {
        player.new_keyframe = 1;
        int32_t n = Make_H264_Data_Header(out, static_cast<int32_t>(player.decode_size),
                                          fh.width_mb, fh.height_mb);
        if (n < 0) return -1;
        pos = static_cast<uint32_t>(n);
    }
    uint32_t rest = unit.rest;
    if (rest == 0 || rest > player.decode_size - pos) return -1;
    if (Take(player, unit, out + pos, rest) != 0) return -1;
    // Zeros behind the frame let the decoder read it where it lies.
    const uint32_t end = pos + rest;
    std::fill_n(out + end, std::min(kDecoderInputPadding, player.decode_size - end), uint8_t{0});
    return end;
}

// The live lag factor (percent): a channel more than a second behind the
// newest body that arrived for it is paced faster, in proportion to its lag.
uint32_t Live_Lag_Factor(const PLAY_CHAN_STRUCT_H& chan, const VIDO_HEAD_STRUCT_H& head,
                         uint32_t fps) {
    int64_t lag = 0;
    if (chan.newest_sec > head.sec) {
        lag = int64_t{chan.newest_sec - head.sec} * fps +
              (int64_t{chan.newest_frame} - int64_t{head.frame_in_sec});
    }
    if (lag <= fps) return 100;
    int64_t span = int64_t{kLagSeconds} * fps;
    return static_cast<uint32_t>(std::max<int64_t>(0, 100 * (span - lag) / span));
}

// The live play-out clock when a presenter shows each picture at its due
// time. The interval alone keeps whatever lead the clock once took (a late
// key frame, a stall) for as long as the frames keep coming, and the 100 ms
// tolerance lets that lead stand. Here the channel's play-out clock
// (live_clock_ms, one interval per frame) is drawn towards the stream
// instead: it gains 1 ms on every frame taken before its time and loses
// kLiveLateStepMs on every frame taken after it, so that it settles where
// about one frame in ten is late (such a frame is due when it is taken);
// and while the next frame has already arrived it gains a quarter interval.
void Follow_Live_Stream(PLAY_CHAN_STRUCT_H& chan, const VIDO_HEAD_STRUCT_H& head, uint32_t step,
                        uint32_t now, bool resync) {
    if (resync || chan.live_clock_ms == 0) {
        chan.live_clock_ms = now;
        chan.due_ms = now;
        return;
    }
    const bool next_arrived = chan.newest_sec > head.sec || (chan.newest_sec == head.sec &&
                                                             chan.newest_frame > head.frame_in_sec);
    uint32_t clock = chan.live_clock_ms + step;
    if (clock < now) {
        clock += kLiveLateStepMs;
        if (clock > now) clock = now;
    } else {
        const uint32_t gain = next_arrived ? step / 4 : kLiveEarlyStepMs;
        clock = clock - now > gain ? clock - gain : now;
    }
    chan.live_clock_ms = clock;
    chan.due_ms = clock > now ? clock : now;
}

void Schedule(Media_State& e, PLAY_PIVOT_STRUCT_H& player, const Unit& unit,
              const H_File_Head_rec_H& fh, uint32_t use_mode, uint32_t rate) {
    const VIDO_HEAD_STRUCT_H& head = unit.head;
    PLAY_CHAN_STRUCT_H& chan = player.chan[head.channel];
    uint32_t interval = head.interval_ms;
    uint32_t step = 0;  // the due time's advance for this frame
    if (use_mode == kUseModeLive && Play_Mach_Alt(e) == 1) {
        interval = 20000 / rate;
        step = interval;
    } else {
        uint32_t factor = 100;
        if (use_mode == kUseModePlayer || use_mode == kUseModePlayback) interval = 20000 / rate;
        if (use_mode == kUseModeLive) factor = Live_Lag_Factor(chan, head, Play_Fps(e));
        step = static_cast<uint32_t>(uint64_t{interval} * factor / 100);
    }
    chan.due_ms += step;
    uint32_t now = Play_Channel_Ms(e, head.channel);
    if (use_mode == kUseModePlayback) {
        if (chan.due_ms < now) chan.due_ms = now + interval;
    } else if (use_mode == kUseModeLive && e.present_ahead_ms != 0 && Play_Mach_Alt(e) == 0) {
        Follow_Live_Stream(chan, head, step, now, chan.resync != 0);
    } else if (uint64_t{chan.due_ms} + 100 < now) {
        chan.due_ms = now;
    }
    if (chan.resync != 0) {
        chan.due_ms = now;
        chan.first_stamp = fh.stamp;
        chan.first_frame = FHead_Frame_No(fh);
        player.corr_changes = 0;
        player.corr = fh.stamp_corr;
        chan.resync = 0;
    }
}

// stamp_corr is trusted while it is steady; one that changed on three frames
// in a row counts as 0 until the channel resynchronises.
uint32_t Steady_Stamp_Corr(PLAY_PIVOT_STRUCT_H& player, uint32_t stamp_corr) {
    if (player.corr_changes < 3) {
        player.corr_changes = stamp_corr == player.corr ? 0 : player.corr_changes + 1;
    }
    uint32_t used = player.corr_changes >= 3 ? 0 : stamp_corr;
    player.corr = used;
    return used;
}

void Take_Frame(Media_State& e, PLAY_PIVOT_STRUCT_H& player, const Unit& unit,
                const H_File_Head_rec_H& fh, uint32_t use_mode, uint32_t dec_len) {
    const VIDO_HEAD_STRUCT_H& head = unit.head;
    VIDO_Update_Credit(e);
    player.ack = head.ack_tag;
    player.take_time = static_cast<uint32_t>(Stop_C_Time(e.clocks, e.time, 1));
    player.dec_len = dec_len;
    uint32_t corr = Steady_Stamp_Corr(player, fh.stamp_corr);
    player.cur_channel = head.channel;
    player.cur_time = fh.stamp + corr;
    player.cur_stamp = fh.stamp;
    player.cur_frame = FHead_Frame_No(fh);
    player.cur_camera = FHead_Camera(fh);
    e.nowPlay_Time_Stamp = Stamp_To_Time(player.cur_time);
    if (use_mode == kUseModePlayback && player.cur_time != e.last_play_time) {
        // The panel clock follows the pictures, once per second of recording.
        e.last_play_time = player.cur_time;
        Panel_Times_Notice shown;
        shown.play_start = player.cur_time;
        Services_Times_Shown(e, shown);
    }
    if (use_mode == kUseModeLive) {
        Play_Set_Audio_Offset(e, Play_Mach_Alt(e) == 1 ? 0x80 : 0);
    } else {
        Play_Set_Audio_Offset(e, (fh.width_mb == 40 || fh.width_mb == 20) ? 0 : 0x80);
    }
}

// Whether a prepared frame belongs to what this mode shows: the stream kind
// the mode needs, and in remote playback the playback camera. A new playback
// request or a change of stream kind restarts the channels' timing.
bool Frame_Wanted(Media_State& e, PLAY_PIVOT_STRUCT_H& player, const Unit& unit,
                  const H_File_Head_rec_H& fh, const PLAY_COMMAND_VIEW_STRUCT_H& cmd) {
    const uint32_t stream_kind = FHead_Stream_Kind(fh);
    if (!Stream_Kind_Accepted(cmd.use_mode, stream_kind, unit.built)) return false;
    if (cmd.use_mode == kUseModePlayback) {
        if (cmd.play_id != player.play_id) {
            player.play_id = cmd.play_id;
            PLAY_Time_Init(e, player);
        }
        if (FHead_Camera(fh) != cmd.playback_channel) return false;
    }
    if (stream_kind != player.stream_kind) {
        player.stream_kind = stream_kind;
        player.chan[unit.head.channel].resync = 1;
        PLAY_Time_Init(e, player);
    }
    return true;
}

// Steps up to the point where the unit's VIDO head is known. Returns -1 to
// go on with the unit, else the step's result.
int Head_Of_Unit(Media_State& e, PLAY_PIVOT_STRUCT_H& player, Unit& unit, uint32_t use_mode) {
    PLAY_LOOP_BUF_STRUCT_H& v = Video(player);
    if (Play_Qvrt_Streaming(e)) {
        int r = Play_Qvrt_Unit(e, player, unit.head);
        if (r != kQvrtUnitReady) return r;
        unit.built = true;
        unit.rest = unit.head.body_len - kVidoHeadSize;
        return -1;
    }
    uint8_t raw[kVidoHeadSize];
    if (v.Take(raw, kVidoHeadSize) != 0) {
        if (use_mode == kUseModeBackup) return 1;
        // The buffer ran dry: the next picture is drawn again. For the model
        // family with its own pacing the flag is left as it is: it is set
        // again by a key frame, and clearing it here would hide every picture
        // after the buffer ran dry once, which it does between most pictures.
        if (Play_Mach_Alt(e) != 1) e.cover_display_vout = 1;
        return 1;
    }
    unit.head = Read_VIDO_Head(raw);
    return -1;
}

// Takes the next unit into the decode buffer, leaving it there
// (kPlayUnitWaiting); 1 ends the tick's steps, 0 goes on without a unit.
int Take_Unit(Media_State& e, PLAY_PIVOT_STRUCT_H& player, const PLAY_COMMAND_VIEW_STRUCT_H& cmd) {
    const uint32_t use_mode = cmd.use_mode;
    PLAY_LOOP_BUF_STRUCT_H& v = Video(player);
    if (!v.area) return 1;

    Unit unit;
    if (int r = Head_Of_Unit(e, player, unit, use_mode); r >= 0) return r;
    const VIDO_HEAD_STRUCT_H& head = unit.head;
    // An impossible head means the buffer lost its framing: start afresh.
    if (head.body_len >= kPlayMaxBody || head.channel >= kPlayChannels ||
        head.body_len < kVidoHeadSize) {
        v.read = v.write;
        return 1;
    }
    if (!unit.built) unit.rest = head.body_len - kVidoHeadSize;

    if (static_cast<int32_t>(head.channel) == player.first_channel && --player.budget <= 0) {
        if (!unit.built) static_cast<void>(v.Unread(kVidoHeadSize));
        return 1;
    }
    if (!player.decode_buf) return Skip(e, player, unit);
    if (head.link_tag != 0 && head.link_tag != cmd.link_tag) return Skip(e, player, unit);
    if (head.channel == 16 && use_mode != kUseModeLive) return Skip(e, player, unit);

    PLAY_CHAN_STRUCT_H& chan = player.chan[head.channel];
    chan.bytes += head.body_len;
    if (!unit.built && head.chan_seq != Last_Seq(e, head.channel) + 1) chan.resync = 1;

    uint8_t raw_head[kFrameHeadSize];
    if (Take(player, unit, raw_head, kFrameHeadSize) != 0) return Skip(e, player, unit);
    const H_File_Head_rec_H fh = Read_FHead_Rec(raw_head);
    const bool key = get_FHead_Rec_Slice(fh) == kPictureKey;
    setPictureWH(e, fh.width_mb, fh.height_mb);
    if (key && Play_Mach_Alt(e) == 1) e.cover_display_vout = 1;
    if (!check_PLAY_FHead_rec(fh)) return Skip(e, player, unit);
    if (chan.resync != 0 && !key) return Skip(e, player, unit);

    int64_t dec_len = Fill_Decode_Buffer(player, unit, fh, raw_head, use_mode);
    if (dec_len < 0) return Skip(e, player, unit);

    if (!Frame_Wanted(e, player, unit, fh, cmd)) {
        // Taken but not shown: still reported, so the recorder keeps sending.
        e.vido_pivot.info.ack_tag = head.ack_tag;
        return 0;
    }
    Last_Seq(e, head.channel) = head.chan_seq;
    uint32_t rate = FHead_Rate_Code(fh);
    if (rate == 0) rate = 200;
    player.started = 1;
    Schedule(e, player, unit, fh, use_mode, rate);
    Take_Frame(e, player, unit, fh, use_mode, static_cast<uint32_t>(dec_len));
    return kPlayUnitWaiting;
}

}  // namespace

int get_Decode_Stream(Media_State& e, PLAY_PIVOT_STRUCT_H& player) {
    const PLAY_COMMAND_VIEW_STRUCT_H cmd = Play_Command_View(e);
    if (INet_Play_Video(e, player, e.cover_display_vout) != 0) return 1;
    const int r = Take_Unit(e, player, cmd);
    return r == kPlayUnitWaiting ? INet_Play_Video(e, player, e.cover_display_vout) : r;
}

int Play_Backup_Step(Media_State& e, PLAY_PIVOT_STRUCT_H& player) {
    return Take_Unit(e, player, Play_Command_View(e));
}

}  // namespace vistrel
