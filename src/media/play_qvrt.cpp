// The secondary-channel stream: units lie in the video stream buffer one
// after the other, each starting with its frame head and without a VIDO
// head, so the player finds them by the head's marker.
#include "core/bytes.h"
#include "core/loop_buffer.h"
#include "media/frame_head.h"
#include "media/media_state.h"
#include "media/play_links.h"
#include "media/play_service.h"

namespace vistrel {

namespace {

constexpr uint32_t kSerialModulo = 1024;

bool Marker_At(const PLAY_LOOP_BUF_STRUCT_H& v, uint32_t pos) {
    const uint8_t m[4] = {0, 0, 0, 3};
    for (uint32_t i = 0; i < 4; ++i) {
        if (v.area[(pos + i) % v.size] != m[i]) return false;
    }
    return true;
}

// Moves the read position to the next marker after it, or empties the buffer.
void Seek_Marker(PLAY_LOOP_BUF_STRUCT_H& v, uint32_t from_offset) {
    uint32_t stored = v.Stored();
    for (uint32_t off = from_offset; off + 4 <= stored; ++off) {
        uint32_t pos = (v.read + off) % v.size;
        if (Marker_At(v, pos)) {
            v.read = pos;
            return;
        }
    }
    v.read = v.write;
}

}  // namespace

int check_qvrt_data_stream(PLAY_LOOP_BUF_STRUCT_H& v) {
    if (!v.area) return -1;
    uint32_t stored = v.Stored();
    if (stored == 0) return -1;
    if (stored < kFrameHeadSize) return -3;  // the head itself is not complete yet
    uint8_t raw[kFrameHeadSize];
    static_cast<void>(v.Peek(raw, kFrameHeadSize));
    if (get_u32le(raw) == kFrameHeadMarker) {
        uint32_t unit_len = FHead_Unit_Len(Read_FHead_Rec(raw));
        // A length that cannot hold its own head, or could never fit, is a
        // false marker: look for the next one.
        if (unit_len >= kFrameHeadSize && unit_len < kPlayMaxBody - kVidoHeadSize) {
            return stored < unit_len ? -3 : 1;
        }
        Seek_Marker(v, 1);
        return -2;
    }
    Seek_Marker(v, 0);
    return -2;
}

int Play_Qvrt_Unit(Media_State& e, PLAY_PIVOT_STRUCT_H& player, VIDO_HEAD_STRUCT_H& head) {
    PLAY_LOOP_BUF_STRUCT_H& v = player.video;
    const int check = check_qvrt_data_stream(v);
    if (check != 1) {
        // A dry buffer draws the next picture again, as on the main
        // connection; the model family with its own pacing waits for a key
        // frame instead.
        if (check == -1 && Play_Mach_Alt(e) != 1) e.cover_display_vout = 1;
        return 1;
    }
    uint8_t raw[kFrameHeadSize];  // the check above found the whole unit stored
    static_cast<void>(v.Peek(raw, kFrameHeadSize));
    const H_File_Head_rec_H fh = Read_FHead_Rec(raw);
    const uint32_t unit_len = FHead_Unit_Len(fh);
    head = VIDO_HEAD_STRUCT_H{};
    head.body_len = kVidoHeadSize + unit_len;
    if (FHead_Unit_Kind(fh) == kUnitKindAudio) {
        // Moved from the video buffer into the audio buffer as it lies; a
        // unit larger than the audio scratch size is dropped, as before.
        const bool fits = unit_len <= kPlayAudioTmpSize;
        const int stored = fits ? Audio_Stream_Append(e, v.Pieces(v.read, unit_len), true) : -1;
        static_cast<void>(v.Consume(unit_len));
        if (stored == 0 && player.started == 1 && Play_Use_Mode(e) != kUseModeBackup) {
            Trumpet_Audio_Present(e);
        }
        return 0;
    }
    // A unit put back for the next tick (the channel's budget ran out) comes
    // here again with the serial already kept: that is no gap.
    const uint32_t serial = FHead_Serial(fh);
    if (serial != (player.qvrt_serial + 1) % kSerialModulo && serial != player.qvrt_serial) {
        e.cover_display_vout = 0;
    }
    player.qvrt_serial = serial;
    return kQvrtUnitReady;
}

void play_stream_data_in(Media_State& e, const uint8_t* bytes, uint32_t len) {
    Play_Qvrt_Stream_Arrived(e);
    PLAY_LOOP_BUF_STRUCT_H& v = e.play_pivot.video;
    if (!v.area || bytes == nullptr) return;
    static_cast<void>(v.Append(bytes, len));
}

}  // namespace vistrel
