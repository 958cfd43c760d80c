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
#include "engine/engine_face.h"
#include "engine/headless_window.h"

namespace vistrel::cli {

namespace {

// `set` tells a point that was not given from the valid point 0,0.
struct Point {
    bool set = false;
    int32_t x = 0;
    int32_t y = 0;
};

// `skin` and `out` point into argv and are null until given. `sets` stays unparsed text, because
// the names and entry counts can only be checked against a loaded panel.
struct Options {
    const char* skin = nullptr;
    const char* out = nullptr;
    std::vector<std::string> sets;
    Point hover;
    Point press;
    bool release = false;
    LocalTime at{2026, 1, 5, 10, 30, 0};
};

// Takes "12,-5" as x 12 and y -5, and refuses anything after the second number. `p` is written
// only when both numbers were read, so a bad text leaves it as it was.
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

// All six fields are needed, as in "2026-01-05 10:30:00", which the shell must pass as one
// argument. Without the seconds sscanf returns 5 and the text is refused. Fields read before the
// mismatch are already stored in `t`.
bool Parse_Time(const char* text, LocalTime& t) {
    return std::sscanf(text, "%d-%d-%d %d:%d:%d", &t.year, &t.month, &t.day, &t.hour, &t.minute,
                       &t.second) == 6;
}

bool Parse_Options(int argc, char** argv, Options& o) {
    // Makes the value handler for one Point. The handler keeps a reference to it, so `o` must
    // outlive the table.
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
                                     // --press and --click share one point and this flag, so the
                                     // last one given decides both: "--click 5,5 --press 9,9"
                                     // holds the button down at 9,9.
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
                                // Only the first word without a leading dash is taken, as the
                                // skin; a second one is refused like an unknown option.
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
        // end[1] is read only once *end is known to be ']', so the test never looks past the
        // terminator.
        if (*end != ']' || end[1] != '\0' || index < 0) {
            std::fprintf(stderr, "render-skin: bad index in \"%s\"\n", name.c_str());
            return false;
        }
        // From here on the name is bare, as the lookup, the writes and the messages need it.
        name.resize(bracket);
    }
    const int32_t count = Panel_Variable_Entries(e, name);
    if (count < 0) {
        std::fprintf(stderr, "render-skin: no panel variable \"%s\"\n", name.c_str());
        return false;
    }
    const char* p = text.c_str() + eq + 1;
    // Has no end condition; each way out is a return. For "X[2]=7,8" the first pass writes 7 to
    // entry 2 and moves past the comma, the second writes 8 to entry 3 and meets the end of the
    // text. Entries written before a bad value stay written, but the caller then stops without
    // painting.
    for (long i = index;; ++i) {
        char* end = nullptr;
        // strtol sets errno on overflow but never clears it, so a stale value would make a good
        // number look bad.
        errno = 0;
        const long value = std::strtol(p, &end, 10);
        // `end == p` catches an empty value, as in "1,,2" or after a trailing comma.
        if (end == p || errno != 0 || (*end != ',' && *end != '\0')) {
            std::fprintf(stderr, "render-skin: bad value in \"%s\"\n", text.c_str());
            return false;
        }
        // The write itself checks the index; `count` serves only the message.
        if (Write_Panel_Variable(e, name, i, static_cast<int32_t>(value)) !=
            Panel_Variable_Write::Written) {
            std::fprintf(stderr, "render-skin: \"%s\" has only %d entries\n", name.c_str(), count);
            return false;
        }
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
    // The clock and the window are declared before the engine built on them, so they are destroyed
    // after it.
    ManualTimeSource time;
    time.set_local(o.at);
    HeadlessWindow window;
    Engine_Handle engine = Make_Engine(time, window);
    Engine& e = *engine;
    Panel_Diagnostics_To(e, Print_Diagnostic, nullptr);
    // The engine paints into the window's own buffer, the one Write_Png reads at the end.
    Set_Panel_Pixels(e, window.Panel_Pixels());
    // The panel's start-up, as the client does it.
    Panel_Size panel;
    switch (Load_Panel_Skin(e, o.skin, panel)) {
        case Panel_Load::Loaded:
            break;
        case Panel_Load::Path_Too_Long:
            std::fprintf(stderr, "render-skin: skin path too long\n");
            return 1;
        case Panel_Load::Not_Loaded:
            std::fprintf(stderr, "render-skin: cannot load skin %s\n", o.skin);
            return 1;
    }
    // Applied in the order given, so a later --set wins for the same entry, and before the pointer
    // events and the painting, which then work with these values. A bad one exits with 2, like a
    // usage error; failures to load, paint or write exit with 1.
    for (const std::string& s : o.sets) {
        if (!Apply_Set(e, s)) return 2;
    }
    if (o.hover.set) Panel_Pointer_Moved(e, o.hover.x, o.hover.y);
    // Comes after the hover, so with both options the pointer ends at the press point. Without
    // --click no release is sent, and the panel is painted with the button still down.
    if (o.press.set) {
        Panel_Pointer_Moved(e, o.press.x, o.press.y);
        Panel_Pointer_Down(e, o.press.x, o.press.y);
        if (o.release) Panel_Pointer_Up(e, o.press.x, o.press.y);
    }
    if (!Paint_Panel(e)) {
        std::fprintf(stderr, "render-skin: nothing was painted\n");
        return 1;
    }
    // Four bytes a pixel: a panel of 1000 x 500 needs 2,000,000 bytes. Write_Png is given only a
    // pointer and the dimensions, so the buffer's size has to be checked before the call. The
    // casts come first so that the product is computed in size_t, not int.
    if (size_t(panel.width) * size_t(panel.height) * 4 > window.Panel_Pixels_Size()) return 1;
    std::string error;
    if (!Write_Png(o.out, window.Panel_Pixels(), uint32_t(panel.width), uint32_t(panel.height),
                   size_t(panel.width) * 4, 4, error)) {
        std::fprintf(stderr, "render-skin: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %d x %d, %d keys\n", o.out, panel.width, panel.height, panel.keys);
    return 0;
}

}  // namespace vistrel::cli
