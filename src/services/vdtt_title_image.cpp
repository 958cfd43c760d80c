// The title texts and their images: editing a title, measuring and centring
// the rendered text, and packing the rendered pixels into 1-bit bitmaps.
#include <algorithm>
#include <cstring>

#include "services/inet_command_service.h"
#include "services/services_state.h"
#include "services/setup_page_table.h"
#include "services/vdtt_command_service.h"

namespace vistrel {

namespace {

constexpr uint32_t kPixelBytes = 4;  // R, G, B, A
constexpr uint32_t kGreenAt = 1;

// A pixel counts as text when its green byte is not zero, however faint; red, blue and alpha are
// ignored. Measuring and packing share this test, so the box that gets centred is made of the same
// pixels that become 1 bits.
bool Lit(const uint8_t* pixel) {
    return pixel[kGreenAt] != 0;
}

// How many of the first `length` bytes of UTF-8 `text` to keep when at most
// `limit` may stay: a character that would be split is left out whole.
size_t Utf8_Cut(const uint8_t* text, size_t length, size_t limit) {
    // Past this line length is greater than limit, so text[limit] can be read. With a limit of 63
    // and a two-byte character at bytes 62 and 63, text[63] is a continuation byte, n steps back
    // to 62 and 62 bytes stay.
    if (length <= limit) return length;
    size_t n = limit;
    while (n > 0 && (text[n] & 0xC0) == 0x80) --n;  // text[n] continues a character
    return n;
}

// The state must be an element of e.vdtt.vdtt_pivot, because its position there picks the matching
// inet_pivot record. A position past kConnectionRecords gives 0 channels, which makes
// VDTT_Text_Change leave the title alone.
int32_t Recorder_Channels(const Services_State& e, const VDTT_PIVOT_STRUCT_H& state) {
    const auto index = static_cast<size_t>(&state - e.vdtt.vdtt_pivot);
    if (index >= kConnectionRecords) return 0;
    return get_i32le(e.inet.inet_pivot[index].second_reply + kInetChannelsAt);
}

Title_Data Data_Of(VDTT_PIVOT_STRUCT_H& state) {
    return Title_Data(state.title_data, kTitleDataSize);
}

}  // namespace

void VDTT_Text_Change(Services_State& e, VDTT_PIVOT_STRUCT_H& state, const char* text,
                      int channel) {
    const int32_t channels = Recorder_Channels(e, state);
    if (channels == 0 || channel < 0 || channel >= channels || channel >= kTitleChannels) return;
    if (text == nullptr) text = "";
    const std::span<uint8_t, kTitleTextSize> field = Title_Text_Field(Data_Of(state), channel);
    // Clearing the whole field first ends the new text with zeros and removes the tail of a longer
    // old title. The text must not point into this field, since its length is taken only after the
    // clearing.
    std::memset(field.data(), 0, field.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    const size_t keep = Utf8_Cut(bytes, std::strlen(text), kTitleTextMax);
    std::memcpy(field.data(), bytes, keep);
}

std::string VDTT_Title_Text(const VDTT_PIVOT_STRUCT_H& state, int channel) {
    if (channel < 0 || channel >= kTitleChannels) return {};
    const auto field = Title_Text_Field(Title_Data_View(state.title_data, kTitleDataSize), channel);
    const auto* p = reinterpret_cast<const char*>(field.data());
    return std::string(p, strnlen(p, kTitleTextMax));
}

std::string VDTT_Font_Name(const VDTT_PIVOT_STRUCT_H& state) {
    const auto* p = reinterpret_cast<const char*>(state.title_data + kTitleFontNameAt);
    return std::string(p, strnlen(p, kTitleFontNameSize));
}

// A ratio out of range is replaced by the default, not moved to the nearest bound. The caller gets
// back the value that was stored, which may differ from the one it passed.
int32_t Video_Title_FontSize_Change(VDTT_PIVOT_STRUCT_H& state, int32_t ratio) {
    if (ratio < kFontRatioMin || ratio > kFontRatioMax) ratio = kFontRatioDefault;
    Set_Title_Font_Ratio(Data_Of(state), ratio);
    return ratio;
}

void set_Title_Text(Services_State& e, VDTT_PIVOT_STRUCT_H& state) {
    for (int channel = 0; channel < kTitleChannels; ++channel) {
        const std::span<uint8_t, kTitleTextSize> field = Title_Text_Field(Data_Of(state), channel);
        // A title that filled its field is cut at byte 63, before a character
        // that would otherwise be left broken there.
        const size_t keep = Utf8_Cut(
            field.data(), strnlen(reinterpret_cast<const char*>(field.data()), kTitleTextSize),
            kTitleTextMax);
        std::memset(field.data() + keep, 0, kTitleTextSize - keep);
    }
    // The ratio that came with the titles is kept only within 10..100, so it
    // is never sent back or saved out of range either.
    Set_Title_Font_Ratio(Data_Of(state), Title_Font_Ratio(Data_Of(state)));
    e.Setup_Write_flag = kSetupWriteTitles;
}

void Show_Title_Image(Services_State& e, VDTT_PIVOT_STRUCT_H& state, int size_class, int channel) {
    if (size_class < 0 || size_class >= kTitleSizeClasses || channel < 0 ||
        channel >= kTitleChannels) {
        return;
    }
    const Title_Data data = Data_Of(state);
    // A ratio outside 10..100 is stored as 60.
    Set_Title_Font_Ratio(data, Title_Font_Ratio(data));
    Title_Frame& frame = e.vdtt.title_image[size_class];
    if (frame.pixels == nullptr) return;
    constexpr auto kRows = static_cast<int32_t>(kTitleMeasureHeight);
    constexpr auto kColumns = static_cast<int32_t>(kTitleMeasureWidth);
    int32_t top = -1, bottom = -1;
    int32_t left = kColumns / 2, right = 0;
    for (int32_t y = 0; y < kRows; ++y) {
        const uint8_t* row = frame.pixels + static_cast<size_t>(y) * kColumns * kPixelBytes;
        int32_t first = -1, last = -1;
        for (int32_t x = 0; x < kColumns; ++x) {
            if (!Lit(row + static_cast<size_t>(x) * kPixelBytes)) continue;
            if (first < 0) first = x;
            last = x;
        }
        if (first < 0) continue;
        if (top < 0) top = y;
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    Title_Metrics m;
    m.top = top;
    m.height = top < 0 ? kRows : bottom - top;
    m.left = left;
    m.width = right - left;
    state.text_metrics[channel][size_class] = m;
    const auto w = static_cast<int32_t>(kTitleSizeClass[size_class].width);
    const auto h = static_cast<int32_t>(kTitleSizeClass[size_class].height);
    frame.x = w >= m.width ? ((w - m.width) >> 1) - m.left : 0;
    // Centred in signed arithmetic: a text taller than the image is cut at
    // both edges instead of being moved out of it altogether.
    frame.y = ((h - m.height) >> 1) - m.top;
}

// Reads the pixels as rows of sc.width with no padding, unlike Show_Title_Image, which steps by
// kTitleMeasureWidth; the frame has to hold the text at its final size by now.
void Image_To_Title_Image_t(Services_State& e, VDTT_PIVOT_STRUCT_H& state, int /*image*/,
                            int channel, int size_class) {
    if (size_class < 0 || size_class >= kTitleSizeClasses || channel < 0 ||
        channel >= kTitleChannels) {
        return;
    }
    const uint8_t* pixels = e.vdtt.title_image[size_class].pixels;
    if (pixels == nullptr) return;
    const Title_Size_Class& sc = kTitleSizeClass[size_class];
    uint8_t* out = state.image_set[size_class][channel];
    uint32_t word = 0;
    uint32_t bit = 0;
    for (uint32_t i = 0; i < sc.width * sc.height; ++i) {
        if (Lit(pixels + i * kPixelBytes)) word |= 1u << bit;
        // The first pixel goes to bit 0 of a word and the 32nd to bit 31. A word is stored only
        // once it is full, so width * height must be a multiple of 32 for the last pixels to be
        // written.
        if (++bit == 32) {
            put_u32le(out, word);
            out += 4;
            word = 0;
            bit = 0;
        }
    }
}

}  // namespace vistrel
