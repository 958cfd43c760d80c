/*
 * Packs the frame head into its 32 bytes and unpacks it again. Both directions go byte by byte, so
 * neither the host's byte order nor the buffer's alignment matters.
 */
#include "sim/video/frame_head.h"

namespace vistrel::sim {
namespace {

void put_le32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get_le32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

}  // namespace

void Write_Frame_Head(uint8_t* out, const Frame_Head& h) {
    put_le32(out + 0x00, kFrameHeadMarker);
    put_le32(out + 0x04, h.stamp);
    // Video with 36 KiB and frame 5 gives 0x40002405. The masks cut values that are too wide: a
    // group of 512 KiB would be written as 0, which means not given.
    put_le32(out + 0x08, (uint32_t{static_cast<uint8_t>(h.kind)} & 3u) << 30 |
                             (h.group_kib & 0x1FFu) << 8 | h.frame_no);
    out[0x0c] = h.height_mb;
    out[0x0d] = h.width_mb;
    out[0x0e] = static_cast<uint8_t>((h.camera & 0x0F) << 4 | (h.aspect_code & 3) << 2);
    out[0x0f] = static_cast<uint8_t>((h.picture_type & 3) << 4 | (h.units_follow & 0x0F));
    put_le32(out + 0x10, (h.blocks & 0xFFFFu) << 16 | h.mark_byte);
    put_le32(out + 0x14, (uint32_t{static_cast<uint8_t>(h.stream)} & 3u) << 29);
    // Rate 500 and serial 3 give 0x00C03E80; serial 1024 is written as 0.
    put_le32(out + 0x18, (h.serial & 0x3FFu) << 22 | (h.rate_code & 0x1FFFFu) << 5);
    put_le32(out + 0x1c, h.stamp_corr);
}

// On a wrong marker *out is left untouched. Kind and stream are cast from two raw bits, so values
// without an enumerator can come out and the caller has to expect them.
bool Read_Frame_Head(const uint8_t* in, Frame_Head* out) {
    if (get_le32(in) != kFrameHeadMarker) return false;
    Frame_Head h;
    h.stamp = get_le32(in + 0x04);
    const uint32_t kind = get_le32(in + 0x08);
    h.kind = static_cast<Unit_Kind>(kind >> 30);
    h.group_kib = (kind >> 8) & 0x1FFu;
    h.frame_no = static_cast<uint8_t>(kind);
    h.height_mb = in[0x0c];
    h.width_mb = in[0x0d];
    h.camera = static_cast<uint8_t>(in[0x0e] >> 4);
    h.aspect_code = static_cast<uint8_t>((in[0x0e] >> 2) & 3);
    h.picture_type = static_cast<uint8_t>((in[0x0f] >> 4) & 3);
    h.units_follow = static_cast<uint8_t>(in[0x0f] & 0x0F);
    const uint32_t len = get_le32(in + 0x10);
    h.blocks = len >> 16;
    h.mark_byte = static_cast<uint8_t>(len);
    h.stream = static_cast<Stream_Kind>((get_le32(in + 0x14) >> 29) & 3u);
    const uint32_t rate = get_le32(in + 0x18);
    h.rate_code = (rate >> 5) & 0x1FFFFu;
    h.serial = rate >> 22;
    h.stamp_corr = get_le32(in + 0x1c);
    *out = h;
    return true;
}

}  // namespace vistrel::sim
