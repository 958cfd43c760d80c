// vistrel-cli render-skin: loads a skin, sets panel variables, optionally
// hovers or presses a point, paints the panel and writes it as a PNG, so the
// panel can be looked at without the desktop application.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/cli_session.h"
#include "cli/commands.h"
#include "cli/png_writer.h"
#include "core/time_source.h"
#include "engine/engine.h"
#include "engine/headless_window.h"
#include "skin/UI_A_Variable.h"
#include "skin/UI_Key_C.h"
#include "skin/YUV2.h"
#include "skin/YUV2_Input.h"
#include "skin/YUV2_Paint.h"

namespace vistrel::cli {

namespace {

struct Point {
    bool set = false;
    int32_t x = 0;
    int32_t y = 0;
};

struct Options {
    const char* skin = nullptr;
    const char* out = nullptr;
    std::vector<std::string> sets;
    Point hover;
    Point press;
    bool release = false;
    LocalTime at{2026, 1, 5, 10, 30, 0};
};

bool Parse_Point(const char* text, Point& p) {
    char* end = nullptr;
    const long x = std::strtol(text, &end, 10);
    if (end == text || *end != ',') return false;
    const char* ys = end + 1;
    const long y = std::strtol(ys, &end, 10);
    if (end == ys || *end != '\0') return false;
    p = {true, static_cast<int32_t>(x), static_cast<int32_t>(y)};
    return true;
}

bool Parse_Time(const char* text, LocalTime& t) {
    return std::sscanf(text, "%d-%d-%d %d:%d:%d", &t.year, &t.month, &t.day, &t.hour, &t.minute,
                       &t.second) == 6;
}

bool Parse_Options(int argc, char** argv, Options& o) {
    auto point = [](Point& p) {
        return [&p](const char* value) {
            return Parse_Point(value, p) ? std::string() : "not X,Y: " + std::string(value);
        };
    };
    const Cli_Options table{{
                                {"--out", true,
                                 [&o](const char* value) {
                                     o.out = value;
                                     return std::string();
                                 }},
                                {"--set", true,
                                 [&o](const char* value) {
                                     o.sets.emplace_back(value);
                                     return std::string();
                                 }},
                                {"--hover", true, point(o.hover)},
                                {"--press", true,
                                 [&o, press = point(o.press)](const char* value) {
                                     o.release = false;
                                     return press(value);
                                 }},
                                {"--click", true,
                                 [&o, press = point(o.press)](const char* value) {
                                     o.release = true;
                                     return press(value);
                                 }},
                                {"--at", true,
                                 [&o](const char* value) {
                                     return Parse_Time(value, o.at)
                                                ? std::string()
                                                : "not a time: " + std::string(value);
                                 }},
                            },
                            [&o](const char* word) {
                                if (word[0] == '-' || o.skin != nullptr) return Word_Answer{};
                                o.skin = word;
                                return Word_Answer{true, ""};
                            }};
    // An argument nothing took is said; a value that cannot be read gets the
    // usage alone.
    const Parsed_Options parsed = Parse_Option_Table(argc, argv, table);
    if (parsed.problem == Option_Problem::argument) {
        std::fprintf(stderr, "vistrel-cli render-skin: %s\n", parsed.text.c_str());
    }
    return parsed.Ok() && o.skin != nullptr && o.out != nullptr;
}

// A variable by name: a binding name first, then the few unbound ones that
// change how the panel looks.
bool Find_Variable(Engine& e, const std::string& name, UI_Var_Ref& v) {
    for (int i = 0; i < kUiMainDoingLinks; ++i) {
        if (name == UI_Main_Doing_Link[i].name) {
            v = Get_Var_Binding(e, name.c_str());
            return true;
        }
    }
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    const struct {
        const char* name;
        UI_Var_Ref ref;
    } extra[] = {
        {"UI_Key_Mode", {&d.UI_Key_Mode, 1}},
        {"UI_Repaint_Req", {&d.UI_Repaint_Req, 1}},
        {"Bar_Pos", {d.Bar_Pos, 3}},
        {"Bar_Value", {d.Bar_Value, 3}},
        {"Mon_Rec_Day", {d.Mon_Rec_Day, 42}},
        {"A_Num", {&d.A_Num, 1}},
        {"Dont_Paint_UI_EN", {&e.yuv2_paint.Dont_Paint_UI_EN, 1}},
        {"YUV2_Base_EN_Mod", {&e.yuv2_input.YUV2_Base_EN_Mod, 1}},
    };
    for (const auto& x : extra) {
        if (name == x.name) {
            v = x.ref;
            return true;
        }
    }
    return false;
}

// NAME=VALUE, NAME[i]=VALUE or NAME=V0,V1,... (from index 0 or i).
bool Apply_Set(Engine& e, const std::string& text) {
    const size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) {
        std::fprintf(stderr, "render-skin: --set needs NAME=VALUE, got \"%s\"\n", text.c_str());
        return false;
    }
    std::string name = text.substr(0, eq);
    long index = 0;
    const size_t bracket = name.find('[');
    if (bracket != std::string::npos) {
        char* end = nullptr;
        index = std::strtol(name.c_str() + bracket + 1, &end, 10);
        if (*end != ']' || end[1] != '\0' || index < 0) {
            std::fprintf(stderr, "render-skin: bad index in \"%s\"\n", name.c_str());
            return false;
        }
        name.resize(bracket);
    }
    UI_Var_Ref v;
    if (!Find_Variable(e, name, v)) {
        std::fprintf(stderr, "render-skin: no panel variable \"%s\"\n", name.c_str());
        return false;
    }
    const char* p = text.c_str() + eq + 1;
    for (long i = index;; ++i) {
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(p, &end, 10);
        if (end == p || errno != 0 || (*end != ',' && *end != '\0')) {
            std::fprintf(stderr, "render-skin: bad value in \"%s\"\n", text.c_str());
            return false;
        }
        if (i >= v.count) {
            std::fprintf(stderr, "render-skin: \"%s\" has only %d entries\n", name.c_str(),
                         v.count);
            return false;
        }
        Var_Write(v, i, static_cast<int32_t>(value));
        if (*end == '\0') return true;
        p = end + 1;
    }
}

void Print_Diagnostic(void*, const char* line) {
    std::fprintf(stderr, "%s\n", line);
}

}  // namespace

int Run_Render_Skin(int argc, char** argv) {
    Options o;
    if (!Parse_Options(argc, argv, o)) {
        return Command_Usage("render-skin", "");
    }
    ManualTimeSource time;
    time.set_local(o.at);
    HeadlessWindow window;
    auto engine = std::make_unique<Engine>(time, window);
    Engine& e = *engine;
    e.diagnostic_sink = Print_Diagnostic;
    e.YUV_ptr = window.Panel_Pixels();
    if (std::snprintf(e.YUV2_FileName, sizeof e.YUV2_FileName, "%s", o.skin) >=
        static_cast<int>(sizeof e.YUV2_FileName)) {
        std::fprintf(stderr, "render-skin: skin path too long\n");
        return 1;
    }
    // The panel's start-up, as the client does it.
    e.yuv2_paint.Bef_Mov = {-2, -2};
    Init_UI_Main_Doing(e);
    Load_YUV2(e, e.YUV2_FileName);
    const Add_YUV2_list_STRUCT_H& panel = e.yuv2.Ctrl_YUV2.list[0];
    if (panel.active != 1) {
        std::fprintf(stderr, "render-skin: cannot load skin %s\n", o.skin);
        return 1;
    }
    for (const std::string& s : o.sets) {
        if (!Apply_Set(e, s)) return 2;
    }
    if (o.hover.set) YUV2_View_Mouse_Moved(e, o.hover.x, o.hover.y);
    if (o.press.set) {
        YUV2_View_Mouse_Moved(e, o.press.x, o.press.y);
        YUV2_View_Mouse_Down(e, o.press.x, o.press.y);
        if (o.release) YUV2_View_Mouse_Up(e, o.press.x, o.press.y);
    }
    Paint_YUV2(e, 1);
    if (e.yuv2_paint.paints == 0) {
        std::fprintf(stderr, "render-skin: nothing was painted\n");
        return 1;
    }
    if (size_t(panel.width) * size_t(panel.height) * 4 > window.Panel_Pixels_Size()) return 1;
    std::string error;
    if (!Write_Png(o.out, e.YUV_ptr, uint32_t(panel.width), uint32_t(panel.height),
                   size_t(panel.width) * 4, 4, error)) {
        std::fprintf(stderr, "render-skin: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %d x %d, %d keys\n", o.out, panel.width, panel.height, panel.count);
    return 0;
}

}  // namespace vistrel::cli
