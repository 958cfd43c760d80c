#include "cli/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vistrel::cli {

bool Write_Png(const std::string& path, const uint8_t* pixels, uint32_t width, uint32_t height,
               size_t stride, int channels, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, width, height, 8,
                     channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // The fastest deflate: a D1 picture in about a quarter of the default's
        // time, for a file about a quarter larger; the pixels are the same.
        png_set_compression_level(png, 1);
        png_write_info(png, info);
        for (uint32_t row = 0; row < height; ++row) {
            png_write_row(png, const_cast<png_bytep>(pixels + size_t(row) * stride));
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    if (std::fclose(file) != 0) ok = false;
    if (!ok && error.empty()) error = "cannot write " + path;
    return ok;
}

}  // namespace vistrel::cli
