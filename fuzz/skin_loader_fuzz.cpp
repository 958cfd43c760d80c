// Fuzz target for the skin loader: any bytes as a ".YUV2" file, loaded,
// painted, hovered and pressed. The file must be refused or handled without
// reading or writing outside a buffer.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/time_source.h"
#include "engine/engine.h"
#include "engine/headless_window.h"
#include "skin/UI_A_Variable.h"
#include "skin/YUV2.h"
#include "skin/YUV2_Input.h"
#include "skin/YUV2_Paint.h"

namespace {

std::string Write_Temp(const uint8_t* data, size_t size) {
    char path[] = "/tmp/vistrel-skin-fuzz-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) return {};
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return path;
}

void Quiet(void*, const char*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = Write_Temp(data, size);
    if (path.empty()) return 0;
    vistrel::ManualTimeSource time;
    vistrel::HeadlessWindow window;
    auto engine = std::make_unique<vistrel::Engine>(time, window);
    vistrel::Engine& e = *engine;
    e.diagnostic_sink = Quiet;
    e.YUV_ptr = window.Panel_Pixels();
    std::snprintf(e.YUV2_FileName, sizeof e.YUV2_FileName, "%s", path.c_str());
    vistrel::Init_UI_Main_Doing(e);
    vistrel::Load_YUV2(e, e.YUV2_FileName);
    vistrel::Paint_YUV2(e, 1);
    // Hover, press, drag and release over a few points of the panel.
    const int32_t points[][2] = {{40, 60}, {161, 320}, {-5, 7}};
    for (const auto& p : points) {
        vistrel::YUV2_View_Mouse_Moved(e, p[0], p[1]);
        vistrel::Paint_YUV2(e, 0);
        vistrel::YUV2_View_Mouse_Down(e, p[0], p[1]);
        e.UI_Main_Doing.UI_Key_Mode = vistrel::kKeyModeRepeat;
        for (int i = 0; i < 12; ++i) vistrel::Successive_Key(e);  // reaches a repeat
        e.yuv2_paint.Dont_Paint_UI_EN = 1;
        e.UI_Main_Doing.UI_Key_Mode = 4;
        vistrel::Paint_YUV2(e, 1);
        vistrel::YUV2_View_Mouse_Up(e, p[0], p[1]);
    }
    std::remove(path.c_str());
    return 0;
}
