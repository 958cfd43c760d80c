// An engine with the panel variables initialised, a capture of diagnostic
// lines and helpers to load a written skin and read the canvas and output.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bytes.h"
#include "engine_fixture.h"
#include "skin/UI_A_Variable.h"
#include "skin/UI_Key_C.h"
#include "skin/YUV2.h"
#include "skin/YUV2_Input.h"
#include "skin/YUV2_Paint.h"
#include "skin_writer.h"
#include "temp_folder.h"

namespace vistrel::testing {

// Output pixel `odd` (or even) of the macropixel at `m` by the definition:
// the pair's halves with 0xFFFF read as 0x8080, faded 100 % when the even
// half is transparent, else 25 % per step of U's two low bits.
uint32_t Defined_Pixel(const uint8_t* m, bool odd);

struct SkinFixture {
    EngineFixture f;
    Engine& e = f.e;
    std::vector<std::string> diagnostics;
    Temp_Folder folder{"vistrel-skin"};  // the test's skin files, removed with the fixture
    int files = 0;

    SkinFixture();

    // A fresh file name in the test's temporary folder.
    std::string Temp_Path(const char* suffix = ".YUV2");
    // Writes the skin, names it the engine's skin file and loads it.
    std::string Load(const Skin_Writer& skin);

    UI_KEY_C_STRUCT_H& El(int i) { return e.UI_Key_C.element[i]; }
    uint16_t Canvas(int x, int y) const;
    uint8_t Canvas_Luma(int x, int y) const { return static_cast<uint8_t>(Canvas(x, y) & 0xFF); }
    // R, G, B, A of output pixel (x, y).
    uint32_t Output(int x, int y) const;
    // Paints unconditionally.
    void Paint() { Paint_YUV2(e, 1); }
    void Hover(int element, int instance) {
        e.yuv2_input.Mov.element = element;
        e.yuv2_input.Mov.instance = instance;
    }
};

}  // namespace vistrel::testing
