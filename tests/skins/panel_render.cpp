/*
 * Takes a skin through a whole panel picture: load it, set the variables of a connected panel,
 * point at a key, paint, then hash or save the pixels. The engine paints straight into this
 * object's rgba buffer once load has run, so load comes first, and checksum and save_png see what
 * the latest paint left there.
 */
#include "panel_render.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/bytes.h"

#include "skin/UI_A_Variable.h"
#include "skin/YUV2.h"
#include "skin/YUV2_Input.h"
#include "skin/YUV2_Paint.h"
#include "skin_build.h"

namespace vistrel::testing {

bool Panel_Render::load(const char* path) {
    Init_UI_Main_Doing(f.e);
    Load_YUV2(f.e, path);
    std::snprintf(f.e.YUV2_FileName, sizeof f.e.YUV2_FileName, "%s", path);
    f.e.YUV_ptr = rgba.data();
    return f.e.yuv2.Ctrl_YUV2.list[0].active == 1;
}

void Panel_Render::connected(int channels) {
    UI_MAIN_DOING_STRUCT_H& d = f.e.UI_Main_Doing;
    d.IE_M_CH = channels;
    d.IE_Logo = 1;
    d.IE_Page2 = 0;
    const int32_t tabs[4] = {1, 0, 0, 0};
    std::memcpy(d.IE_Page, tabs, sizeof tabs);
    d.IE_DOING = d.IE_CH = 16;
    d.IE_CH2 = 0;
    for (int i = 0; i < 16; ++i) {
        const int limit = channels == 4 ? 4 : channels == 8 ? 8 : 16;
        // With 8 channels, entries 0 to 3 become 1, 4 to 7 become 0 and the rest -1, which hides
        // them. A count other than 4 or 8 is laid out like 16.
        d.IE_CH_A[i] = i < 4 ? 1 : i < limit ? 0 : -1;
    }
    for (int i = 0; i < 8; ++i) d.IE_CH2_A[i] = -1;
    if (channels == 4) {
        d.IE_CH2_A[0] = 1;
    } else if (channels == 8) {
        d.IE_CH2_A[0] = 1, d.IE_CH2_A[1] = 0, d.IE_CH2_A[2] = 0;
    } else {
        d.IE_CH2_A[0] = 1;
        for (int i = 1; i < 7; ++i) d.IE_CH2_A[i] = 0;
    }
    d.IE_PB_PS = 1;
    const int32_t controls[4] = {0, 1, 0, 0};
    std::memcpy(d.IE_PB_BT_En, controls, sizeof controls);
}

int Key_Index(const Engine& e, const char* name) {
    for (int k = 0; k < kMaxKeys; ++k) {
        // The 17th byte keeps a full 16-character name terminated.
        char text[17] = {};
        copy_text_field(text, sizeof text, Key_Record(e, k), 16);
        if (std::strcmp(text, name) == 0) return k;
    }
    return -1;
}

// Instances count from 1, and key must be a real index, not the -1 of a failed Key_Index. Four
// 8-pixel cells in one row without gaps, centred on x = 32, start at 16, so instance 2 has its
// centre at 16 + 8 + 4 = 28. Orientation 1 fills each column downwards before the next.
void Panel_Render::centre(int key, int instance, int& x, int& y) const {
    const UI_KEY_C_STRUCT_H& el = f.e.UI_Key_C.element[key];
    const int columns = el.grid_cols > 0 ? std::min<int>(el.grid_cols, el.instances) : 1;
    const int rows = (el.instances + el.grid_offset + columns - 1) / columns;
    const int i = instance - 1;
    const int c = el.orientation == 1 ? i / rows : i % columns;
    const int r = el.orientation == 1 ? i % rows : i / columns;
    const int left =
        el.parent_cx + el.off_x - ((columns * el.cell_w + el.gap_x * (columns - 1)) >> 1);
    const int top = el.parent_cy + el.off_y - ((rows * el.cell_h + el.gap_y * (rows - 1)) >> 1);
    x = left + c * (el.cell_w + el.gap_x) + el.cell_w / 2;
    y = top + r * (el.cell_h + el.gap_y) + el.cell_h / 2;
}

void Panel_Render::hover(int key, int instance) {
    int x = 0, y = 0;
    centre(key, instance, x, y);
    // The engine's own hit test decides what is hovered, so the result need not be the key asked
    // for.
    f.e.yuv2_input.Mov = Get_Cur(f.e, x, y, nullptr);
}

void Panel_Render::paint() {
    Refresh_YUV2(f.e, 1);
}

uint64_t Panel_Render::checksum() const {
    uint64_t h = 1469598103934665603ull;
    // Each byte goes in before the multiply, so its position counts as well as its value; the
    // product wraps modulo 2^64.
    for (uint8_t b : rgba) h = (h ^ b) * 1099511628211ull;
    return h;
}

bool Panel_Render::save_png(const std::string& path) const {
    skinart::Raster r(kPanelWidth, kPanelHeight);
    for (int y = 0; y < kPanelHeight; ++y)
        for (int x = 0; x < kPanelWidth; ++x) {
            const uint8_t* p = &rgba[(size_t(y) * kPanelWidth + size_t(x)) * 4];
            r.set(x, y, skinart::Rgba{p[0], p[1], p[2], p[3]});
        }
    std::string error;
    return skinart::Write_Png(r, path, error);
}

}  // namespace vistrel::testing
