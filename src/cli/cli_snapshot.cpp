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
#include "engine/engine_face.h"
#include "engine/inet_main.h"

namespace vistrel::cli {

namespace {

constexpr int kSessionLimitMs = 15000;
constexpr int kPictureLimitMs = 20000;
constexpr uint32_t kSecondsPerDay = 86400;
constexpr uint32_t kHalfHour_s = 1800;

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

// The view chosen: a camera alone, or one of the split pages the panel has.
bool View_Of(const Snapshot_Options& o, Live_View& view) {
    if (o.split == 0) {
        view = Live_View::Camera(o.channel - 1);
        return true;
    }
    struct Page {
        int split;
        int first;
    };
    static constexpr Page kPages[] = {{4, 1}, {4, 5}, {4, 9}, {4, 13}, {9, 1}, {9, 10}, {16, 1}};
    for (const Page& p : kPages) {
        if (p.split == o.split && p.first == o.first) {
            view = Live_View::Split(o.split, o.first - 1);
            return true;
        }
    }
    return false;
}

// Why no picture came, for the time-out message: pictures left out for a
// size their frame head does not claim, else what the recorder last sent.
std::string No_Picture_Cause(const Engine& e, const Picture_Status& p) {
    if (p.size_mismatches == 0 && p.pictures_damaged != 0) {
        return std::to_string(p.pictures_damaged) +
               " pictures not shown: the decoder reports them damaged";
    }
    if (p.size_mismatches == 0) return Receive_Detail(e);
    return std::to_string(p.size_mismatches) + " pictures not shown: decoded " +
           std::to_string(p.decoded_w) + " x " + std::to_string(p.decoded_h) +
           ", their frame heads say " + std::to_string(p.claimed_w) + " x " +
           std::to_string(p.claimed_h);
}

// Ticks until a picture of time `from` or later is drawn and stays, then
// writes it; the exit status.
// A recorder that goes away meanwhile is tried again and `ask` asks it for
// the view once more.
int Write_First_Picture(Cli_Client& client, const std::string& out, uint32_t from,
                        const std::function<void()>& ask) {
    Engine& e = *client.engine;
    HeadlessWindow& window = client.window;
    Picture_Status p;
    const uint64_t deadline_us = client.time.wall_us() + kPictureLimitMs * 1000ull;
    while (client.time.wall_us() < deadline_us) {
        const int clears = window.video_clears;
        Timer10ms_Loop(e);
        Read_Picture_Status(e, p);
        // A picture whose size changed was greyed again in the same tick; the
        // next one stays.
        if (p.drawn_this_tick >= 1 && window.video_clears == clears && p.size_settled &&
            (from == 0 || p.stamp >= from)) {
            const Picture_Rect& r = p.picture;
            std::string error;
            if (r.w == 0 || r.h == 0) return Fail("the recorder sent an empty picture");
            const uint8_t* first = window.Video_Pixels() + size_t(r.y) * p.frame_stride + r.x * 3;
            if (!Write_Png(out, first, r.w, r.h, p.frame_stride, 3, error)) return Fail(error);
            if (from == 0) {
                std::printf("%s: %ux%u\n", out.c_str(), r.w, r.h);
            } else {
                const Time_Struct_HEADER& t = p.time;
                std::printf("%s: %ux%u at %04u-%02u-%02u %02u:%02u:%02u\n", out.c_str(), r.w, r.h,
                            t.year, t.month, t.day, t.hour, t.minute, t.second);
            }
            return 0;
        }
        if (!Fault_Message(e).empty()) {
            if (std::string problem = Reconnect(client, deadline_us); !problem.empty())
                return Fail(problem);
            ask();
        }
        // The answer awaited is taken in as soon as it arrives, not a tick later.
        Wait_For_Recorder(e, false);
    }
    return Fail("no picture from " + client.target +
                " within 20 seconds: " + No_Picture_Cause(e, p));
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
        Recordings_Answer answer;
        if (std::string problem =
                Ask_Recordings(client, Recordings_Kind::Day_Half_Hours, camera, t, answer);
            !problem.empty()) {
            return problem;
        }
        const int from = day == 0 ? t.hour * 2 + (t.minute >= 30 ? 1 : 0) : 0;
        for (int slot = from; slot < static_cast<int>(answer.flags.size()); ++slot) {
            if (answer.flags[static_cast<size_t>(slot)] == 0) continue;
            if (day == 0 && slot == from) return "";  // recorded where asked
            at = Stamp_To_Time(day_start + static_cast<uint32_t>(slot) * kHalfHour_s);
            return "";
        }
    }
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", at.year, at.month, at.day,
                  at.hour, at.minute, at.second);
    return "camera " + std::to_string(camera + 1) + " has no recording at or within " +
           std::to_string(kGapSearchDays) + " days after " + text;
}

}  // namespace

int Run_Snapshot(int argc, char** argv) {
    Snapshot_Options o;
    if (int status = Parse_Options(argc, argv, o); status != 0) return status;
    Live_View view;
    if (!View_Of(o, view)) {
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
    Picture_Status picture;
    Read_Picture_Status(e, picture);
    if (o.channel > picture.cameras || (o.split != 0 && o.first > picture.cameras)) {
        return Fail("the recorder has " + std::to_string(picture.cameras) + " cameras");
    }
    if (!o.at_given) {
        // From this press on, units made for the earlier view are dropped.
        auto ask = [&] { (void)Show_Live(e, view); };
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
    // As a user does it: the camera alone in live view, then playback of it
    // from that time.
    auto ask = [&] { (void)Play_Back(e, static_cast<int32_t>(camera), at); };
    ask();
    return Write_First_Picture(client, o.out, at, ask);
}

}  // namespace vistrel::cli
