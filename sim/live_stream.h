// The live stream of one session: frame units of the view the client asked
// for, made at the video standard's frame rate on the recorder's clock,
// wrapped into VIDO data bodies and paced by the client's info reports.
//
// Pacing: the client reports its credit (free room of its stream buffer less
// 512 KiB) and the ack tag of the last unit it took. A unit goes out only
// while it fits the credit left since the last report, the units not yet
// acknowledged stay within kMaxUnackedBytes / kMaxUnackedUnits, and the whole
// answer stays within the client's receive buffer. A client that falls more
// than a second behind is brought back to the present by skipping frames that
// were never made, so the stream stays live and decodable.
//
// The same stream carries playback: a frame picker then says which recorded
// frame each unit shows (the units still go out at the frame rate on the
// recorder's clock) and the frame heads are marked with the playback stream
// kind.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "sim/audio_source.h"
#include "sim/body_numbering.h"
#include "sim/records.h"
#include "sim/unit_source.h"
#include "sim/wire.h"

namespace vistrel::sim {

struct LiveView {
    int split_mode = 0;
    int split_first = 0;
    int channel = 0;
    bool operator==(const LiveView&) const = default;
};

class LiveStream {
public:
    static constexpr uint32_t kMaxBody = 0x40000 - 1;      // body_len stays below 256 KiB
    static constexpr uint32_t kMaxUnackedBytes = 1 << 20;  // 1 MiB in the client's buffers
    static constexpr uint32_t kMaxUnackedUnits = 64;
    static constexpr int kMaxUnitsPerAnswer = 8;
    static constexpr uint32_t kFirstCredit = 0x40000;  // the client's credit before it reports

    // The source is made on the first view, so that a connection that never
    // logs in costs no encoder.
    using SourceMaker = std::function<std::unique_ptr<UnitSource>()>;
    LiveStream(SourceMaker make_source, int fps, bool numbered);

    // Streams this view from the next frame on, starting with a key frame.
    void Set_View(const LiveView& view, int64_t now_ms);
    // Which recorded frame the unit made for the frame `wall_frame` of the
    // recorder's clock shows; false when there is none to show yet.
    using Frame_Picker =
        std::function<bool(int64_t wall_frame, uint32_t* stamp, uint32_t* frame_no)>;
    // Where the units go instead of VIDO bodies in the answers, for a stream
    // over the secondary channel: each frame unit (and its sound) whole, paced
    // by the credit alone, since such units carry no ack tag back.
    using Raw_Sink = std::function<void(const std::vector<uint8_t>& unit, bool audio)>;
    void Set_Raw_Sink(Raw_Sink sink) { raw_ = std::move(sink); }
    // Rewrites every unit before it is sent (a fault that lies in frame
    // heads): the unit, whether it is sound, and the pictures sent before.
    using Unit_Lie = std::function<void(std::vector<uint8_t>& unit, bool sound, uint64_t pictures)>;
    void Set_Unit_Lie(Unit_Lie lie) { lie_ = std::move(lie); }
    bool Raw() const { return static_cast<bool>(raw_); }
    // Live (no picker, stream kind 0) or playback (a picker, stream kind 1);
    // takes effect with the next Set_View.
    void Set_Picker(Frame_Picker picker, uint32_t stream_kind);
    // Restarts the stream with a key frame (after the client flushed it).
    void Restart_With_Key();
    void Stop() {
        active_ = false;
        held_.clear();
    }
    bool Active() const { return active_; }
    // Numbers the next body 1 again (the client has cleared its cache).
    void Restart_Numbering() {
        numbering_.Restart();
        held_.clear();
    }
    // Leaves every n-th body number out (0: none).
    void Set_Holes(uint32_t every) { numbering_.Set_Holes(every); }
    // Sends every n-th body after the one that follows it (0: none), as a
    // recorder that interleaves its sources does.
    void Set_Late_Bodies(uint32_t every) { late_every_ = every; }
    // Sends the view in slot 16 instead of its own, and puts this many
    // seconds into every frame head's stamp correction (the stamp is then
    // the frame's time less them).
    void Set_Paths(bool slot_16, uint32_t stamp_correction) {
        slot_16_ = slot_16;
        stamp_correction_ = stamp_correction;
    }
    // Sends each frame's sound after it while one camera with sound is shown;
    // `signed_samples` for the recorder family whose samples are signed.
    void Set_Audio(bool enabled, bool signed_samples) {
        audio_enabled_ = enabled;
        audio_signed_ = signed_samples;
    }
    // A backup download: frames go out as fast as the credit allows instead
    // of at the frame rate on the recorder's clock, from the source's backup
    // encoder; takes effect with the next Set_View.
    void Set_Unpaced(bool unpaced) { unpaced_ = unpaced; }
    // Takes the client's credit and acknowledged units from an info report.
    void Report(uint32_t credit, uint32_t ack_tag);

    // Adds VIDO data records for the frames due by now_ms, at most
    // `max_units` of them; returns how many.
    int Fill(AnswerWriter& w, uint32_t session, uint32_t link_tag, int64_t now_ms,
             int max_units = kMaxUnitsPerAnswer);

    // The VIDO channel slot a view travels in: the camera shown alone, or 0
    // for a page the recorder composes (the slot the client resets for it).
    static uint32_t Slot_Of(const LiveView& view);

    uint64_t Units_Sent() const { return units_sent_; }
    uint64_t Bytes_Sent() const { return bytes_sent_; }
    uint64_t Units_Dropped() const { return units_dropped_; }
    uint64_t Frames_Skipped() const { return frames_skipped_; }
    uint64_t Audio_Units_Sent() const { return audio_units_sent_; }
    uint32_t Last_Stamp() const { return last_stamp_; }
    uint32_t Credit() const { return credit_; }
    uint32_t Unacked_Bytes() const { return unacked_bytes_; }

private:
    Raw_Sink raw_;
    Unit_Lie lie_;
    struct Sent {
        uint32_t ack = 0;
        uint32_t bytes = 0;
    };
    // Frames sit on one grid counted from the epoch of the time stamps, so
    // that frame k is second k / fps, number k % fps within it.
    int64_t Frame_Time(int64_t k) const { return k * 1000 / fps_; }
    int64_t Frame_At(int64_t ms) const { return ms * fps_ / 1000; }
    bool Make_Pending();
    void Send_Late(AnswerWriter& w);
    // Whether the sound of a frame with a picture `width_mb` x 16 pixels
    // wide goes out as signed samples.
    bool Signed_Sound(uint8_t width_mb) const;
    void Forget_Acked(uint32_t ack_tag);
    void Add_Sound(AnswerWriter& w, uint32_t session, uint32_t link_tag, const VidoHead& video,
                   const std::vector<uint8_t>& sound);

    SourceMaker make_source_;
    bool source_tried_ = false;
    std::unique_ptr<UnitSource> source_;
    int fps_;
    bool numbered_;
    bool slot_16_ = false;
    bool unpaced_ = false;
    uint32_t stamp_correction_ = 0;
    bool active_ = false;
    LiveView view_;
    int64_t next_ = 0;  // grid number of the next frame to make

    Frame_Picker picker_;
    uint32_t stream_kind_ = 0;  // bits 29-30 of every frame head's stream word

    std::vector<uint8_t> pending_;  // a unit made but not yet sent
    bool has_pending_ = false;
    int64_t pending_frame_ = 0;
    uint32_t pending_stamp_ = 0, pending_frame_no_ = 0;  // the time it shows

    std::array<uint32_t, 17> chan_seq_{};
    uint32_t ack_counter_ = 0;
    BodyNumbering numbering_;
    uint32_t late_every_ = 0;
    uint64_t late_count_ = 0;
    std::vector<uint8_t> held_;  // a body's record waiting to follow the next one
    uint32_t credit_ = kFirstCredit;
    std::array<Sent, kMaxUnackedUnits> unacked_{};
    uint32_t unacked_head_ = 0, unacked_count_ = 0, unacked_bytes_ = 0;

    uint64_t units_sent_ = 0, bytes_sent_ = 0, units_dropped_ = 0, audio_units_sent_ = 0;
    uint64_t frames_skipped_ = 0;
    AudioSource audio_;
    std::vector<uint8_t> sound_;  // the sound unit of the frame being sent
    bool audio_enabled_ = false;
    bool audio_signed_ = false;
    uint32_t last_stamp_ = 0;
};

}  // namespace vistrel::sim
