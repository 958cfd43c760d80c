/*
 * Draws the skin art into an RGBA pixel buffer and sets text into it through FreeType. Each smooth
 * shape passes a point test to Cover, which samples it on a grid per pixel and hands the covered
 * fraction to Raster::blend; text reaches the same blend with FreeType's own glyph coverage.
 * fill_rect and the copy methods go through set instead and replace pixels outright. Both set and
 * blend drop coordinates outside the raster, so shapes and glyphs may hang over an edge.
 * Typesetter keeps one face per weight, and its text methods select the pixel size on that face
 * before loading a glyph.
 */
#include "raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace vistrel::skinart {

namespace {

// Four per axis gives 16 samples a pixel, so shape coverage moves in steps of 1/16. Cost grows
// with the square of this value.
constexpr int kSub = 4;  // sub-samples per axis for shape coverage

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool Inside_Round_Rect(double px, double py, double x, double y, double w, double h, double r) {
    if (px < x || py < y || px >= x + w || py >= y + h) return false;
    // Without this cap a large radius would put the lower clamp bound above the upper one, which
    // std::clamp does not allow. A 10x4 box with r = 5 uses 2.
    r = std::min(r, std::min(w, h) / 2);
    const double cx = std::clamp(px, x + r, x + w - r);
    const double cy = std::clamp(py, y + r, y + h - r);
    const double dx = px - cx, dy = py - cy;
    return dx * dx + dy * dy <= r * r;
}

// Even-odd test: each edge crossed to the right of the sample flips the result, so doubly covered
// areas become holes. Comparing both ends with the same strict > skips horizontal edges, which
// also keeps the division away from zero, and counts a shared vertex once. The list must not be
// empty, as j starts at size() - 1; fill_polygon sees to that.
bool Inside_Polygon(double px, double py, const std::vector<Point>& p) {
    bool in = false;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        if ((p[i].y > py) != (p[j].y > py) &&
            px < (p[j].x - p[i].x) * (py - p[i].y) / (p[j].y - p[i].y) + p[i].x)
            in = !in;
    }
    return in;
}

// Calls `inside(sx, sy)` on kSub x kSub samples of every pixel of the box and
// blends `c` with the covered fraction.
template <typename Inside>
void Cover(Raster& r, double x0, double y0, double x1, double y1, Rgba c, Inside inside) {
    // The box grows outward to whole pixels and is then cut to the raster. A shape from 1.5 to 3.2
    // visits columns 1 to 3.
    const int ix0 = std::max(0, int(std::floor(x0)));
    const int iy0 = std::max(0, int(std::floor(y0)));
    const int ix1 = std::min(r.width(), int(std::ceil(x1)));
    const int iy1 = std::min(r.height(), int(std::ceil(y1)));
    for (int y = iy0; y < iy1; ++y) {
        for (int x = ix0; x < ix1; ++x) {
            int hits = 0;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx)
                    hits += inside(x + (sx + 0.5) / kSub, y + (sy + 0.5) / kSub) ? 1 : 0;
            // Six hits of 16 blend with coverage 0.375; untouched pixels are skipped.
            if (hits) r.blend(x, y, c, double(hits) / (kSub * kSub));
        }
    }
}

}  // namespace

bool Parse_Colour(const std::string& text, Rgba& out) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    // Alpha starts at 255, so the six-digit form comes out opaque.
    uint8_t v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        const int hi = Hex(text[i + 1]), lo = Hex(text[i + 2]);
        if (hi < 0 || lo < 0) return false;
        v[i / 2] = uint8_t(hi * 16 + lo);
    }
    // Written only once every digit has passed, so a failed parse leaves `out` as it was.
    out = Rgba{v[0], v[1], v[2], v[3]};
    return true;
}

// Both factors are widened before multiplying so that the product is not computed in int. Neither
// may be negative.
Raster::Raster(int width, int height, Rgba fill)
    : width_(width), height_(height), px_(size_t(width) * size_t(height), fill) {}

void Raster::set(int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    px_[size_t(y) * size_t(width_) + size_t(x)] = c;
}

void Raster::blend(int x, int y, Rgba c, double coverage) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    Rgba& d = px_[size_t(y) * size_t(width_) + size_t(x)];
    const double sa = c.a / 255.0 * std::clamp(coverage, 0.0, 1.0);
    const double da = d.a / 255.0;
    // Colours are stored unmultiplied, hence the division by the resulting alpha in mix. Source
    // 200 at half coverage over an opaque 100 gives 150; over an empty pixel it stays 200 and only
    // the alpha drops, to 128, so edges on a transparent ground do not darken.
    const double oa = sa + da * (1 - sa);
    // Nothing is visible in source or target, and mix would divide by zero.
    if (oa <= 0) {
        d = Rgba{};
        return;
    }
    auto mix = [&](uint8_t s, uint8_t t) {
        return uint8_t(std::lround((s * sa + t * da * (1 - sa)) / oa));
    };
    d = Rgba{mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b), uint8_t(std::lround(oa * 255))};
}

void Raster::fill_rect(int x, int y, int w, int h, Rgba c) {
    for (int j = std::max(0, y); j < std::min(height_, y + h); ++j)
        for (int i = std::max(0, x); i < std::min(width_, x + w); ++i) set(i, j, c);
}

void Raster::fill_round_rect(double x, double y, double w, double h, double radius, Rgba c) {
    Cover(*this, x, y, x + w, y + h, c,
          [&](double px, double py) { return Inside_Round_Rect(px, py, x, y, w, h, radius); });
}

void Raster::stroke_round_rect(double x, double y, double w, double h, double radius, double t,
                               Rgba c) {
    // The ring is the outer shape minus the same shape inset by t, with the inner radius reduced
    // by t to keep the band even round the corners. Once t reaches half the shorter side the inner
    // shape is empty and the result is solid.
    Cover(*this, x, y, x + w, y + h, c, [&](double px, double py) {
        return Inside_Round_Rect(px, py, x, y, w, h, radius) &&
               !Inside_Round_Rect(px, py, x + t, y + t, w - 2 * t, h - 2 * t,
                                  std::max(0.0, radius - t));
    });
}

void Raster::fill_circle(double cx, double cy, double rad, Rgba c) {
    Cover(*this, cx - rad, cy - rad, cx + rad, cy + rad, c, [&](double px, double py) {
        return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= rad * rad;
    });
}

void Raster::fill_polygon(const std::vector<Point>& points, Rgba c) {
    if (points.size() < 3) return;
    double x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
    for (const Point& p : points) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    Cover(*this, x0, y0, x1, y1, c,
          [&](double px, double py) { return Inside_Polygon(px, py, points); });
}

void Raster::copy_from(const Raster& src, int x, int y) {
    copy_rect(src, 0, 0, src.width(), src.height(), x, y);
}

void Raster::copy_rect(const Raster& src, int sx, int sy, int w, int h, int x, int y) {
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            // Pixels outside `src` are skipped, so the matching target pixels keep their old value
            // instead of being cleared.
            if (sx + i < 0 || sy + j < 0 || sx + i >= src.width() || sy + j >= src.height())
                continue;
            set(x + i, y + j, src.at(sx + i, sy + j));
        }
}

Typesetter::Typesetter(const std::string& regular_path, const std::string& bold_path) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        error_ = "FreeType could not start";
        return;
    }
    // Stored before the fonts load, so that the destructor releases the library even when the
    // constructor returns early with ok_ still false.
    library_ = lib;
    const std::string* paths[2] = {&regular_path, &bold_path};
    for (int i = 0; i < 2; ++i) {
        FT_Face face = nullptr;
        if (FT_New_Face(lib, paths[i]->c_str(), 0, &face) != 0) {
            error_ = "cannot load font \"" + *paths[i] + "\"";
            return;
        }
        faces_[i] = face;
    }
    ok_ = true;
}

Typesetter::~Typesetter() {
    // Faces go first: FT_Done_FreeType destroys the faces still open in the library, and closing
    // one afterwards would touch freed memory.
    for (void* f : faces_)
        if (f) FT_Done_Face(static_cast<FT_Face>(f));
    if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

// The size is state of the shared face, so it must be set again before each use. A width of 0
// means the same as the height.
bool Typesetter::select(int size_px, bool bold) {
    if (!ok_) return false;
    return FT_Set_Pixel_Sizes(static_cast<FT_Face>(faces_[bold ? 1 : 0]), 0, FT_UInt(size_px)) == 0;
}

// Decodes one UTF-8 sequence; advances `i`.
static uint32_t Next_Code_Point(const std::string& s, size_t& i) {
    const auto b = uint8_t(s[i++]);
    if (b < 0x80) return b;
    // The lead byte tells how many bytes follow, and the mask keeps its payload bits. C3 A9 has
    // one extra byte: 3 << 6 | 0x29 = 0xE9. A sequence cut off by the end of the string yields the
    // bits read so far.
    int extra = (b >= 0xF0) ? 3 : (b >= 0xE0) ? 2 : 1;
    uint32_t cp = b & (0x3F >> extra);
    while (extra-- > 0 && i < s.size()) cp = (cp << 6) | (uint8_t(s[i++]) & 0x3F);
    return cp;
}

int Typesetter::measure(const std::string& text, int size_px, bool bold) {
    if (!select(size_px, bold)) return 0;
    auto face = static_cast<FT_Face>(faces_[bold ? 1 : 0]);
    // Widths add up in 1/64 pixel. Kerning and load flags must match those in draw, or centred
    // text would shift.
    long width = 0;
    FT_UInt previous = 0;
    for (size_t i = 0; i < text.size();) {
        const FT_UInt glyph = FT_Get_Char_Index(face, Next_Code_Point(text, i));
        if (previous && FT_HAS_KERNING(face)) {
            FT_Vector k;
            FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &k);
            width += k.x;
        }
        if (FT_Load_Glyph(face, glyph, FT_LOAD_TARGET_LIGHT) == 0) width += face->glyph->advance.x;
        previous = glyph;
    }
    // Rounds up to whole pixels: 640 units give 10, 641 give 11.
    return int((width + 63) >> 6);
}

int Typesetter::cap_height(int size_px, bool bold) {
    if (!select(size_px, bold)) return 0;
    auto face = static_cast<FT_Face>(faces_[bold ? 1 : 0]);
    // When no H can be loaded, 70% of the size stands in: 14 for 20 pixels.
    if (FT_Load_Char(face, 'H', FT_LOAD_TARGET_LIGHT) != 0) return size_px * 7 / 10;
    return int(face->glyph->metrics.horiBearingY >> 6);
}

void Typesetter::draw(Raster& r, double x, int baseline_y, const std::string& text, int size_px,
                      bool bold, Rgba c) {
    if (!select(size_px, bold)) return;
    auto face = static_cast<FT_Face>(faces_[bold ? 1 : 0]);
    long pen = long(std::lround(x * 64));
    FT_UInt previous = 0;
    for (size_t i = 0; i < text.size();) {
        const FT_UInt glyph = FT_Get_Char_Index(face, Next_Code_Point(text, i));
        if (previous && FT_HAS_KERNING(face)) {
            FT_Vector k;
            FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &k);
            pen += k.x;
        }
        previous = glyph;
        if (FT_Load_Glyph(face, glyph, FT_LOAD_TARGET_LIGHT) != 0) continue;
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) continue;
        const FT_Bitmap& bm = face->glyph->bitmap;
        // The pen keeps its 1/64 fraction and only the bitmap snaps to the nearest pixel, so
        // rounding does not build up along the line. A pen at 100 lands on pixel 2.
        const int gx = int((pen + 32) >> 6) + face->glyph->bitmap_left;
        const int gy = baseline_y - face->glyph->bitmap_top;
        for (unsigned row = 0; row < bm.rows; ++row)
            for (unsigned col = 0; col < bm.width; ++col) {
                // Rows are stepped by pitch, not width, because FreeType may pad them.
                const uint8_t v = bm.buffer[row * unsigned(bm.pitch) + col];
                if (v) r.blend(gx + int(col), gy + int(row), c, v / 255.0);
            }
        pen += face->glyph->advance.x;
    }
}

void Typesetter::draw_centred(Raster& r, int x, int y, int w, int h, const std::string& text,
                              int size_px, bool bold, Rgba c) {
    const int tw = measure(text, size_px, bold);
    const int cap = cap_height(size_px, bold);
    // With y = 10, h = 30 and a cap height of 14 the baseline is 32: capitals span rows 18 to 32,
    // leaving 8 free on both sides.
    const int baseline = y + (h + cap) / 2;
    // Text wider than the box makes the offset negative and hangs over equally left and right.
    draw(r, x + (w - tw) / 2.0, baseline, text, size_px, bold, c);
}

void Typesetter::draw_left(Raster& r, int x, int y, int h, const std::string& text, int size_px,
                           bool bold, Rgba c) {
    const int cap = cap_height(size_px, bold);
    draw(r, x, y + (h + cap) / 2, text, size_px, bold, c);
}

}  // namespace vistrel::skinart
