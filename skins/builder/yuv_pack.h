// RGB to the skin's packed 4:2:2 pixels (Y0, U, Y1, V per pair of pixels),
// found by inverting the panel painter's own integer conversion, so that what
// the painter shows is as close as the format allows to the colours drawn.
#pragma once

#include <cstdint>

#include "raster.h"

namespace vistrel::skinart {

// The 16-bit pixel value that marks a transparent sprite pixel.
constexpr uint16_t kTransparent = 0xFFFF;

// The painter's conversion of one pixel of a macropixel with no fade applied:
// `odd` picks Y1, otherwise Y0. Returns the colour it shows.
Rgba Painter_Rgb(const uint8_t macropixel[4], bool odd);

// Packs two opaque pixels into one macropixel. `fade` (0..3) goes into the two
// low bits of U, which the painter turns into a 0, 25, 50 or 75 % fade toward
// white; the colours are encoded unfaded. The result is never 0xFFFF in
// either half, so an opaque pixel can never read as transparent.
void Pack_Pair(Rgba left, Rgba right, int fade, uint8_t out[4]);

// Packs a pair of pixels that may be transparent. A pair is opaque when
// either pixel's alpha reaches `threshold`; both of its pixels are then laid
// over `matte` (the colour under the sprite). Otherwise both halves become
// 0xFFFF. Transparency is decided per pair because the two pixels share
// their chroma: a half-transparent pair would show the wrong colour.
void Pack_Pair_Over(Rgba left, Rgba right, Rgba matte, int fade, uint8_t threshold, uint8_t out[4]);

}  // namespace vistrel::skinart
