#include "yuv_pack.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vistrel::skinart {

namespace {

int Clamp8(int v) {
    return std::clamp(v, 0, 255);
}

// The painter's per-channel offsets for a chroma pair; Y is added to each.
struct Offsets {
    int r, g, b;
};
Offsets Chroma_Offsets(int u, int v) {
    return {-146 + ((v * 292) >> 8), 125 - ((v * 149 + u * 101) >> 8), -258 + ((u * 516) >> 8)};
}

int Error(Rgba t, int y, Offsets o) {
    const int dr = Clamp8(y + o.r) - t.r, dg = Clamp8(y + o.g) - t.g, db = Clamp8(y + o.b) - t.b;
    return dr * dr + dg * dg + db * db;
}

// Best luma for one pixel under the given chroma, and its error.
int Best_Y(Rgba t, Offsets o, int& error) {
    const int guess = Clamp8(int(std::lround(((t.r - o.r) + (t.g - o.g) + (t.b - o.b)) / 3.0)));
    int best = guess;
    error = std::numeric_limits<int>::max();
    for (int y = std::max(0, guess - 2); y <= std::min(255, guess + 2); ++y) {
        const int e = Error(t, y, o);
        if (e < error) error = e, best = y;
    }
    return best;
}

Rgba Over(Rgba c, Rgba matte) {
    if (c.a == 255) return c;
    const double a = c.a / 255.0;
    auto mix = [&](uint8_t s, uint8_t d) { return uint8_t(std::lround(s * a + d * (1 - a))); };
    return Rgba{mix(c.r, matte.r), mix(c.g, matte.g), mix(c.b, matte.b), 255};
}

}  // namespace

Rgba Painter_Rgb(const uint8_t p[4], bool odd) {
    const int y = odd ? p[2] : p[0];
    const Offsets o = Chroma_Offsets(p[1], p[3]);
    return Rgba{uint8_t(Clamp8(y + o.r)), uint8_t(Clamp8(y + o.g)), uint8_t(Clamp8(y + o.b)), 255};
}

void Pack_Pair(Rgba left, Rgba right, int fade, uint8_t out[4]) {
    // Start from the linear inverse of the painter's formulas for the mean
    // colour of the pair, then search the integer neighbourhood exactly.
    const double r = (left.r + right.r) / 2.0, g = (left.g + right.g) / 2.0,
                 b = (left.b + right.b) / 2.0;
    // B - G = -383 + 2.4102 U + 0.5820 V;  R - G = -271 + 0.3945 U + 1.7227 V
    const double bg = b - g + 383, rg = r - g + 271;
    const double det = 2.4102 * 1.7227 - 0.5820 * 0.3945;
    const double u0 = (bg * 1.7227 - 0.5820 * rg) / det;
    const double v0 = (2.4102 * rg - 0.3945 * bg) / det;
    const int uc = std::clamp(int(std::lround(u0 / 4.0)) * 4, 0, 252);
    const int vc = std::clamp(int(std::lround(v0)), 0, 254);

    int best_error = std::numeric_limits<int>::max();
    int bu = uc, bv = vc, by0 = 0, by1 = 0;
    for (int u = std::max(0, uc - 16); u <= std::min(252, uc + 16); u += 4) {
        for (int v = std::max(0, vc - 5); v <= std::min(254, vc + 5); ++v) {
            const Offsets o = Chroma_Offsets(u | fade, v);
            int e0 = 0, e1 = 0;
            const int y0 = Best_Y(left, o, e0);
            const int y1 = Best_Y(right, o, e1);
            if (e0 + e1 < best_error) {
                best_error = e0 + e1;
                bu = u, bv = v, by0 = y0, by1 = y1;
            }
        }
    }
    out[0] = uint8_t(by0);
    out[1] = uint8_t(bu | (fade & 3));
    out[2] = uint8_t(by1);
    out[3] = uint8_t(bv);
    // U with both low bits set and Y0 = 255 would read as transparent.
    if (out[0] == 0xFF && out[1] == 0xFF) out[0] = 0xFE;
}

void Pack_Pair_Over(Rgba left, Rgba right, Rgba matte, int fade, uint8_t threshold,
                    uint8_t out[4]) {
    if (left.a < threshold && right.a < threshold) {
        out[0] = out[1] = out[2] = out[3] = 0xFF;
        return;
    }
    Pack_Pair(Over(left, matte), Over(right, matte), fade, out);
}

}  // namespace vistrel::skinart
