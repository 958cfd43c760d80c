/*
 * Converts the frame head and the VIDO head between little-endian bytes and structs, and decides
 * whether a frame head is usable. The readers copy whatever the bytes hold and report no error, so
 * judging the values is a separate step: the audio step bounds body_len itself and passes the
 * frame head to check_PLAY_FHead_rec before it takes samples. The functions share no state.
 */
#include "media/frame_head.h"

#include <cstring>

#include "core/bytes.h"

namespace vistrel {

H_File_Head_rec_H Read_FHead_Rec(std::span<const uint8_t, kFrameHeadSize> b) {
    H_File_Head_rec_H h;
    h.marker = get_u32le<kFHeadMarkerAt>(b);
    h.stamp = get_u32le<kFHeadStampAt>(b);
    h.kind_word = get_u32le<kFHeadKindWordAt>(b);
    h.height_mb = b[kFHeadHeightMbAt];
    h.width_mb = b[kFHeadWidthMbAt];
    h.cam_byte = b[kFHeadCamByteAt];
    h.type_byte = b[kFHeadTypeByteAt];
    h.len_word = get_u32le<kFHeadLenWordAt>(b);
    h.stream_word = get_u32le<kFHeadStreamWordAt>(b);
    h.rate_word = get_u32le<kFHeadRateWordAt>(b);
    h.stamp_corr = get_u32le<kFHeadStampCorrAt>(b);
    return h;
}

// The fields cover all 32 bytes without a gap, so nothing has to be cleared first.
void Write_FHead_Rec(const H_File_Head_rec_H& h, std::span<uint8_t, kFrameHeadSize> b) {
    put_u32le<kFHeadMarkerAt>(b, h.marker);
    put_u32le<kFHeadStampAt>(b, h.stamp);
    put_u32le<kFHeadKindWordAt>(b, h.kind_word);
    b[kFHeadHeightMbAt] = h.height_mb;
    b[kFHeadWidthMbAt] = h.width_mb;
    b[kFHeadCamByteAt] = h.cam_byte;
    b[kFHeadTypeByteAt] = h.type_byte;
    put_u32le<kFHeadLenWordAt>(b, h.len_word);
    put_u32le<kFHeadStreamWordAt>(b, h.stream_word);
    put_u32le<kFHeadRateWordAt>(b, h.rate_word);
    put_u32le<kFHeadStampCorrAt>(b, h.stamp_corr);
}

uint32_t get_FHead_Rec_Slice(const H_File_Head_rec_H& head) {
    // The mask drops bits 6-7, and the shift drops the further-unit count: 0x12 gives 1, a
    // predicted picture.
    return (head.type_byte >> 4) & 3;
}

bool check_PLAY_FHead_rec(const H_File_Head_rec_H& h) {
    if (h.marker != kFrameHeadMarker) return false;
    uint32_t kind = FHead_Unit_Kind(h);
    if (kind != kUnitKindVideo && kind != kUnitKindAudio) return false;
    // Only the upper 16 bits count here: a len_word of 0x000000FF has a mark byte but no blocks,
    // and is refused.
    if (FHead_Unit_Len(h) == 0) return false;
    // Audio heads may leave stamp and picture size at zero.
    if (kind == kUnitKindVideo && (h.stamp == 0 || h.height_mb == 0 || h.width_mb == 0)) {
        return false;
    }
    return true;
}

bool check_FHead_rec(const H_File_Head_rec_H& head) {
    return check_PLAY_FHead_rec(head);
}

VIDO_HEAD_STRUCT_H Read_VIDO_Head(std::span<const uint8_t, kVidoHeadSize> b) {
    VIDO_HEAD_STRUCT_H h;
    h.body_len = get_u32le<kVidoBodyLenAt>(b);
    h.interval_ms = get_u32le<kVidoIntervalMsAt>(b);
    h.chan_seq = get_u32le<kVidoChanSeqAt>(b);
    h.channel = get_u32le<kVidoChannelAt>(b);
    h.ack_tag = get_u32le<kVidoAckTagAt>(b);
    h.cache_seq = get_u32le<kVidoCacheSeqAt>(b);
    h.sec = get_u32le<kVidoSecAt>(b);
    h.frame_in_sec = get_u32le<kVidoFrameInSecAt>(b);
    h.kind = get_u32le<kVidoKindAt>(b);
    h.link_tag = get_u32le<kVidoLinkTagAt>(b);
    return h;
}

void Write_VIDO_Head(const VIDO_HEAD_STRUCT_H& h, std::span<uint8_t, kVidoHeadSize> b) {
    // The fields leave gaps, such as 0x04 and everything from 0x38 on, which would otherwise keep
    // the buffer's old bytes.
    std::memset(b.data(), 0, b.size());
    put_u32le<kVidoBodyLenAt>(b, h.body_len);
    put_u32le<kVidoIntervalMsAt>(b, h.interval_ms);
    put_u32le<kVidoChanSeqAt>(b, h.chan_seq);
    put_u32le<kVidoChannelAt>(b, h.channel);
    put_u32le<kVidoAckTagAt>(b, h.ack_tag);
    put_u32le<kVidoCacheSeqAt>(b, h.cache_seq);
    put_u32le<kVidoSecAt>(b, h.sec);
    put_u32le<kVidoFrameInSecAt>(b, h.frame_in_sec);
    put_u32le<kVidoKindAt>(b, h.kind);
    put_u32le<kVidoLinkTagAt>(b, h.link_tag);
}

}  // namespace vistrel
