#include "sim/live_stream.h"

#include <algorithm>
#include <cstring>

namespace vistrel::sim {

LiveStream::LiveStream(SourceMaker make_source, int fps, bool numbered)
    : make_source_(std::move(make_source)), fps_(fps == 30 ? 30 : 25), numbered_(numbered) {}

uint32_t LiveStream::Slot_Of(const LiveView& view) {
    return view.split_mode == 0 ? static_cast<uint32_t>(view.channel & 15) : 0;
}

void LiveStream::Set_View(const LiveView& view, int64_t now_ms) {
    if (!source_tried_) {
        source_tried_ = true;
        if (make_source_) source_ = make_source_();
        pending_.reserve(kMaxBody);
    }
    view_ = view;
    held_.clear();
    active_ = source_ != nullptr;
    next_ = Frame_At(now_ms);
    has_pending_ = false;
    if (source_) {
        source_->Set_Backup(unpaced_);
        source_->Set_View(view.split_mode, view.split_first, view.channel);
    }
}

void LiveStream::Restart_With_Key() {
    has_pending_ = false;
    if (active_) source_->Set_View(view_.split_mode, view_.split_first, view_.channel);
}

void LiveStream::Forget_Acked(uint32_t ack_tag) {
    // Units are acknowledged in the order they were sent; a tag reported
    // ahead of one entry covers it (wrap-safe comparison).
    while (unacked_count_ > 0) {
        const Sent& s = unacked_[unacked_head_];
        if (static_cast<int32_t>(ack_tag - s.ack) < 0) break;
        unacked_bytes_ -= s.bytes;
        unacked_head_ = (unacked_head_ + 1) % kMaxUnackedUnits;
        --unacked_count_;
    }
}

void LiveStream::Report(uint32_t credit, uint32_t ack_tag) {
    credit_ = credit;
    Forget_Acked(ack_tag);
}

void LiveStream::Set_Picker(Frame_Picker picker, uint32_t stream_kind) {
    picker_ = std::move(picker);
    stream_kind_ = stream_kind & 3;
}

bool LiveStream::Make_Pending() {
    uint32_t stamp = static_cast<uint32_t>(next_ / fps_);
    uint32_t frame_no = static_cast<uint32_t>(next_ % fps_);
    if (picker_ && !picker_(next_, &stamp, &frame_no)) return false;
    const std::vector<uint8_t>* unit = source_->Next_Unit(stamp, frame_no);
    if (unit == nullptr || unit->size() < 32) return false;
    pending_.assign(unit->begin(), unit->end());
    // The recorder keeps its times as it shows them (its clock, its disk);
    // a frame head carries the raw stamp and the correction that gives that
    // time back: stamp + stamp_corr.
    if (stamp_correction_ != 0) {
        wr32(pending_.data() + 0x04, stamp - stamp_correction_);
        wr32(pending_.data() + 0x1c, stamp_correction_);
    }
    // The stream kind travels in bits 29-30 of the frame head's word at 0x14.
    const uint32_t word = (rd32(pending_.data() + 0x14) & ~(3u << 29)) | stream_kind_ << 29;
    wr32(pending_.data() + 0x14, word);
    if (lie_) lie_(pending_, false, units_sent_);
    pending_frame_ = next_;
    pending_stamp_ = stamp;
    pending_frame_no_ = frame_no;
    has_pending_ = true;
    return true;
}

bool LiveStream::Signed_Sound(uint8_t width_mb) const {
    // Live: as the recorder family sends it. Played back or downloaded:
    // signed, except with pictures 640 or 320 pixels wide, as the client
    // expects from the picture's width.
    if (stream_kind_ == 0) return audio_signed_;
    return width_mb != 640 / 16 && width_mb != 320 / 16;
}

void LiveStream::Send_Late(AnswerWriter& w) {
    if (!held_.empty()) {
        // The held body goes out behind the one just written (or, without
        // room, behind the next).
        if (w.Add_Raw_Record(held_.data(), held_.size())) held_.clear();
    } else if (late_every_ != 0 && ++late_count_ % late_every_ == 0) {
        held_ = w.Take_Last_Record();
    }
}

void LiveStream::Add_Sound(AnswerWriter& w, uint32_t session, uint32_t link_tag,
                           const VidoHead& video, const std::vector<uint8_t>& sound) {
    const uint32_t body_len = static_cast<uint32_t>(kVidoHead + sound.size());
    uint8_t* body = Add_Service_Record(w, kTagVido, session, 0, 0, 0, 0, body_len);
    if (body == nullptr) return;
    VidoHead h;
    h.interval_ms = video.interval_ms;
    h.channel = video.channel;
    h.cache_seq = numbered_ ? numbering_.Next() : 0;
    h.sec = video.sec;
    h.frame_in_sec = video.frame_in_sec;
    h.kind = 2;
    h.link_tag = link_tag;
    Write_Vido_Head(body, body_len, h);
    std::memcpy(body + kVidoHead, sound.data(), sound.size());
    ++audio_units_sent_;
}

int LiveStream::Fill(AnswerWriter& w, uint32_t session, uint32_t link_tag, int64_t now_ms,
                     int max_units) {
    if (!active_) return 0;
    // Frames up to the present one; unpaced, as many as the answer holds.
    const int64_t due = unpaced_ ? next_ + kMaxUnitsPerAnswer : Frame_At(now_ms) + 1;
    if (!unpaced_ && !has_pending_ && (due > next_ + fps_ || due < next_ - fps_)) {
        // More than a second behind (or the clock was set back): go on from
        // the present frame. The skipped frames were never encoded, so the
        // stream stays decodable.
        if (due > next_) frames_skipped_ += static_cast<uint64_t>(due - 1 - next_);
        next_ = due - 1;
    }
    const uint32_t slot = slot_16_ ? 16 : Slot_Of(view_);
    int added = 0;
    const int most = std::min(max_units, kMaxUnitsPerAnswer);
    while (next_ < due && added < most) {
        if (!has_pending_ && !Make_Pending()) break;
        const uint32_t body_len = static_cast<uint32_t>(kVidoHead + pending_.size());
        if (body_len > kMaxBody) {
            // Too big for one body: drop it, leave a gap in the channel's
            // sequence so the client waits for the key frame that follows.
            ++units_dropped_;
            ++chan_seq_[slot];
            ++next_;
            Restart_With_Key();
            continue;
        }
        const uint32_t record_len =
            static_cast<uint32_t>(kRecordHeadSize + kSubHeadSize) + body_len;
        // The frame's sound follows it in the same answer. Audio bodies go
        // to the client's audio buffer, so they take no video credit.
        const std::vector<uint8_t>* sound = nullptr;
        if (audio_enabled_ && !slot_16_ && view_.split_mode == 0) {
            // Sound carries the time of its frame and the frame's stream kind:
            // live, the recorder's clock; played back or downloaded, the
            // recorded time.
            const int64_t k =
                picker_ ? int64_t(pending_stamp_) * fps_ + pending_frame_no_ : pending_frame_;
            const std::vector<uint8_t>& unit =
                audio_.Unit_For(k, fps_, view_.channel, Signed_Sound(pending_[0x0d]), stream_kind_);
            if (!unit.empty()) {
                sound_ = unit;
                if (stamp_correction_ != 0) {
                    wr32(sound_.data() + 0x04, rd32(sound_.data() + 0x04) - stamp_correction_);
                    wr32(sound_.data() + 0x1c, stamp_correction_);
                }
                if (lie_) lie_(sound_, true, units_sent_);
                sound = &sound_;
            }
        }
        const uint32_t sound_len =
            sound == nullptr
                ? 0
                : static_cast<uint32_t>(kRecordHeadSize + kSubHeadSize + kVidoHead + sound->size());
        if (raw_) {
            if (record_len > credit_) break;  // wait for the client to make room
            raw_(pending_, false);
            if (sound != nullptr) {
                raw_(*sound, true);
                ++audio_units_sent_;
            }
            credit_ -= record_len;
            ++units_sent_;
            bytes_sent_ += body_len;
            last_stamp_ = pending_stamp_;
            has_pending_ = false;
            ++next_;
            ++added;
            continue;
        }
        if (record_len > credit_ || unacked_count_ >= kMaxUnackedUnits ||
            unacked_bytes_ + record_len > kMaxUnackedBytes || record_len + sound_len > w.Room()) {
            break;  // wait for the client to make room
        }
        uint8_t* body = Add_Service_Record(w, kTagVido, session, 0, 0, 0, 0, body_len);
        if (body == nullptr) break;
        VidoHead h;
        h.interval_ms =
            static_cast<uint32_t>(Frame_Time(pending_frame_ + 1) - Frame_Time(pending_frame_));
        h.chan_seq = ++chan_seq_[slot];
        h.channel = slot;
        h.ack_tag = ++ack_counter_;
        h.cache_seq = numbered_ ? numbering_.Next() : 0;
        h.sec = pending_stamp_ - stamp_correction_;  // as the frame head's stamp
        h.frame_in_sec = pending_frame_no_;
        h.kind = 1;
        h.link_tag = link_tag;
        Write_Vido_Head(body, body_len, h);
        std::memcpy(body + kVidoHead, pending_.data(), pending_.size());

        credit_ -= record_len;
        unacked_[(unacked_head_ + unacked_count_) % kMaxUnackedUnits] = Sent{h.ack_tag, record_len};
        ++unacked_count_;
        unacked_bytes_ += record_len;
        ++units_sent_;
        bytes_sent_ += body_len;
        last_stamp_ = h.sec;
        if (sound != nullptr) Add_Sound(w, session, link_tag, h, *sound);
        has_pending_ = false;
        ++next_;
        ++added;
        Send_Late(w);
    }
    return added;
}

}  // namespace vistrel::sim
