// The 32-byte frame head in front of every stream unit, on the wire and
// inside every video sample of a backup movie, and the 128-byte VIDO head in
// front of every unit (or unit group) of a video data body. Both are read and
// written field by field at their fixed offsets, little-endian.
#pragma once

#include <cstdint>
#include <span>

namespace vistrel {

constexpr uint32_t kFrameHeadSize = 32;
constexpr uint32_t kFHeadMarkerAt = 0x00;
constexpr uint32_t kFHeadStampAt = 0x04;
constexpr uint32_t kFHeadKindWordAt = 0x08;
constexpr uint32_t kFHeadHeightMbAt = 0x0c;
constexpr uint32_t kFHeadWidthMbAt = 0x0d;
constexpr uint32_t kFHeadCamByteAt = 0x0e;
constexpr uint32_t kFHeadTypeByteAt = 0x0f;
constexpr uint32_t kFHeadLenWordAt = 0x10;
constexpr uint32_t kFHeadStreamWordAt = 0x14;
constexpr uint32_t kFHeadRateWordAt = 0x18;
constexpr uint32_t kFHeadStampCorrAt = 0x1c;

constexpr uint32_t kFrameHeadMarker = 0x03000000;  // the bytes 00 00 00 03
constexpr uint32_t kUnitKindVideo = 1;
constexpr uint32_t kUnitKindAudio = 2;
constexpr uint32_t kPictureKey = 0;

constexpr uint32_t kStreamKindLive = 0;
constexpr uint32_t kStreamKindPlayback = 1;  // remote playback and backup download
constexpr uint32_t kStreamKindPlayer = 3;

struct H_File_Head_rec_H {
    uint32_t marker = 0;
    uint32_t stamp = 0;        // time of the frame, seconds since 2000
    uint32_t kind_word = 0;    // kind (bits 30-31), group KiB (8-16), frame in second (0-7)
    uint8_t height_mb = 0;     // picture height / 16
    uint8_t width_mb = 0;      // picture width / 16
    uint8_t cam_byte = 0;      // camera (bits 4-7), pixel-aspect code (bits 2-3)
    uint8_t type_byte = 0;     // picture type (bits 4-5), further units in the group (bits 0-3)
    uint32_t len_word = 0;     // length in 64-byte blocks (bits 16-31), mark byte (0-7)
    uint32_t stream_word = 0;  // stream kind (bits 29-30)
    uint32_t rate_word = 0;    // frame-rate code (bits 5-21), unit serial (bits 22-31)
    uint32_t stamp_corr = 0;   // seconds to add to stamp for display
};
static_assert(sizeof(H_File_Head_rec_H) == kFrameHeadSize);

H_File_Head_rec_H Read_FHead_Rec(std::span<const uint8_t, kFrameHeadSize> bytes);
void Write_FHead_Rec(const H_File_Head_rec_H& head, std::span<uint8_t, kFrameHeadSize> bytes);

inline uint32_t FHead_Unit_Kind(const H_File_Head_rec_H& h) {
    return h.kind_word >> 30;
}
inline uint32_t FHead_Group_KiB(const H_File_Head_rec_H& h) {
    return (h.kind_word >> 8) & 0x1FF;
}
inline uint32_t FHead_Frame_No(const H_File_Head_rec_H& h) {
    return h.kind_word & 0xFF;
}
inline uint32_t FHead_Camera(const H_File_Head_rec_H& h) {
    return h.cam_byte >> 4;
}
inline uint32_t FHead_Aspect(const H_File_Head_rec_H& h) {
    return (h.cam_byte >> 2) & 3;
}
inline uint32_t FHead_Further_Units(const H_File_Head_rec_H& h) {
    return h.type_byte & 0x0F;
}
// Unit length in bytes, this head included.
inline uint32_t FHead_Unit_Len(const H_File_Head_rec_H& h) {
    return (h.len_word >> 16) * 64u;
}
inline uint32_t FHead_Mark_Byte(const H_File_Head_rec_H& h) {
    return h.len_word & 0xFF;
}
inline uint32_t FHead_Stream_Kind(const H_File_Head_rec_H& h) {
    return (h.stream_word >> 29) & 3;
}
inline uint32_t FHead_Rate_Code(const H_File_Head_rec_H& h) {
    return (h.rate_word >> 5) & 0x1FFFF;
}
inline uint32_t FHead_Serial(const H_File_Head_rec_H& h) {
    return h.rate_word >> 22;
}

// The picture type: 0 key frame, anything else predicted.
uint32_t get_FHead_Rec_Slice(const H_File_Head_rec_H& head);
// A head the player can use: marker, kind 1 or 2, a length, and for video a
// stamp and a picture size. The movie writer's twin applies the same rule.
bool check_PLAY_FHead_rec(const H_File_Head_rec_H& head);
bool check_FHead_rec(const H_File_Head_rec_H& head);

constexpr uint32_t kVidoHeadSize = 128;
constexpr uint32_t kVidoKindAudio = 2;
constexpr uint32_t kVidoBodyLenAt = 0x00;
constexpr uint32_t kVidoIntervalMsAt = 0x08;
constexpr uint32_t kVidoChanSeqAt = 0x0c;
constexpr uint32_t kVidoChannelAt = 0x14;
constexpr uint32_t kVidoAckTagAt = 0x18;
constexpr uint32_t kVidoCacheSeqAt = 0x20;
constexpr uint32_t kVidoSecAt = 0x24;
constexpr uint32_t kVidoFrameInSecAt = 0x28;
constexpr uint32_t kVidoKindAt = 0x30;
constexpr uint32_t kVidoLinkTagAt = 0x34;

// The fields of the 128-byte VIDO head the client uses.
struct VIDO_HEAD_STRUCT_H {
    uint32_t body_len = 0;      // 0x00 bytes of the body, this head included
    uint32_t interval_ms = 0;   // 0x08 frame interval for pacing
    uint32_t chan_seq = 0;      // 0x0c sequence number within the channel
    uint32_t channel = 0;       // 0x14 stream slot 0 to 16
    uint32_t ack_tag = 0;       // 0x18 echoed in the info report once taken
    uint32_t cache_seq = 0;     // 0x20 order number across the connection
    uint32_t sec = 0;           // 0x24 second count of the frame
    uint32_t frame_in_sec = 0;  // 0x28
    uint32_t kind = 0;          // 0x30 2 audio, else video
    uint32_t link_tag = 0;      // 0x34 0 or the command service's connection tag
};

VIDO_HEAD_STRUCT_H Read_VIDO_Head(std::span<const uint8_t, kVidoHeadSize> bytes);
// Writes all 128 bytes: the used words at their offsets, zero elsewhere.
void Write_VIDO_Head(const VIDO_HEAD_STRUCT_H& head, std::span<uint8_t, kVidoHeadSize> bytes);

}  // namespace vistrel
