// The recipes that draw a sheet's cells from its description line: key faces
// with labels and icons, digit and glyph strips, cards, marks and the panel
// background. Each recipe returns RGBA art for the whole sheet block.
#pragma once

#include <string>

#include "raster.h"
#include "skin_description.h"

namespace vistrel::skinart {

struct Art_Block {
    Raster raster;       // the block: extra cells on the left, then the sheet
    int left_cells = 0;  // cells left of the sheet origin (hover cell, full bar)
    Rgba matte{};        // colour under the sprite, for pixels drawn with coverage
    int fade = 0;        // low bits of U for every opaque pair
    bool none = false;   // the image is never painted and needs no pixels
};

// Draws the art of image `index` of the description. False with `error` on an
// unknown recipe or a bad parameter.
bool Draw_Art(const Skin_Description& d, size_t index, Typesetter& type, Art_Block& out,
              std::string& error);

// Absolute centre (in the root picture) of instance `instance` of key `key`,
// placed as the panel places it. Keys under instanced parents use the
// parent's first instance.
Point Key_Centre(const Skin_Description& d, size_t key, int instance);

}  // namespace vistrel::skinart
