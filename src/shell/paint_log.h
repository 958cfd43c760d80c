// The paint log of the video view: one line for each new picture painted,
// "monotonic µs, the recorder clock's ms, strip stamp, frame number, camera,
// split mode". It shows what reaches the screen, for scripts/live-figures.
// The strip is the simulated recorder's machine-readable strip burnt into its
// pictures; the shipped client has no reader of it (its fields are 0, as for
// any picture without a strip), a test build gives one (bench/client_strips).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

class QImage;

namespace vistrel {

struct Engine;
class NSImage_Video;

// What a picture's strip says; stamp 0 when it cannot be read.
struct Painted_Strip {
    uint32_t stamp = 0;
    uint32_t frame_no = 0;
    uint32_t camera = 0;
    uint32_t split_mode = 0;
};

// Reads the strip of the picture of `width` x `height` at (x, y) of a painted
// RGB888 frame.
using Strip_Reader =
    std::function<Painted_Strip(const QImage& rgb, int x, int y, int width, int height)>;

class Paint_Log {
public:
    ~Paint_Log();
    // Opens `path` and hooks the view's paints; false when it cannot be
    // written. Without `reader` the strip's fields are 0.
    bool Start(const std::string& path, NSImage_Video& view, const Engine& engine,
               Strip_Reader reader);

private:
    std::FILE* file_ = nullptr;
    NSImage_Video* view_ = nullptr;  // unhooked before the file closes
};

}  // namespace vistrel
