// Compiles a checked description into a skin file: draws every sheet, lays
// the sheets out in the picture beside and below the panel background,
// converts the art to packed 4:2:2 and fills in the records.
#pragma once

#include <string>

#include "raster.h"
#include "skin_description.h"
#include "skin_format.h"

namespace vistrel::skinart {

// False with `error` when the description breaks the format or its art does
// not fit the picture.
bool Build_Skin(const Skin_Description& d, Typesetter& type, Skin_File& out, std::string& error);

// The picture of a skin file as the painter's conversion shows it (RGBA,
// transparent pixels as alpha 0), for reviewing sheets as a PNG.
Raster Picture_Preview(const Skin_File& skin);

// Writes an RGBA raster as a PNG file; false with `error` on failure.
bool Write_Png(const Raster& r, const std::string& path, std::string& error);

}  // namespace vistrel::skinart
