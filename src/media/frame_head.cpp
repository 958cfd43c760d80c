#include "media/frame_head.h"

#include <cstring>

#include "core/bytes.h"

namespace vistrel {

H_File_Head_rec_H Read_FHead_Rec(const uint8_t* b) {
    H_File_Head_rec_H h;
    h.marker = get_u32le(b + 0x00);
    h.stamp = get_u32le(b + 0x04);
    h.kind_word = get_u32le(b + 0x08);
    h.height_mb = b[0x0c];
    h.width_mb = b[0x0d];
    h.cam_byte = b[0x0e];
    h.type_byte = b[0x0f];
    h.len_word = get_u32le(b + 0x10);
    h.stream_word = get_u32le(b + 0x14);
    h.rate_word = get_u32le(b + 0x18);
    h.stamp_corr = get_u32le(b + 0x1c);
    return h;
}

void Write_FHead_Rec(const H_File_Head_rec_H& h, uint8_t* b) {
    put_u32le(b + 0x00, h.marker);
    put_u32le(b + 0x04, h.stamp);
    put_u32le(b + 0x08, h.kind_word);
    b[0x0c] = h.height_mb;
    b[0x0d] = h.width_mb;
    b[0x0e] = h.cam_byte;
    b[0x0f] = h.type_byte;
    put_u32le(b + 0x10, h.len_word);
    put_u32le(b + 0x14, h.stream_word);
    put_u32le(b + 0x18, h.rate_word);
    put_u32le(b + 0x1c, h.stamp_corr);
}

uint32_t get_FHead_Rec_Slice(const H_File_Head_rec_H& head) {
    return (head.type_byte >> 4) & 3;
}

bool check_PLAY_FHead_rec(const H_File_Head_rec_H& h) {
    if (h.marker != kFrameHeadMarker) return false;
    uint32_t kind = FHead_Unit_Kind(h);
    if (kind != kUnitKindVideo && kind != kUnitKindAudio) return false;
    if (FHead_Unit_Len(h) == 0) return false;
    if (kind == kUnitKindVideo && (h.stamp == 0 || h.height_mb == 0 || h.width_mb == 0)) {
        return false;
    }
    return true;
}

bool check_FHead_rec(const H_File_Head_rec_H& head) {
    return check_PLAY_FHead_rec(head);
}

VIDO_HEAD_STRUCT_H Read_VIDO_Head(const uint8_t* b) {
    VIDO_HEAD_STRUCT_H h;
    h.body_len = get_u32le(b + 0x00);
    h.interval_ms = get_u32le(b + 0x08);
    h.chan_seq = get_u32le(b + 0x0c);
    h.channel = get_u32le(b + 0x14);
    h.ack_tag = get_u32le(b + 0x18);
    h.cache_seq = get_u32le(b + 0x20);
    h.sec = get_u32le(b + 0x24);
    h.frame_in_sec = get_u32le(b + 0x28);
    h.kind = get_u32le(b + 0x30);
    h.link_tag = get_u32le(b + 0x34);
    return h;
}

void Write_VIDO_Head(const VIDO_HEAD_STRUCT_H& h, uint8_t* b) {
    std::memset(b, 0, kVidoHeadSize);
    put_u32le(b + 0x00, h.body_len);
    put_u32le(b + 0x08, h.interval_ms);
    put_u32le(b + 0x0c, h.chan_seq);
    put_u32le(b + 0x14, h.channel);
    put_u32le(b + 0x18, h.ack_tag);
    put_u32le(b + 0x20, h.cache_seq);
    put_u32le(b + 0x24, h.sec);
    put_u32le(b + 0x28, h.frame_in_sec);
    put_u32le(b + 0x30, h.kind);
    put_u32le(b + 0x34, h.link_tag);
}

}  // namespace vistrel
