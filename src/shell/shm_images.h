// Images of 32-bit pixels in memory shared with the X server (MIT-SHM): a
// picture composed into one goes to a window with one request, and the X
// server reads it from the shared pages, so this process copies nothing to
// show it. Only on the xcb platform, with a server that offers MIT-SHM and a
// 24-bit true-colour screen; elsewhere Make returns null and the caller keeps
// its images on the heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct xcb_connection_t;

namespace vistrel {

class Shm_Images {
public:
    static constexpr int kCount = 3;

    // Three images of width x height pixels (rows of `width`), not zeroed;
    // null when shared memory cannot be used here.
    static std::unique_ptr<Shm_Images> Make(int width, int height);
    ~Shm_Images();
    Shm_Images(const Shm_Images&) = delete;
    Shm_Images& operator=(const Shm_Images&) = delete;

    uint32_t* Pixels(int index) const { return pixels_[index]; }
    // The index of the image starting at `pixels`, -1 when none does.
    int Index_Of(const uint32_t* pixels) const;

    // Puts w x h pixels of image `index`, from its row `row` on, into the
    // native window `window` at its top-left corner. False when the window's
    // depth does not match the images (the caller then paints them itself).
    bool Put(uint32_t window, int index, int row, int w, int h);
    // Returns once the server has read every put of image `index`: only then
    // may the image be written again.
    void Wait_Read(int index);

private:
    Shm_Images() = default;
    bool Window_Fits(uint32_t window);

    xcb_connection_t* connection_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    uint8_t root_depth_ = 0;
    uint32_t* pixels_[kCount] = {};
    uint32_t segments_[kCount] = {};
    bool attached_[kCount] = {};
    // A round trip asked right after the last put of each image: its answer
    // means the server has read the image.
    unsigned int read_marks_[kCount] = {};
    bool read_pending_[kCount] = {};
    uint32_t gc_ = 0;
    uint32_t gc_window_ = 0;
    bool window_fits_ = false;
};

}  // namespace vistrel
