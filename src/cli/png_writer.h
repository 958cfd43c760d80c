// Writes 8-bit RGB or RGBA pixels as a PNG file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vistrel::cli {

// `channels` is 3 (RGB) or 4 (RGBA); rows are `stride` bytes apart. On failure
// `error` says why and the file may be incomplete.
bool Write_Png(const std::string& path, const uint8_t* pixels, uint32_t width, uint32_t height,
               size_t stride, int channels, std::string& error);

}  // namespace vistrel::cli
