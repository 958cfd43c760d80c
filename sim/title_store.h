// The recorder's channel titles: the 1,160-byte title data record (sixteen
// texts, font name, font size ratio) and the four title image sets, one per
// split layout, that it overlays on the cameras' pictures. The client renders
// the bitmaps and uploads them; the recorder only keeps and shows them.
//
// Title data record (little-endian): u32 reserved; sixteen char[64] titles
// (UTF-8, NUL-terminated) from byte 4; 32 reserved bytes; char[72] font name
// at 1060; i32 ratio at 1132; i32 character set at 1136; u32 reserved; u32
// title check sum at 1144; 12 reserved bytes.
//
// Image sets (area 1..4 = size class 0..3): sixteen images of width x height
// pixels, one bit each, rows of width / 32 little-endian words, pixel x of a
// word in bit x; the image of channel c starts at c x its byte size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace vistrel::sim {

constexpr size_t kTitleData = 1160;
constexpr size_t kTitleText = 64;  // one title's field: at most 63 bytes and a NUL
constexpr size_t kTitleTextAt = 4;
constexpr size_t kTitleFontAt = 1060;
constexpr size_t kTitleFontField = 72;
constexpr size_t kTitleRatioAt = 1132;
constexpr size_t kTitleCharsetAt = 1136;
constexpr size_t kTitleSumAt = 1144;
constexpr int kTitleChannels = 16;
constexpr int kTitleClasses = 4;

// Area numbers of the transfer: 16 the data record, 1..4 the image sets.
constexpr uint32_t kAreaData = 16;
constexpr uint32_t kAreaWhole = 17;  // a request for the whole data record
constexpr uint32_t kAreaEnd = 0;

struct Title_Size {
    int width, height;
};
constexpr Title_Size kTitleSizes[kTitleClasses] = {{448, 56}, {352, 44}, {288, 36}, {224, 28}};

// Bytes of one image of a size class (0..3), and of its set of sixteen.
constexpr size_t Title_Image_Bytes(int size_class) {
    return static_cast<size_t>(kTitleSizes[size_class].width * kTitleSizes[size_class].height / 8);
}
constexpr size_t Title_Set_Bytes(int size_class) {
    return Title_Image_Bytes(size_class) * kTitleChannels;
}
static_assert(Title_Set_Bytes(0) == 50176 && Title_Set_Bytes(1) == 30976 &&
              Title_Set_Bytes(2) == 20736 && Title_Set_Bytes(3) == 12544);

// Size of an area: 1160 for 16, the set size for 1..4, 0 for any other.
size_t Title_Area_Size(uint32_t area);
// The area that follows `area` in an upload: 16, 1, 2, 3, 4, then 0.
uint32_t Next_Title_Area(uint32_t area);

// The title check sum: the byte sum of the data record with its check-sum
// field taken as zero, plus the byte sums of the four sets.
uint32_t Title_Check_Sum(const std::vector<uint8_t>& data,
                         const std::array<std::vector<uint8_t>, kTitleClasses>& sets);

// Why a data record may not be taken (empty: it may): every title must end
// in a NUL within its field and be valid UTF-8, and the ratio be 10..100.
std::string Title_Data_Fault(const std::vector<uint8_t>& data);

class TitleStore {
public:
    TitleStore();  // no titles, font "Arial", ratio 60, empty bitmaps

    const std::vector<uint8_t>& Data() const { return data_; }
    // Bytes of area 16 or 1..4; empty for another.
    const std::vector<uint8_t>& Area(uint32_t area) const;
    // The packed image of a channel (0..15) in a size class (0..3), or
    // nullptr outside those ranges.
    const uint8_t* Image(int size_class, int channel) const;
    std::string Title(int channel) const;  // the text before its NUL

    // Takes a whole upload: the data record and the four sets.
    void Replace(const std::vector<uint8_t>& data,
                 const std::array<std::vector<uint8_t>, kTitleClasses>& sets);
    // Sets one title's text, cut to 63 bytes at a character boundary (the
    // recorder's own menu); the bitmaps stay as they are.
    bool Set_Title(int channel, const std::string& text);

    // The settings file's lines: "AREA HEX-BYTES" for each area (the caller
    // puts its own key in front).
    void Write_Lines(std::ostream& out, const std::string& key) const;
    bool Read_Line(const std::string& rest, std::string* why);

private:
    std::vector<uint8_t> data_;
    std::array<std::vector<uint8_t>, kTitleClasses> sets_;
};

}  // namespace vistrel::sim
