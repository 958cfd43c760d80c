// The paint log of the video view: one line for each new picture painted,
// "monotonic µs, the recorder clock's ms, strip stamp, frame number, camera,
// split mode", the strip read from the painted image (stamp 0 when it cannot
// be read). It shows what reaches the screen, for scripts/live-figures.
#pragma once

#include <cstdio>
#include <string>

namespace vistrel {

struct Engine;
class NSImage_Video;

class Paint_Log {
public:
    ~Paint_Log();
    // Opens `path` and hooks the view's paints; false when it cannot be written.
    bool Start(const std::string& path, NSImage_Video& view, const Engine& engine);

private:
    std::FILE* file_ = nullptr;
    NSImage_Video* view_ = nullptr;  // unhooked before the file closes
};

}  // namespace vistrel
