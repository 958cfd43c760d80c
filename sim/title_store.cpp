/*
 * Holds the title data record and four image sets, and moves them in and out as transfer areas or
 * as hex lines of the settings file. Set_Title edits one text and renews the check sum, while
 * Replace takes a whole upload as it is given. Read_Line checks a line's size, and the content of
 * a data record, before the store changes. Title_Data_Fault and the area functions need no store,
 * so an upload can be checked and stepped through before it is taken.
 */
#include "sim/title_store.h"

#include <cstring>
#include <sstream>

#include "sim/wire.h"

namespace vistrel::sim {
namespace {

const std::vector<uint8_t> kNoArea;

std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// Takes lower-case digits only, which is what Hex writes. After false, *out may be partly filled
// and must not be used.
bool Unhex(const std::string& text, std::vector<uint8_t>* out) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    if (text.size() % 2 != 0) return false;
    out->resize(text.size() / 2);
    for (size_t i = 0; i < out->size(); ++i) {
        const int hi = digit(text[2 * i]), lo = digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        (*out)[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return true;
}

// Length of the UTF-8 character at p (n bytes left), 0 when it is not one.
size_t Utf8_Char(const uint8_t* p, size_t n) {
    const uint8_t b = p[0];
    size_t len = 0;
    uint32_t min = 0, cp = 0;
    if (b < 0x80) return 1;
    // C0 and C1 could only begin overlong two-byte forms, so they are refused along with stray
    // continuation bytes.
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2, min = 0x80, cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3, min = 0x800, cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4, min = 0x10000, cp = b & 0x07;
    } else {
        return 0;
    }
    if (len > n) return 0;
    for (size_t i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // The minimum refuses overlong forms: E0 80 80 decodes to 0, below 0x800. Surrogates and
    // values above 0x10FFFF are not characters either.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

bool Valid_Utf8(const uint8_t* p, size_t n) {
    // Utf8_Char reads its first byte unconditionally, so it is called only while at least one byte
    // is left.
    for (size_t at = 0; at < n;) {
        const size_t len = Utf8_Char(p + at, n - at);
        if (len == 0) return false;
        at += len;
    }
    return true;
}

}  // namespace

size_t Title_Area_Size(uint32_t area) {
    if (area == kAreaData) return kTitleData;
    if (area >= 1 && area <= 4) return Title_Set_Bytes(static_cast<int>(area - 1));
    return 0;
}

uint32_t Next_Title_Area(uint32_t area) {
    if (area == kAreaData) return 1;
    if (area >= 1 && area <= 3) return area + 1;
    return kAreaEnd;
}

uint32_t Title_Check_Sum(const std::vector<uint8_t>& data,
                         const std::array<std::vector<uint8_t>, kTitleClasses>& sets) {
    uint32_t sum = Sum_Bytes(data.data(), data.size());
    // Taking the field's own bytes out again makes the result independent of the old sum stored
    // there, so it can be computed before or after the field is written.
    if (data.size() >= kTitleSumAt + 4) sum -= Sum_Bytes(data.data() + kTitleSumAt, 4);
    for (const std::vector<uint8_t>& s : sets) sum += Sum_Bytes(s.data(), s.size());
    return sum;
}

std::string Title_Data_Fault(const std::vector<uint8_t>& data) {
    // Comes first, because the reads below use fixed offsets and rely on the full length.
    if (data.size() != kTitleData) return "a title data record of " + std::to_string(data.size());
    for (int c = 0; c < kTitleChannels; ++c) {
        const uint8_t* t = data.data() + kTitleTextAt + static_cast<size_t>(c) * kTitleText;
        const void* nul = std::memchr(t, 0, kTitleText);
        if (nul == nullptr) return "title " + std::to_string(c + 1) + " without its NUL";
        const size_t n = static_cast<size_t>(static_cast<const uint8_t*>(nul) - t);
        if (!Valid_Utf8(t, n)) return "title " + std::to_string(c + 1) + " is not valid UTF-8";
    }
    // Read as signed, so a value with the top bit set is negative and fails the lower limit.
    const int32_t ratio = static_cast<int32_t>(rd32(data.data() + kTitleRatioAt));
    if (ratio < 10 || ratio > 100) return "font size ratio " + std::to_string(ratio);
    return {};
}

TitleStore::TitleStore() : data_(kTitleData, 0) {
    std::memcpy(data_.data() + kTitleFontAt, "Arial", 5);
    wr32(data_.data() + kTitleRatioAt, 60);
    for (int s = 0; s < kTitleClasses; ++s)
        sets_[static_cast<size_t>(s)].assign(Title_Set_Bytes(s), 0);
    // Written last, since it covers the font name and ratio set above: the letters of "Arial" add
    // up to 489 and the ratio adds 60, which makes 549.
    wr32(data_.data() + kTitleSumAt, Title_Check_Sum(data_, sets_));
}

const std::vector<uint8_t>& TitleStore::Area(uint32_t area) const {
    if (area == kAreaData) return data_;
    if (area >= 1 && area <= 4) return sets_[area - 1];
    return kNoArea;
}

const uint8_t* TitleStore::Image(int size_class, int channel) const {
    if (size_class < 0 || size_class >= kTitleClasses || channel < 0 || channel >= kTitleChannels)
        return nullptr;
    // For class 3 an image is 224 x 28 / 8 = 784 bytes, so channel 2 starts at byte 1568. The
    // pointer leads into the store's own vector; do not keep it across Replace or Read_Line, which
    // may reallocate it.
    return sets_[static_cast<size_t>(size_class)].data() +
           static_cast<size_t>(channel) * Title_Image_Bytes(size_class);
}

std::string TitleStore::Title(int channel) const {
    if (channel < 0 || channel >= kTitleChannels) return {};
    const auto* t = reinterpret_cast<const char*>(data_.data() + kTitleTextAt +
                                                  static_cast<size_t>(channel) * kTitleText);
    // The length is bounded by the field, so the read stays inside it even if Replace brought a
    // title without a NUL.
    return std::string(t, strnlen(t, kTitleText));
}

void TitleStore::Replace(const std::vector<uint8_t>& data,
                         const std::array<std::vector<uint8_t>, kTitleClasses>& sets) {
    // Nothing is checked here. Image and Title compute offsets from the standard sizes, so the
    // caller must pass vectors of exactly those lengths.
    data_ = data;
    sets_ = sets;
}

bool TitleStore::Set_Title(int channel, const std::string& text) {
    if (channel < 0 || channel >= kTitleChannels) return false;
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    size_t n = 0;
    while (n < text.size()) {
        const size_t len = Utf8_Char(p + n, text.size() - n);
        // Stops at the first invalid byte or at the character that would not fit. After 62 ASCII
        // bytes a two-byte character would reach 64, so the title is cut to 62.
        if (len == 0 || n + len > kTitleText - 1) break;
        n += len;
    }
    uint8_t* field = data_.data() + kTitleTextAt + static_cast<size_t>(channel) * kTitleText;
    // Clearing the whole field removes the tail of a longer old title and supplies the NUL, as at
    // most 63 bytes are copied.
    std::memset(field, 0, kTitleText);
    std::memcpy(field, text.data(), n);
    wr32(data_.data() + kTitleSumAt, Title_Check_Sum(data_, sets_));
    return true;
}

void TitleStore::Write_Lines(std::ostream& out, const std::string& key) const {
    for (uint32_t area : {kAreaData, 1u, 2u, 3u, 4u})
        out << key << ' ' << area << ' ' << Hex(Area(area)) << '\n';
}

bool TitleStore::Read_Line(const std::string& rest, std::string* why) {
    std::istringstream words(rest);
    uint32_t area = 0;
    std::string hex;
    std::vector<uint8_t> bytes;
    // An unknown area has size 0 and is refused here, which keeps the index area - 1 below within
    // the four sets.
    if (!(words >> area >> hex) || Title_Area_Size(area) == 0 || !Unhex(hex, &bytes) ||
        bytes.size() != Title_Area_Size(area)) {
        *why = "expected an area (16, 1..4) and its bytes in hex";
        return false;
    }
    if (area == kAreaData) {
        const std::string fault = Title_Data_Fault(bytes);
        if (!fault.empty()) {
            *why = fault;
            return false;
        }
        data_ = bytes;
    } else {
        sets_[area - 1] = bytes;
    }
    return true;
}

}  // namespace vistrel::sim
