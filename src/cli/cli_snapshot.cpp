// vistrel-cli snapshot HOST:PORT --user ID [--password-stdin]
//     (--channel N | --split 4|9|16 [--first N]) --out FILE.png
// Logs in to a recorder, selects one camera full screen (or a split page the
// recorder composes), waits for the first picture decoded after the change
// took effect and writes the composed picture, cropped to the picture, as a
// PNG. The password comes from VISTREL_PASSWORD or standard input, never from
// the command line.
#include <png.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "core/engine.h"
#include "core/headless_window.h"
#include "core/inet_main.h"
#include "core/time_source.h"
#include "services/icmd_command_service.h"
#include "services/ictl_command_service.h"

namespace vistrel::cli {

namespace {

constexpr int kSessionLimitMs = 15000;
constexpr int kPictureLimitMs = 20000;
constexpr long kTickNs = 10'000'000;
constexpr int32_t kSplitKey = 0x10;

struct Snapshot_Options {
    std::string host;
    uint32_t port = 0;
    std::string user;
    bool password_stdin = false;
    int channel = 0;  // 1-based; 0 = not given
    int split = 0;    // 4, 9 or 16; 0 = a single camera
    int first = 1;    // first camera of the split page, 1-based
    std::string out;
};

int Fail(const std::string& message) {
    std::fprintf(stderr, "vistrel-cli snapshot: %s\n", message.c_str());
    return 1;
}

int Usage(const std::string& problem) {
    if (!problem.empty()) std::fprintf(stderr, "vistrel-cli snapshot: %s\n", problem.c_str());
    std::fprintf(stderr,
                 "usage: vistrel-cli snapshot HOST:PORT --user ID [--password-stdin]\n"
                 "         (--channel N | --split 4|9|16 [--first N]) --out FILE.png\n"
                 "  cameras count from 1; the password is read from VISTREL_PASSWORD or,\n"
                 "  with --password-stdin, from the first line of standard input\n");
    return 2;
}

bool Parse_Int(const char* text, int low, int high, int& out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < low || v > high) return false;
    out = static_cast<int>(v);
    return true;
}

bool Parse_Host_Port(const char* text, Snapshot_Options& o) {
    const char* colon = std::strrchr(text, ':');
    if (colon == nullptr || colon == text) return false;
    int port = 0;
    if (!Parse_Int(colon + 1, 1, 65535, port)) return false;
    o.host.assign(text, static_cast<size_t>(colon - text));
    o.port = static_cast<uint32_t>(port);
    return true;
}

int Parse_Options(int argc, char** argv, Snapshot_Options& o) {
    bool have_address = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--user" && has_value) {
            o.user = argv[++i];
        } else if (arg == "--password-stdin") {
            o.password_stdin = true;
        } else if (arg == "--channel" && has_value) {
            if (!Parse_Int(argv[++i], 1, 16, o.channel)) return Usage("--channel takes 1 to 16");
        } else if (arg == "--split" && has_value) {
            if (!Parse_Int(argv[++i], 4, 16, o.split) ||
                (o.split != 4 && o.split != 9 && o.split != 16)) {
                return Usage("--split takes 4, 9 or 16");
            }
        } else if (arg == "--first" && has_value) {
            if (!Parse_Int(argv[++i], 1, 16, o.first)) return Usage("--first takes 1 to 16");
        } else if (arg == "--out" && has_value) {
            o.out = argv[++i];
        } else if (!have_address && arg[0] != '-') {
            if (!Parse_Host_Port(argv[i], o)) return Usage("not HOST:PORT: " + arg);
            have_address = true;
        } else {
            return Usage("unknown argument: " + arg);
        }
    }
    if (!have_address || o.user.empty() || o.out.empty()) return Usage("");
    if ((o.channel == 0) == (o.split == 0)) return Usage("give either --channel or --split");
    return 0;
}

// The panel's view key for the chosen view: a camera index, or a split page.
bool View_Code(const Snapshot_Options& o, int32_t& code) {
    if (o.split == 0) {
        code = o.channel - 1;
        return true;
    }
    struct Page {
        int split;
        int first;
        int32_t code;
    };
    static constexpr Page kPages[] = {{4, 1, kSplitKey | 0}, {4, 5, kSplitKey | 1},
                                      {4, 9, kSplitKey | 2}, {4, 13, kSplitKey | 3},
                                      {9, 1, kSplitKey | 4}, {9, 10, kSplitKey | 5},
                                      {16, 1, kSplitKey | 6}};
    for (const Page& p : kPages) {
        if (p.split == o.split && p.first == o.first) {
            code = p.code;
            return true;
        }
    }
    return false;
}

bool Read_Password(const Snapshot_Options& o, std::string& password) {
    if (o.password_stdin) {
        if (!std::getline(std::cin, password)) return false;
        if (!password.empty() && password.back() == '\r') password.pop_back();
        return true;
    }
    const char* env = std::getenv("VISTREL_PASSWORD");
    if (env == nullptr) return false;
    password = env;
    return true;
}

void Keep_Last_Line(void* context, const char* line) {
    static_cast<std::string*>(context)->assign(line);
}

void Pause() {
    timespec pause{0, kTickNs};
    nanosleep(&pause, nullptr);
}

bool Session_Ready(const Engine& e) {
    const CTRL_NAME_PIVOT_STRUCT_H* w = Find_Ctrl_Name_Pivot(e, "INet_Mach_Type_Data_W");
    const CTRL_NAME_PIVOT_STRUCT_H* r = Find_Ctrl_Name_Pivot(e, "INet_Mach_Type_Data_R");
    bool mach_type = (w != nullptr && w->stored != 0) || (r != nullptr && r->stored != 0);
    return e.ilan_pivot[0].connected == 1 && e.max_channels > 0 && mach_type;
}

// A problem of the connection as the user should read it, or empty.
std::string Connection_Problem(const ILAN_PIVOT_STRUCT_H& record) {
    if (record.fault == kIlanFaultNone) return "";
    if (record.fault == kIlanFaultConnectionLost && record.session_number == 0) {
        return "the recorder refused the login (wrong user id or password)";
    }
    return ILAN_Fault_Text(record.fault);
}

// The picture as the composer placed it in the frame buffer, clipped to it.
struct Picture_Rect {
    uint32_t x = 0, y = 0, w = 0, h = 0;
};

Picture_Rect Composed_Picture(const DRAW_IMAGE_STRUCT_H& d) {
    Picture_Rect r;
    r.w = std::min(d.pic_w, kVideoFrameWidth);
    r.h = std::min(d.pic_h, kVideoFrameHeight);
    r.x = d.frame_w > r.w ? (d.frame_w - r.w) / 2 : 0;
    r.y = d.frame_h > r.h ? (d.frame_h - r.h) / 2 : 0;
    r.w = std::min(r.w, kVideoFrameWidth - r.x);
    r.h = std::min(r.h, kVideoFrameHeight - r.y);
    return r;
}

bool Write_Png(const std::string& path, const uint8_t* frame, const Picture_Rect& r,
               std::string& error) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, r.w, r.h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (uint32_t row = 0; row < r.h; ++row) {
            const uint8_t* p = frame + size_t(r.y + row) * kVideoFrameStride + size_t(r.x) * 3;
            png_write_row(png, const_cast<png_bytep>(p));
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    if (std::fclose(file) != 0) ok = false;
    if (!ok) error = "cannot write " + path;
    return ok;
}

// Ticks until the session knows the recorder; a problem text, or empty.
std::string Wait_For_Session(Engine& e, TimeSource& time, const std::string& target) {
    const uint64_t deadline_us = time.wall_us() + kSessionLimitMs * 1000ull;
    while (!Session_Ready(e)) {
        if (time.wall_us() >= deadline_us) {
            return "the recorder at " + target + " did not complete the session in 15 s";
        }
        Timer10ms_Loop(e);
        if (std::string problem = Connection_Problem(e.ilan_pivot[0]); !problem.empty()) {
            return problem;
        }
        Pause();
    }
    return "";
}

// Ticks until a picture is drawn and stays, then writes it; the exit status.
int Write_First_Picture(Engine& e, TimeSource& time, HeadlessWindow& window, const std::string& out,
                        const std::string& target) {
    const uint64_t deadline_us = time.wall_us() + kPictureLimitMs * 1000ull;
    while (time.wall_us() < deadline_us) {
        const int clears = window.video_clears;
        Timer10ms_Loop(e);
        // A picture whose size changed was greyed again in the same tick; the
        // next one stays.
        if (e.sheetSec >= 1 && window.video_clears == clears) {
            const Picture_Rect r = Composed_Picture(e.draw_image);
            std::string error;
            if (r.w == 0 || r.h == 0) return Fail("the recorder sent an empty picture");
            if (!Write_Png(out, window.Video_Pixels(), r, error)) return Fail(error);
            std::printf("%s: %ux%u\n", out.c_str(), r.w, r.h);
            return 0;
        }
        if (std::string problem = Connection_Problem(e.ilan_pivot[0]); !problem.empty()) {
            return Fail(problem);
        }
        Pause();
    }
    return Fail("no picture from " + target + " within 20 seconds");
}

}  // namespace

int Run_Snapshot(int argc, char** argv) {
    Snapshot_Options o;
    if (int status = Parse_Options(argc, argv, o); status != 0) return status;
    int32_t view_code = 0;
    if (!View_Code(o, view_code)) {
        return Usage(
            "--first for --split 4 is 1, 5, 9 or 13; for --split 9 it is 1 or 10; "
            "for --split 16 it is 1");
    }
    std::string password;
    if (!Read_Password(o, password)) {
        return Fail("no password: set VISTREL_PASSWORD or use --password-stdin");
    }
    if (o.user.size() >= sizeof ILAN_PIVOT_STRUCT_H{}.user_id ||
        password.size() >= sizeof ILAN_PIVOT_STRUCT_H{}.password ||
        o.host.size() >= sizeof ILAN_PIVOT_STRUCT_H{}.address) {
        return Fail("user id, password and host name are limited to 31, 31 and 63 characters");
    }

    SystemTimeSource time;
    HeadlessWindow window;
    auto engine = std::make_unique<Engine>(time, window);
    Engine& e = *engine;
    std::string last_diagnostic;
    e.diagnostic_sink = Keep_Last_Line;
    e.diagnostic_context = &last_diagnostic;
    INET_FormCreate(e);

    ILAN_PIVOT_STRUCT_H& record = e.ilan_pivot[0];
    std::snprintf(record.address, sizeof record.address, "%s", o.host.c_str());
    record.port = o.port;
    std::snprintf(record.user_id, sizeof record.user_id, "%s", o.user.c_str());
    std::snprintf(record.password, sizeof record.password, "%s", password.c_str());
    const std::string target = o.host + ":" + std::to_string(o.port);
    Connect_Ctrl(e, 0, 0);
    if (record.sub_state != 1) return Fail("cannot reach the recorder at " + target);

    if (std::string problem = Wait_For_Session(e, time, target); !problem.empty()) {
        return Fail(problem);
    }
    if (o.channel > e.max_channels || (o.split != 0 && o.first > e.max_channels)) {
        return Fail("the recorder has " + std::to_string(e.max_channels) + " cameras");
    }
    // From this press on, units made for the earlier view are dropped.
    Key_Change_Write(e, 0, e.max_channels, 0, 0, view_code, 0);
    return Write_First_Picture(e, time, window, o.out, target);
}

}  // namespace vistrel::cli
