#include "media/title_render.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <strings.h>
#include <algorithm>
#include <cstring>
#include <map>

#include "services/services_state.h"
#include "services/vdtt_command_service.h"

namespace vistrel {

namespace {

constexpr uint32_t kPixelBytes = 4;
// The title colour (a system green); only its green byte decides what is lit.
constexpr uint8_t kGreen[3] = {52, 199, 89};

struct Font_Location {
    std::string file;
    int index = 0;
};

// Whether `font` carries `family` among its family names.
bool Has_Family(FcPattern* font, const std::string& family) {
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (strcasecmp(reinterpret_cast<const char*>(name), family.c_str()) == 0) return true;
    }
    return false;
}

// The font file fontconfig picks for `family`; with `exact`, only a font of
// that family (a name that matches no font gives nothing).
Font_Location Find_Font(const std::string& family, bool exact) {
    Font_Location out;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(""));
    if (pattern == nullptr) return out;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* font = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (font == nullptr) return out;
    FcChar8* file = nullptr;
    // FcFontMatch returns the nearest font even for an unknown family, so an exact search must
    // check the family names of the result.
    if ((!exact || Has_Family(font, family)) &&
        FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch) {
        // The string belongs to the font pattern, so the path is copied before the pattern is
        // destroyed.
        out.file = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(font, FC_INDEX, 0, &out.index);
    }
    FcPatternDestroy(font);
    return out;
}

// A font that has a glyph for `cp`, as fontconfig ranks them for `family`
// (a CJK title in a Latin font falls back to a font with the glyphs).
Font_Location Find_Font_For(const std::string& family, uint32_t cp) {
    Font_Location out;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(""));
    FcCharSet* chars = FcCharSetCreate();
    if (pattern == nullptr || chars == nullptr) {
        if (pattern != nullptr) FcPatternDestroy(pattern);
        if (chars != nullptr) FcCharSetDestroy(chars);
        return out;
    }
    FcCharSetAddChar(chars, cp);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddCharSet(pattern, FC_CHARSET, chars);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* font = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (font != nullptr) {
        FcCharSet* has = nullptr;
        FcChar8* file = nullptr;
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &has) == FcResultMatch &&
            FcCharSetHasChar(has, cp) &&
            FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch) {
            out.file = reinterpret_cast<const char*>(file);
            FcPatternGetInteger(font, FC_INDEX, 0, &out.index);
        }
        FcPatternDestroy(font);
    }
    FcCharSetDestroy(chars);
    return out;
}

// UTF-8 to code points; a malformed byte stands for itself.
std::vector<uint32_t> Code_Points(const std::string& text) {
    std::vector<uint32_t> out;
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const uint8_t b = p[i];
        size_t length = b < 0x80         ? 1
                        : (b >> 5) == 6  ? 2
                        : (b >> 4) == 14 ? 3
                        : (b >> 3) == 30 ? 4
                                         : 0;
        // A stray continuation byte or a sequence cut off by the end of the text ends up here,
        // which also keeps the reads below inside the text.
        if (length == 0 || i + length > n) {
            out.push_back(b);
            ++i;
            continue;
        }
        // The mask strips the length bits of the lead byte: for C3 A9, 0xC3 & 0x1F is 3, and (3 <<
        // 6) | 0x29 gives 0xE9.
        uint32_t cp = length == 1 ? b : b & (0x7F >> length);
        bool good = true;
        for (size_t k = 1; k < length; ++k) {
            good = good && (p[i + k] & 0xC0) == 0x80;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Only the lead byte is consumed, so a valid character right after it is still decoded.
        if (!good) {
            out.push_back(b);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += length;
    }
    return out;
}

}  // namespace

// GCC says it builds with AddressSanitizer by a macro, clang by a feature.
#if defined(__SANITIZE_ADDRESS__)
#define VISTREL_TITLE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VISTREL_TITLE_ASAN 1
#endif
#endif

#if defined(VISTREL_TITLE_ASAN)
// fontconfig loses a little memory once, while it parses its configuration
// files; that is not ours to fix, and must not fail sanitized runs.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

struct Title_Renderer::Faces {
    FT_Library library = nullptr;
    struct Face {
        FT_Face face = nullptr;
        std::string file;
        int32_t size_pt = 0;
    };
    std::array<Face, kTitleSizeClasses> face;
    // Fonts opened for glyphs the chosen font lacks, by file.
    std::map<std::string, FT_Face> fallback;
    std::map<uint32_t, std::string> fallback_file;  // by code point; empty: none has it

    Faces() { FT_Init_FreeType(&library); }
    ~Faces() {
        for (Face& f : face) {
            if (f.face != nullptr) FT_Done_Face(f.face);
        }
        for (auto& [file, f] : fallback) {
            if (f != nullptr) FT_Done_Face(f);
        }
        if (library != nullptr) FT_Done_FreeType(library);
    }

    // A face at `size_pt` with a glyph for `cp`, for a font that has none.
    FT_Face Fallback(const std::string& family, uint32_t cp, int32_t size_pt) {
        auto known = fallback_file.find(cp);
        if (known == fallback_file.end()) {
            known = fallback_file.emplace(cp, Find_Font_For(family, cp).file).first;
        }
        const std::string& file = known->second;
        if (file.empty() || library == nullptr) return nullptr;
        FT_Face& f = fallback[file];
        if (f == nullptr && FT_New_Face(library, file.c_str(), 0, &f) != 0) f = nullptr;
        if (f == nullptr) return nullptr;
        if (FT_Set_Char_Size(f, 0, std::max(size_pt, 1) * 64, 72, 72) != 0) return nullptr;
        return f;
    }

    // The face of a size class for `font`, opened when the font changed.
    FT_Face Get(int size_class, const Title_Font& font) {
        Face& f = face[size_class];
        Font_Location where = Find_Font(font.name.empty() ? kTitleFallbackFont : font.name, true);
        if (where.file.empty()) where = Find_Font(kTitleFallbackFont, false);
        if (where.file.empty() || library == nullptr) return nullptr;
        if (f.face == nullptr || f.file != where.file) {
            if (f.face != nullptr) FT_Done_Face(f.face);
            f.face = nullptr;
            // The next face has no size yet; keeping the old value could skip FT_Set_Char_Size
            // below.
            f.size_pt = 0;
            if (FT_New_Face(library, where.file.c_str(), where.index, &f.face) != 0) {
                f.face = nullptr;
                return nullptr;
            }
            f.file = where.file;
        }
        if (f.size_pt != font.size_pt) {
            // FreeType takes 1/64 points: 18 points become 1152 units, which at 72 dots an inch is
            // 18 pixels.
            if (FT_Set_Char_Size(f.face, 0, std::max(font.size_pt, 1) * 64, 72, 72) != 0)
                return nullptr;
            f.size_pt = font.size_pt;
        }
        return f.face;
    }
};

bool Title_Font_Exists(const std::string& family) {
    if (family.empty()) return false;
    if (!Find_Font(family, true).file.empty()) return true;
    // A family the configuration maps onto another ("Arial" onto a metric
    // twin) counts; a name it knows nothing of gets the default font.
    const std::string file = Find_Font(family, false).file;
    return !file.empty() && file != Find_Font("vistrel no such font family", false).file;
}

Title_Renderer::Title_Renderer(Services_State& e, int connection)
    : e_(e),
      connection_(connection),
      faces_(std::make_unique<Faces>()),
      measure_(kTitleMeasureWidth * kTitleMeasureHeight * kPixelBytes),
      preview_(kTitlePreviewWidth * kTitlePreviewHeight * kPixelBytes) {
    for (int s = 0; s < kTitleSizeClasses; ++s) {
        final_[s].resize(kTitleSizeClass[s].width * kTitleSizeClass[s].height * kPixelBytes);
    }
}

Title_Renderer::~Title_Renderer() = default;

VDTT_PIVOT_STRUCT_H& Title_Renderer::state() {
    return e_.vdtt.vdtt_pivot[connection_];
}

void Title_Renderer::initFont(int size_class) {
    Title_Font& f = fonts_[size_class];
    // A made font is kept even if the title data changes later; only Set_Fonts replaces it.
    if (f.made) return;
    const int32_t stored_ratio =
        Title_Font_Ratio(Title_Data_View(state().title_data, kTitleDataSize));
    f.made = true;
    f.name = VDTT_Font_Name(state());
    // As measuring does: a ratio outside 10..100 counts as the default.
    const int32_t ratio = Video_Title_FontSize_Change(state(), stored_ratio);
    f.size_pt = Title_Font_Size_For_Ratio(ratio, size_class);
}

void Title_Renderer::Set_Fonts(const std::string& name, const Title_Font_Sizes& sizes) {
    for (int s = 0; s < kTitleSizeClasses; ++s) fonts_[s] = {true, name, sizes[s]};
}

void Title_Renderer::changeFont(const std::string& name, int32_t point_size) {
    const Picked_Title_Font picked = Title_Fonts_For_Pick(point_size);
    // The sizes come from the point size, not back from the rounded ratio: 20 points give ratio 55
    // and sizes 25, 20, 16 and 12.
    Video_Title_FontSize_Change(state(), picked.ratio);
    Set_Fonts(name, picked.sizes);
}

void Title_Renderer::Fonts_From_Title_Data() {
    // The ratio comes from the recorder or a title file: one outside 10..100
    // counts as the default, as when a font is first made, so that no size
    // the title rules do not allow reaches FreeType.
    const int32_t stored = Title_Font_Ratio(Title_Data_View(state().title_data, kTitleDataSize));
    const int32_t ratio = Video_Title_FontSize_Change(state(), stored);
    Set_Fonts(VDTT_Font_Name(state()), Title_Fonts_Received(ratio));
}

std::string Title_Renderer::Font_File(int size_class) {
    initFont(size_class);
    faces_->Get(size_class, fonts_[size_class]);
    return faces_->face[size_class].file;
}

void Title_Renderer::SetChTitle(std::vector<uint8_t>& image, uint32_t width, uint32_t height,
                                int channel, int type, int size_class) {
    initFont(size_class);
    std::fill(image.begin(), image.end(), 0);
    FT_Face face = faces_->Get(size_class, fonts_[size_class]);
    if (face == nullptr) return;
    int64_t x = 0, y = 0;
    if (type != 0) {
        x = e_.vdtt.title_image[size_class].x;
        y = e_.vdtt.title_image[size_class].y;
    }
    const int64_t baseline = y + ((face->size->metrics.ascender + 32) >> 6);
    int64_t pen = x * 64;  // 26.6 fixed point
    FT_UInt previous = 0;
    const Title_Font& font = fonts_[size_class];
    for (uint32_t cp : Code_Points(VDTT_Title_Text(state(), channel))) {
        FT_Face use = face;
        FT_UInt glyph = FT_Get_Char_Index(face, cp);
        if (glyph == 0 && cp > ' ') {
            // Not in the chosen font: a font that has it, or the empty box.
            if (FT_Face other = faces_->Fallback(font.name.empty() ? kTitleFallbackFont : font.name,
                                                 cp, font.size_pt)) {
                if (const FT_UInt g = FT_Get_Char_Index(other, cp); g != 0) {
                    use = other;
                    glyph = g;
                }
            }
        }
        if (use == face && FT_HAS_KERNING(face) && previous != 0 && glyph != 0) {
            FT_Vector k{};
            if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &k) == 0) pen += k.x;
        }
        previous = use == face ? glyph : 0;
        if (FT_Load_Glyph(use, glyph, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = use->glyph;
        const FT_Bitmap& bm = g->bitmap;
        const int64_t left = ((pen + 32) >> 6) + g->bitmap_left;
        const int64_t top = baseline - g->bitmap_top;
        for (uint32_t row = 0; row < bm.rows; ++row) {
            const int64_t py = top + row;
            if (py < 0 || py >= int64_t{height}) continue;
            for (uint32_t col = 0; col < bm.width; ++col) {
                const int64_t px = left + col;
                const uint8_t c = bm.buffer[static_cast<int64_t>(row) * bm.pitch + col];
                if (c == 0) continue;
                if (px < 0 || px >= int64_t{width}) {
                    clipped_now_ = true;  // a lit pixel beyond the side: the title is cut
                    continue;
                }
                uint8_t* p = &image[(static_cast<size_t>(py) * width + static_cast<size_t>(px)) *
                                    kPixelBytes];
                // Premultiplied by the coverage; any coverage lights the green byte.
                for (int k = 0; k < 3; ++k) {
                    const auto v = static_cast<uint8_t>(
                        std::max<uint32_t>((kGreen[k] * uint32_t{c} + 254) / 255, p[k]));
                    p[k] = v;
                }
                p[3] = std::max(p[3], c);
            }
        }
        pen += g->advance.x;
    }
}

// A kind other than 0 or 1 ignores both channel and size_class: the preview shows
// textField_Title_tag in size class 1.
void Title_Renderer::drawTitleImage(int channel, int kind, int size_class) {
    if (kind == 0) {
        SetChTitle(measure_, kTitleMeasureWidth, kTitleMeasureHeight, channel, 0, size_class);
    } else if (kind == 1) {
        SetChTitle(final_[size_class], kTitleSizeClass[size_class].width,
                   kTitleSizeClass[size_class].height, channel, 1, size_class);
    } else {
        SetChTitle(preview_, kTitlePreviewWidth, kTitlePreviewHeight, textField_Title_tag, 1, 1);
    }
}

void Title_Renderer::setTitleImage(int channel) {
    if (channel < 0 || channel >= kTitleChannels) return;
    clipped_now_ = false;
    for (int s = 0; s < kTitleSizeClasses; ++s) {
        drawTitleImage(channel, 0, s);
        e_.vdtt.title_image[s].pixels = measure_.data();
        Show_Title_Image(e_, state(), s, channel);
        drawTitleImage(channel, 1, s);
        e_.vdtt.title_image[s].pixels = final_[s].data();
        Image_To_Title_Image_t(e_, state(), 0, channel, s);
        // The images are this renderer's; the title frame does not keep them
        // past the rebuild (the engine may outlive the renderer or not).
        e_.vdtt.title_image[s].pixels = nullptr;
    }
    clipped_[channel] = clipped_now_;
    if (channel == textField_Title_tag) drawTitleImage(channel, 2, 1);
}

bool Title_Renderer::Title_Clipped(int channel) const {
    return channel >= 0 && channel < kTitleChannels && clipped_[channel];
}

void Title_Renderer::Rebuild_Channels(int channels) {
    // A count of zero or less rebuilds nothing; a larger one is capped at kTitleChannels.
    for (int c = 0; c < std::min(channels, kTitleChannels); ++c) setTitleImage(c);
}

}  // namespace vistrel
