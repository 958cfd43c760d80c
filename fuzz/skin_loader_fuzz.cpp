// Fuzz target for the skin loader: any bytes as a ".YUV2" file, loaded,
// painted, hovered and pressed. The file must be refused or handled without
// reading or writing outside a buffer.
//
// One engine serves every input, and the file is one in-memory file that each
// input rewrites: building an engine per input allocates and clears some ten
// megabytes (file and canvas buffers, panel pixels), which made the target
// spend nearly all its time in page faults. Before each input the skin state
// is put back as start-up leaves it, so that a refused file cannot inherit
// the previous input's panel.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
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

constexpr uint64_t kStartUs = 1'700'000'000'000'000ull;

// Painting and hit-testing visit every instance of every element on every
// layer, so their cost grows with the instance counts a file declares (up to
// 32,767 for each of 144 elements): a few such files would hold the fuzzer at
// a handful of inputs a second. Files that declare more than this are only
// loaded; the painter and the hit test are linear in these counts, and every
// path they have is reached with fewer. The corpus replay of the ordinary
// build paints them all.
constexpr int64_t kMaxPaintedInstances = 2048;
#ifdef VISTREL_LIBFUZZER
constexpr bool kBounded = true;
#else
constexpr bool kBounded = false;
#endif

void Quiet(void*, const char*) {}

// Instances the painter would visit: those of every element, and the layers
// of every control list, which it steps through.
int64_t Painted_Instances(const vistrel::Engine& e) {
    int64_t total = 0;
    for (const vistrel::UI_KEY_C_STRUCT_H& el : e.UI_Key_C.element) {
        total += std::max<int64_t>({0, el.instances, el.parent_instances});
    }
    for (const vistrel::Add_YUV2_list_STRUCT_H& slot : e.yuv2.Ctrl_YUV2.list) {
        if (slot.active == 1) total += std::max<int32_t>(slot.layers, 0);
    }
    return total;
}

// Rewrites the in-memory file with the input; false if it cannot.
bool Put_File(int fd, const uint8_t* data, size_t size) {
    if (::ftruncate(fd, 0) != 0) return false;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

struct Rig {
    vistrel::ManualTimeSource time{kStartUs};
    vistrel::HeadlessWindow window;
    std::unique_ptr<vistrel::Engine> engine = std::make_unique<vistrel::Engine>(time, window);
    vistrel::Engine& e = *engine;
    int fd = ::memfd_create("skin.YUV2", 0);
    size_t last_size = 0;  // bytes of the previous input in the file buffers

    Rig() {
        e.diagnostic_sink = Quiet;
        e.YUV_ptr = window.Panel_Pixels();
        std::snprintf(e.YUV2_FileName, sizeof e.YUV2_FileName, "/proc/self/fd/%d", fd);
    }

    // The skin engine as start-up leaves it, its buffers kept.
    void Reset() {
        time.set_wall_us(kStartUs);
        e.clocks = vistrel::Clock_Slots{};
        vistrel::YUV2_STRUCT_H& y = e.yuv2;
        vistrel::YUV2_PAINT_STRUCT_H& p = e.yuv2_paint;
        const size_t used = last_size < vistrel::kZipTempSize ? last_size : vistrel::kZipTempSize;
        std::memset(y.Zip_Temp.get(), 0, used);
        std::memset(y.staging.get(), 0, used);
        y.file_size = 0;
        y.UI_OutPut_Width = 0;
        y.picture_rows = 0;
        std::memset(y.UI_Resource, 0, sizeof y.UI_Resource);
        for (vistrel::I_Name_List_Entry& n : y.I_Name_List_Arrage) n = {};
        y.Ctrl_YUV2 = vistrel::Ctrl_YUV2_STRUCT_H{};
        y.loaded_path.clear();
        y.have_file = false;
        y.disk_bad = false;
        y.file_mtime_ns = 0;
        y.file_bytes_on_disk = -1;
        y.last_check_ms = 0;
        y.checked_once = false;
        // Only the part of the canvas the previous input composed on.
        const int64_t canvas = int64_t{std::max(p.canvas_w, 0)} * std::max(p.canvas_h, 0) * 2;
        std::memset(p.ARM_Mem.get(), 0,
                    static_cast<size_t>(std::min<int64_t>(canvas, vistrel::kCanvasSize)));
        p.Bef_Mov = vistrel::Bef_Mov_STRUCT_H{};
        p.Zoom_KEY_Source = vistrel::Zoom_KEY_Source_STRUCT_H{};
        p.Dont_Paint_UI_EN = 0;
        p.canvas_w = 0;
        p.canvas_h = 0;
        p.paints = 0;
        p.visits = 0;
        p.drawing = true;
        p.plan = vistrel::Layer_Plan_STRUCT_H{};
        vistrel::Steps_Forget(p.steps);
        e.UI_Key_C = vistrel::UI_Key_C_Table{};
        e.UI_Main_Doing = vistrel::UI_MAIN_DOING_STRUCT_H{};
        e.yuv2_input = vistrel::YUV2_INPUT_STRUCT_H{};
        e.ie_com = vistrel::IE_COM_STRUCT_H{};
        e.speed_dome = vistrel::SPEED_DOME_STRUCT_H{};
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Rig* rig = new Rig;  // kept to the end of the process, as the client keeps its engine
    rig->Reset();
    if (rig->fd < 0 || !Put_File(rig->fd, data, size)) return 0;
    rig->last_size = size;
    vistrel::Engine& e = rig->e;
    vistrel::Init_UI_Main_Doing(e);
    vistrel::Load_YUV2(e, e.YUV2_FileName);
    if (kBounded && Painted_Instances(e) > kMaxPaintedInstances) return 0;
    vistrel::Paint_YUV2(e, 1);
    // Hover, press and release over a few points of the panel; at the first,
    // hold the key until it repeats, then paint in magnifier mode. Each full
    // paint composes every element, so there are as few as cover the painter.
    const int32_t points[][2] = {{40, 60}, {161, 320}, {-5, 7}};
    bool first = true;
    for (const auto& p : points) {
        vistrel::YUV2_View_Mouse_Moved(e, p[0], p[1]);
        vistrel::Paint_YUV2(e, 0);
        vistrel::YUV2_View_Mouse_Down(e, p[0], p[1]);
        if (first) {
            e.UI_Main_Doing.UI_Key_Mode = vistrel::kKeyModeRepeat;
            for (int i = 0; i < 12; ++i) vistrel::Successive_Key(e);  // reaches a repeat
            e.yuv2_paint.Dont_Paint_UI_EN = 1;
            e.UI_Main_Doing.UI_Key_Mode = 4;
            vistrel::Paint_YUV2(e, 1);
            first = false;
        }
        vistrel::YUV2_View_Mouse_Up(e, p[0], p[1]);
    }
    return 0;
}
