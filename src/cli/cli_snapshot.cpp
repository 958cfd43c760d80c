// vistrel-cli snapshot HOST:PORT --user ID [--password-stdin]
//     (--channel N | --split 4|9|16 [--first N]) [--at "YYYY-MM-DD HH:MM:SS"]
//     --out FILE.png
// Logs in to a recorder, selects one camera full screen (or a split page the
// recorder composes), waits for the first picture decoded after the change
// took effect and writes the composed picture, cropped to the picture, as a
// PNG. With --at the camera's recording is played back from that time (the
// recorder's local time) and the first picture at or after it is written.
// The password comes from VISTREL_PASSWORD or standard input, never from the
// command line.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "cli/cli_options.h"
#include "cli/cli_playback.h"
#include "cli/cli_session.h"
#include "cli/commands.h"
#include "cli/png_writer.h"
#include "engine/engine.h"
#include "engine/inet_main.h"
#include "services/icmd_command_service.h"
#include "services/inet_control.h"
#include "services/pbba_command_service.h"

namespace vistrel::cli {

namespace {

constexpr int kSessionLimitMs = 15000;
constexpr int kPictureLimitMs = 20000;
constexpr int32_t kSplitKey = 0x10;

struct Snapshot_Options {
    Recorder_Login login;
    int channel = 0;  // 1-based; 0 = not given
    int split = 0;    // 4, 9 or 16; 0 = a single camera
    int first = 1;    // first camera of the split page, 1-based
    bool at_given = false;
    Time_Struct_HEADER at{0, 0, 0, 0, 0, 0};  // playback start
    std::string out;
};

constexpr const char* kCommand = "snapshot";

int Fail(const std::string& message) {
    return Command_Fail(kCommand, message);
}

int Usage(const std::string& problem) {
    return Command_Usage(kCommand, problem);
}

int Parse_Options(int argc, char** argv, Snapshot_Options& o) {
    bool have_address = false;
    Cli_Options table{Login_Options(o.login), Address_Word(o.login, have_address)};
    table.options.insert(
        table.options.end(),
        {
            {"--channel", true, Int_Value(o.channel, 1, 16, "--channel takes 1 to 16")},
            {"--split", true,
             [&o](const char* value) {
                 if (!Parse_Int(value, 4, 16, o.split) ||
                     (o.split != 4 && o.split != 9 && o.split != 16)) {
                     return std::string("--split takes 4, 9 or 16");
                 }
                 return std::string();
             }},
            {"--first", true, Int_Value(o.first, 1, 16, "--first takes 1 to 16")},
            {"--at", true,
             [&o](const char* value) {
                 o.at_given = true;
                 return Parse_Date_Time(value, o.at)
                            ? std::string()
                            : "not a time \"YYYY-MM-DD HH:MM:SS\" (2000 to 2099): " +
                                  std::string(value);
             }},
            {"--out", true, Text_Value(o.out)},
        });
    if (Parsed_Options parsed = Parse_Option_Table(argc, argv, table); !parsed.Ok())
        return Usage(parsed.text);
    if (!have_address || o.login.user.empty() || o.out.empty()) return Usage("");
    if ((o.channel == 0) == (o.split == 0)) return Usage("give either --channel or --split");
    if (o.at_given && o.channel == 0) return Usage("--at plays back one camera: give --channel");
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

// Why no picture came, for the time-out message: pictures left out for a
// size their frame head does not claim, else what the recorder last sent.
std::string No_Picture_Cause(const Engine& e) {
    const PICTURE_SIZE_CHECK_STRUCT_H& c = e.picture_check;
    const uint64_t damaged = e.inet_decoder.pictures_damaged[0];
    if (c.mismatches == 0 && damaged != 0) {
        return std::to_string(damaged) + " pictures not shown: the decoder reports them damaged";
    }
    if (c.mismatches == 0) return Receive_Detail(e);
    return std::to_string(c.mismatches) + " pictures not shown: decoded " +
           std::to_string(c.decoded_w) + " x " + std::to_string(c.decoded_h) +
           ", their frame heads say " + std::to_string(c.claimed_w) + " x " +
           std::to_string(c.claimed_h);
}

// The picture as the composer placed it in the frame buffer, clipped to it.
struct Picture_Rect {
    uint32_t x = 0, y = 0, w = 0, h = 0;
};

// The picture drawn last, at its decoded size: a picture is drawn only when
// that is the size its frame head claims.
Picture_Rect Composed_Picture(const DRAW_IMAGE_STRUCT_H& d, const PICTURE_SIZE_CHECK_STRUCT_H& c) {
    Picture_Rect r;
    r.w = std::min(c.drawn_w, kVideoFrameWidth);
    r.h = std::min(c.drawn_h, kVideoFrameHeight);
    r.x = d.frame_w > r.w ? (d.frame_w - r.w) / 2 : 0;
    r.y = d.frame_h > r.h ? (d.frame_h - r.h) / 2 : 0;
    r.w = std::min(r.w, kVideoFrameWidth - r.x);
    r.h = std::min(r.h, kVideoFrameHeight - r.y);
    return r;
}

// Ticks until a picture of time `from` or later is drawn and stays, then
// writes it; the exit status.
// A recorder that goes away meanwhile is tried again and `ask` asks it for
// the view once more.
int Write_First_Picture(Cli_Client& client, const std::string& out, uint32_t from,
                        const std::function<void()>& ask) {
    Engine& e = *client.engine;
    HeadlessWindow& window = client.window;
    const uint64_t deadline_us = client.time.wall_us() + kPictureLimitMs * 1000ull;
    while (client.time.wall_us() < deadline_us) {
        const int clears = window.video_clears;
        Timer10ms_Loop(e);
        // A picture whose size changed was greyed again in the same tick; the
        // next one stays.
        const PICTURE_SIZE_CHECK_STRUCT_H& check = e.picture_check;
        if (e.sheetSec >= 1 && window.video_clears == clears &&
            check.drawn_w == e.draw_image.pic_w && check.drawn_h == e.draw_image.pic_h &&
            (from == 0 || Time_To_Stamp(e.nowPlay_Time_Stamp) >= from)) {
            const Picture_Rect r = Composed_Picture(e.draw_image, check);
            std::string error;
            if (r.w == 0 || r.h == 0) return Fail("the recorder sent an empty picture");
            const uint8_t* first =
                window.Video_Pixels() + size_t(r.y) * kVideoFrameStride + r.x * 3;
            if (!Write_Png(out, first, r.w, r.h, kVideoFrameStride, 3, error)) return Fail(error);
            if (from == 0) {
                std::printf("%s: %ux%u\n", out.c_str(), r.w, r.h);
            } else {
                const Time_Struct_HEADER& t = e.nowPlay_Time_Stamp;
                std::printf("%s: %ux%u at %04u-%02u-%02u %02u:%02u:%02u\n", out.c_str(), r.w, r.h,
                            t.year, t.month, t.day, t.hour, t.minute, t.second);
            }
            return 0;
        }
        if (e.ilan_pivot[0].fault != kIlanFaultNone) {
            if (std::string problem = Reconnect(client, deadline_us); !problem.empty())
                return Fail(problem);
            ask();
        }
        Pause_Tick();
    }
    return Fail("no picture from " + client.target + " within 20 seconds: " + No_Picture_Cause(e));
}

// The first half hour at or after `at` that holds the camera's recording:
// `at` itself when its half hour does, else the start of the next recorded
// half hour, looked for day by day up to kGapSearchDays ahead. A problem text
// or empty.
constexpr int kGapSearchDays = 31;

std::string Find_Recorded(Cli_Client& client, uint32_t camera, Time_Struct_HEADER& at) {
    const uint32_t asked = Time_To_Stamp(at);
    const uint32_t midnight = asked - asked % kSecondsPerDay;
    for (int day = 0; day < kGapSearchDays; ++day) {
        const uint32_t day_start = midnight + static_cast<uint32_t>(day) * kSecondsPerDay;
        const Time_Struct_HEADER t = Stamp_To_Time(day == 0 ? asked : day_start);
        uint32_t first = 0;
        if (std::string problem = Ask_Recordings(client, kPbbaKindDay, camera, t, first);
            !problem.empty()) {
            return problem;
        }
        const int from = day == 0 ? t.hour * 2 + (t.minute >= 30 ? 1 : 0) : 0;
        for (int slot = from; slot < 48; ++slot) {
            if (client.engine->UI_Main_Doing.IE_Data[slot] == 0) continue;
            if (day == 0 && slot == from) return "";  // recorded where asked
            at = Stamp_To_Time(day_start + static_cast<uint32_t>(slot) * 1800u);
            return "";
        }
    }
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", at.year, at.month, at.day,
                  at.hour, at.minute, at.second);
    return "camera " + std::to_string(camera + 1) + " has no recording at or within " +
           std::to_string(kGapSearchDays) + " days after " + text;
}

// As a user does it: the camera alone in live view, then the playback page
// (paused), the start time picked, then play, which sends the playback block
// with that time.
void Start_Playback(Engine& e, int32_t view_code, uint32_t at) {
    Key_Change_Write(e, 0, e.max_channels, 0, 0, view_code, 0);
    constexpr int32_t kPlaybackPage = 1;
    constexpr int32_t kPause = 2;  // the panel's controls: reverse, stop, pause, play
    constexpr int32_t kPlay = 3;
    Key_Change_Write(e, 0, e.max_channels, kPlaybackPage, kPause, view_code, 1);
    INet_Time_Sel_Finish(e, e.icmd.icmd_pivot[0], 0, at);
    Key_Change_Write(e, 0, e.max_channels, kPlaybackPage, kPlay, view_code, 0);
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
    Cli_Client client;
    if (std::string problem = Open_Recorder(client, o.login); !problem.empty())
        return Fail(problem);
    if (std::string problem = Wait_For_Session(client, kSessionLimitMs); !problem.empty()) {
        return Fail(problem);
    }
    Engine& e = *client.engine;
    if (o.channel > e.max_channels || (o.split != 0 && o.first > e.max_channels)) {
        return Fail("the recorder has " + std::to_string(e.max_channels) + " cameras");
    }
    if (!o.at_given) {
        // From this press on, units made for the earlier view are dropped.
        auto ask = [&] { Key_Change_Write(e, 0, e.max_channels, 0, 0, view_code, 0); };
        ask();
        return Write_First_Picture(client, o.out, 0, ask);
    }
    const uint32_t camera = static_cast<uint32_t>(o.channel - 1);
    const Time_Struct_HEADER asked = o.at;
    if (std::string problem = Find_Recorded(client, camera, o.at); !problem.empty()) {
        return Fail(problem);
    }
    if (Time_To_Stamp(o.at) != Time_To_Stamp(asked)) {
        std::fprintf(stderr,
                     "vistrel-cli snapshot: no recording at %04u-%02u-%02u %02u:%02u:%02u; the "
                     "next starts in the half hour from %04u-%02u-%02u %02u:%02u:%02u\n",
                     asked.year, asked.month, asked.day, asked.hour, asked.minute, asked.second,
                     o.at.year, o.at.month, o.at.day, o.at.hour, o.at.minute, o.at.second);
    }
    const uint32_t at = Time_To_Stamp(o.at);
    auto ask = [&] { Start_Playback(e, view_code, at); };
    ask();
    return Write_First_Picture(client, o.out, at, ask);
}

}  // namespace vistrel::cli
