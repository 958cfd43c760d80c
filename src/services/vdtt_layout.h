// The wire and file layouts of the video-title service: its sub-head, the
// bodies of a Read and of a Write chunk, the title data record (the 16 titles,
// the font name and the font size ratio), the four bitmap size classes and
// the title file. Words little-endian.
#pragma once

#include <cstdint>
#include <span>

#include "core/bytes.h"
#include "net/packet_head.h"

namespace vistrel {

// --- Sub-head (packet offsets 32..63) ---------------------------------------

constexpr uint32_t kVdttSessionAt = kSubHeadSessionAt;  // packet offset 32
constexpr uint32_t kVdttOperationAt = 4;                // 36: 0 chunk, 1 whole record / status
constexpr uint32_t kVdttAccessAt = 8;                   // 40: 0 Read, 1 Write
constexpr uint32_t kVdttAreaAt = 12;                    // 44: bytes 48..63 reserved

constexpr uint32_t kVdttOperationChunk = 0;
constexpr uint32_t kVdttOperationWhole = 1;
constexpr uint32_t kVdttRead = 0;
constexpr uint32_t kVdttWrite = 1;

struct VDTT_SUB_HEAD_STRUCT_H {
    uint32_t session = 0;
    uint32_t operation = 0;
    uint32_t access = 0;
    uint32_t area = 0;
};

inline VDTT_SUB_HEAD_STRUCT_H Read_VDTT_Sub_Head(std::span<const uint8_t, kSubHeadSize> b) {
    return {get_u32le<kVdttSessionAt>(b), get_u32le<kVdttOperationAt>(b),
            get_u32le<kVdttAccessAt>(b), get_u32le<kVdttAreaAt>(b)};
}
// Into a sub-head opened by Open_Service_Packet (the reserved bytes zero).
inline void Write_VDTT_Sub_Head(const VDTT_SUB_HEAD_STRUCT_H& h,
                                std::span<uint8_t, kSubHeadSize> b) {
    put_u32le<kVdttSessionAt>(b, h.session);
    put_u32le<kVdttOperationAt>(b, h.operation);
    put_u32le<kVdttAccessAt>(b, h.access);
    put_u32le<kVdttAreaAt>(b, h.area);
}

// --- Bodies -----------------------------------------------------------------

// A Read body (32 bytes) and the head of a Write body (32 bytes, then the
// data) share their first two words.
constexpr uint32_t kVdttBodyHeadSize = 32;
constexpr uint32_t kVdttOffsetAt = 0;
constexpr uint32_t kVdttLengthAt = 4;
constexpr uint32_t kVdttCheckSumAt = 8;   // Write only: of the data; 12..31 zero
constexpr uint32_t kVdttChunkMax = 1152;  // data bytes of one chunk

struct VDTT_CHUNK_HEAD_STRUCT_H {
    uint32_t offset = 0;
    uint32_t length = 0;
    uint32_t check_sum = 0;  // 0 in a Read body
};

inline VDTT_CHUNK_HEAD_STRUCT_H Read_VDTT_Chunk_Head(
    std::span<const uint8_t, kVdttBodyHeadSize> b) {
    return {get_u32le<kVdttOffsetAt>(b), get_u32le<kVdttLengthAt>(b),
            get_u32le<kVdttCheckSumAt>(b)};
}
// Writes all 32 bytes, the reserved ones zero.
void Write_VDTT_Chunk_Head(const VDTT_CHUNK_HEAD_STRUCT_H& h,
                           std::span<uint8_t, kVdttBodyHeadSize> b);

// --- Areas ------------------------------------------------------------------

constexpr uint32_t kVdttAreaEnd = 0;       // end of a transfer
constexpr uint32_t kVdttAreaTitles = 16;   // the title data record
constexpr uint32_t kVdttAreaRequest = 17;  // the whole title data record asked for
constexpr int kTitleSizeClasses = 4;       // areas 1..4
constexpr int kTitleChannels = 16;

struct Title_Size_Class {
    uint32_t width;
    uint32_t height;
    uint32_t image_bytes;  // one channel's bitmap
};
// Rows of width / 32 words, one bit a pixel.
constexpr Title_Size_Class kTitleSizeClass[kTitleSizeClasses] = {
    {448, 56, 448 / 8 * 56},
    {352, 44, 352 / 8 * 44},
    {288, 36, 288 / 8 * 36},
    {224, 28, 224 / 8 * 28},
};
constexpr uint32_t Title_Set_Bytes(int size_class) {
    return kTitleSizeClass[size_class].image_bytes * kTitleChannels;
}
static_assert(Title_Set_Bytes(0) == 50176 && Title_Set_Bytes(1) == 30976 &&
              Title_Set_Bytes(2) == 20736 && Title_Set_Bytes(3) == 12544);

// --- Title data record (area 16) --------------------------------------------

constexpr uint32_t kTitleDataSize = 1160;
constexpr uint32_t kTitleTextAt = 4;  // 16 fields of 64 bytes
constexpr uint32_t kTitleTextSize = 64;
constexpr uint32_t kTitleTextMax = 63;  // bytes of a title, its NUL not counted
constexpr uint32_t kTitleFontNameAt = 1060;
constexpr uint32_t kTitleFontNameSize = 72;
constexpr uint32_t kTitleFontRatioAt = 1132;
constexpr uint32_t kTitleCharsetAt = 1136;
constexpr uint32_t kTitleCheckSumAt = 1144;
static_assert(kTitleTextAt + kTitleChannels * kTitleTextSize == 1028);
static_assert(kTitleFontNameAt + kTitleFontNameSize == kTitleFontRatioAt);

constexpr int32_t kFontRatioDefault = 60;
constexpr int32_t kFontRatioMin = 10;
constexpr int32_t kFontRatioMax = 100;

using Title_Data = std::span<uint8_t, kTitleDataSize>;
using Title_Data_View = std::span<const uint8_t, kTitleDataSize>;

// The title field of `channel` (0..15).
inline std::span<uint8_t, kTitleTextSize> Title_Text_Field(Title_Data d, int channel) {
    return std::span<uint8_t, kTitleTextSize>(d.data() + kTitleTextAt + channel * kTitleTextSize,
                                              kTitleTextSize);
}
inline std::span<const uint8_t, kTitleTextSize> Title_Text_Field(Title_Data_View d, int channel) {
    return std::span<const uint8_t, kTitleTextSize>(
        d.data() + kTitleTextAt + channel * kTitleTextSize, kTitleTextSize);
}
// The font size ratio as every reader takes it: a stored value outside
// 10..100 (a recorder's or a title file's) counts as the default 60, so no
// font is ever sized from it.
inline int32_t Title_Font_Ratio(Title_Data_View d) {
    const auto ratio = static_cast<int32_t>(get_u32le<kTitleFontRatioAt>(d));
    return ratio < kFontRatioMin || ratio > kFontRatioMax ? kFontRatioDefault : ratio;
}
inline void Set_Title_Font_Ratio(Title_Data d, int32_t ratio) {
    put_u32le<kTitleFontRatioAt>(d, static_cast<uint32_t>(ratio));
}

// --- Title file -------------------------------------------------------------

constexpr uint32_t kTitleFileHeadSize = 16;
constexpr uint32_t kTitleFileLengthAt = 0;
constexpr uint32_t kTitleFileTagAt = 4;
constexpr uint32_t kTitleFileVersionAt = 8;
constexpr uint32_t kTitleFileCountAt = 12;
constexpr uint32_t kTitleFileVersion = 0x1000003;
constexpr uint32_t kTitleFileRecords = 5;
constexpr uint32_t kTitleRecordHeadSize = 8;  // record length (data + 8), area number
constexpr uint32_t kTitleTotalBytes = kTitleDataSize + Title_Set_Bytes(0) + Title_Set_Bytes(1) +
                                      Title_Set_Bytes(2) + Title_Set_Bytes(3);
constexpr uint32_t kTitleFileSize =
    kTitleFileHeadSize + kTitleFileRecords * kTitleRecordHeadSize + kTitleTotalBytes;
static_assert(kTitleTotalBytes == 115592 && kTitleFileSize == 115648);

}  // namespace vistrel
