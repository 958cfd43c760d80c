// RGBA drawing surface of the skin builder: filled and outlined rounded
// rectangles, polygons for icons and anti-aliased text through FreeType.
// Everything is drawn with coverage (0..255) so that edges stay smooth; the
// packed 4:2:2 conversion later decides what is opaque.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel::skinart {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};

// "#rrggbb" or "#rrggbbaa"; false on anything else.
bool Parse_Colour(const std::string& text, Rgba& out);
constexpr Rgba Opaque(uint32_t rgb) {
    return Rgba{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
}

struct Point {
    double x, y;
};

class Raster {
public:
    Raster() = default;
    Raster(int width, int height, Rgba fill = {});

    int width() const { return width_; }
    int height() const { return height_; }
    Rgba at(int x, int y) const { return px_[size_t(y) * size_t(width_) + size_t(x)]; }
    void set(int x, int y, Rgba c);
    // Paints `c` over the pixel with the given coverage (0..1), source-over.
    void blend(int x, int y, Rgba c, double coverage);

    void fill_rect(int x, int y, int w, int h, Rgba c);
    // Anti-aliased rounded rectangle, filled, radius in pixels.
    void fill_round_rect(double x, double y, double w, double h, double radius, Rgba c);
    // Outline of `thickness` pixels inside the rectangle's edge.
    void stroke_round_rect(double x, double y, double w, double h, double radius, double thickness,
                           Rgba c);
    void fill_circle(double cx, double cy, double r, Rgba c);
    void fill_polygon(const std::vector<Point>& points, Rgba c);
    // Copies another raster at (x, y), replacing pixels (no blending).
    void copy_from(const Raster& src, int x, int y);
    // Copies a rectangle of `src` to (x, y) of this raster.
    void copy_rect(const Raster& src, int sx, int sy, int w, int h, int x, int y);

private:
    int width_ = 0, height_ = 0;
    std::vector<Rgba> px_;
};

// Text through FreeType. Fonts are loaded once from the files given; a font
// that cannot be loaded makes `ok()` false and every draw a no-op.
class Typesetter {
public:
    Typesetter(const std::string& regular_path, const std::string& bold_path);
    ~Typesetter();
    Typesetter(const Typesetter&) = delete;
    Typesetter& operator=(const Typesetter&) = delete;

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

    // Width in pixels of `text` at `size_px`.
    int measure(const std::string& text, int size_px, bool bold);
    // Draws `text` with its baseline at `baseline_y`, starting at `x`.
    void draw(Raster& r, double x, int baseline_y, const std::string& text, int size_px, bool bold,
              Rgba c);
    // Draws `text` centred in the box (x, y, w, h), optically centred on the
    // cap height so that digits and capitals sit in the middle.
    void draw_centred(Raster& r, int x, int y, int w, int h, const std::string& text, int size_px,
                      bool bold, Rgba c);
    // As draw_centred, but left-aligned at x.
    void draw_left(Raster& r, int x, int y, int h, const std::string& text, int size_px, bool bold,
                   Rgba c);

private:
    bool select(int size_px, bool bold);
    int cap_height(int size_px, bool bold);

    void* library_ = nullptr;
    void* faces_[2] = {nullptr, nullptr};
    bool ok_ = false;
    std::string error_;
};

}  // namespace vistrel::skinart
