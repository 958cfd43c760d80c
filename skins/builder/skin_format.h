// The ".YUV2" skin file as the panel engine reads it: a packed 4:2:2 picture
// whose first 22 rows also carry the resource block of image and key records.
// This is the builder's own writer and reader of that layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vistrel::skinart {

constexpr int kHeaderBytes = 16;
constexpr int kResourceRows = 22;
constexpr int kResourceRowBytes = 1024;
constexpr int kResourceBytes = kResourceRows * kResourceRowBytes;  // 22,528
constexpr int kMinPictureWidth = 512;
constexpr size_t kMaxFileBytes = 2097152;  // the engine's skin buffer
constexpr int kMaxImages = 64;
constexpr int kMaxKeys = 96;
constexpr int kImageRecordBytes = 100;
constexpr int kKeyRecordBytes = 164;
constexpr int kImageRecordsAt = 100;
constexpr int kKeyRecordsAt = 6500;
constexpr int kCellScratchBytes = 196608;  // the engine's cell scratch
constexpr int kNameBytes = 16;             // 15 characters and the terminator
// Input and output names may fill their whole 16-byte field without a
// terminator: the binding table itself has one such name, "IE_percentage#SD".
constexpr size_t kVariableNameBytes = 16;
static_assert(kImageRecordsAt + kMaxImages * kImageRecordBytes <= kKeyRecordsAt);
static_assert(kKeyRecordsAt + kMaxKeys * kKeyRecordBytes == 22244);
static_assert(22244 + 284 == kResourceBytes);

// One sprite sheet (image record, 100 bytes on file).
struct Image_Record {
    std::string name;
    int16_t cell_width = 0, cell_height = 0;
    int16_t sheet_x = 0, sheet_y = 0;
    int16_t sheet_columns = 0, sheet_rows = 0;
    int16_t step = 0;
    int16_t type = 0;
    int16_t group = 0;
    int16_t click_level = 0;
};

// One key (key record, 164 bytes on file).
struct Key_Record {
    std::string name, image, parent;
    int16_t x = 0, y = 0;
    int16_t instances = 1;
    int16_t orientation = 0;
    int16_t layout = 0;
    int16_t radius = 0;
    int16_t gap_x = 0, gap_y = 0;
    int8_t grid_columns = 0, grid_offset = 0;
    int16_t number_base = 0;
    std::string input, output;
    int16_t hidden = 0;
    uint8_t extra[32] = {};
};

struct Skin_File {
    int width = 0;                 // picture width in pixels, even
    int rows = 0;                  // picture rows
    std::vector<uint16_t> pixels;  // width x rows 16-bit pixel units (Y | chroma << 8)
    std::vector<Image_Record> images;
    std::vector<Key_Record> keys;
};

// Checks the limits of the file layout itself: counts, picture width and
// rows, file size, name lengths. On failure `error` says what is wrong.
bool Check_Format(const Skin_File& skin, std::string& error);
// Lays the skin out as file bytes; fails (with `error`) where Check_Format does.
bool Write_Skin(const Skin_File& skin, std::vector<uint8_t>& out, std::string& error);
// Reads file bytes back; false with `error` on a file outside the layout.
bool Read_Skin(const std::vector<uint8_t>& bytes, Skin_File& skin, std::string& error);

}  // namespace vistrel::skinart
