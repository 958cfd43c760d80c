// vistrel-cli backup HOST:PORT --user ID [--password-stdin] --channel N
//     --from "YYYY-MM-DD HH:MM:SS" --to "YYYY-MM-DD HH:MM:SS" [--out-dir DIR]
//     [--watermark-key P,Q,E]
// Downloads the recording of one camera between two times (the recorder's
// local time) into movie files in DIR (default: the current folder), shows
// the progress (a bar on a terminal: percentage, the recorded time reached and
// the speed), and prints the path of every file written. Exits 0 only when
// every file is complete; a recording that ends before TO is said, and is not
// a failure. Ctrl-C, SIGTERM and SIGHUP stop like the panel's Stop: the file
// being written is completed first, then the command exits 128 + the signal
// (130 for Ctrl-C). A file-size limit (SIGXFSZ) is a failed write like a full
// disk: the file is repaired where the disk allows, else left as partial.
// Units stamped far outside the range, key frames that cannot be decoded and
// lost sound are faults: said and counted, status 1, the files complete with
// all the rest.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "cli/cli_options.h"
#include "cli/cli_playback.h"
#include "cli/cli_session.h"
#include "cli/commands.h"
#include "core/A_Function.h"
#include "core/time_text.h"
#include "engine/engine_face.h"
#include "engine/inet_main.h"

namespace vistrel::cli {

namespace {

constexpr int kSessionLimitMs = 15000;
constexpr int kSendLimitMs = 2000;  // for the last word to the recorder
// Beyond the download's own 15 s silence limit, a last guard for the loop.
constexpr uint64_t kHardLimitUs = 24ull * 3600 * 1000000;

volatile std::sig_atomic_t g_stop = 0;  // the signal that asked to stop, or 0
void On_Interrupt(int signal) {
    if (g_stop == 0) g_stop = signal;
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Zero in channel, from or to means "not given", which Parse_Options refuses. After it succeeds,
// from is less than to, and Show_Progress relies on that for its division.
struct Backup_Options {
    Recorder_Login login;
    int channel = 0;  // 1-based
    uint32_t from = 0, to = 0;
    std::string out_dir = ".";
    std::string watermark_key;  // "P,Q,E", or empty for the environment's or the default
};

constexpr const char* kCommand = "backup";

int Fail(const std::string& message) {
    return Command_Fail(kCommand, message);
}

int Usage(const std::string& problem) {
    return Command_Usage(kCommand, problem);
}

bool Parse_Stamp(const char* text, uint32_t& stamp) {
    Time_Struct_HEADER t{0, 0, 0, 0, 0, 0};
    if (!Parse_Date_Time(text, t)) return false;
    stamp = Time_To_Stamp(t);
    return true;
}

int Parse_Options(int argc, char** argv, Backup_Options& o) {
    bool have_address = false;
    auto stamp = [](uint32_t& out) {
        return [&out](const char* value) {
            return Parse_Stamp(value, out)
                       ? std::string()
                       : "not a time \"YYYY-MM-DD HH:MM:SS\": " + std::string(value);
        };
    };
    Cli_Options table{Login_Options(o.login), Address_Word(o.login, have_address)};
    table.options.insert(
        table.options.end(),
        {
            {"--channel", true, Int_Value(o.channel, 1, 16, "--channel takes 1 to 16")},
            {"--from", true, stamp(o.from)},
            {"--to", true, stamp(o.to)},
            {"--out-dir", true, Text_Value(o.out_dir)},
            {"--out", true, Text_Value(o.out_dir)},
            {"--watermark-key", true, Text_Value(o.watermark_key)},
        });
    if (Parsed_Options parsed = Parse_Option_Table(argc, argv, table); !parsed.Ok())
        return Usage(parsed.text);
    if (!have_address || o.login.user.empty() || o.channel == 0 || o.from == 0 || o.to == 0)
        return Usage("");
    if (o.to <= o.from) return Usage("--to must be after --from");
    return 0;
}

// What the progress shows: the percentage reached, and the speed in seconds
// of recording per second of download since the first unit came.
struct Progress {
    bool terminal = false;
    int last_percent = -1;
    uint64_t last_drawn_us = 0;
    uint64_t first_us = 0;  // when the stamp reached first moved past FROM
    uint32_t first_stamp = 0;
};

constexpr uint64_t kRedrawUs = 200000;

void Show_Progress(const Backup_Status& b, const Backup_Options& o, uint64_t now_us, Progress& p) {
    const uint32_t now = b.reached;
    int percent = 0;
    if (now > o.from) {
        const uint64_t q = uint64_t(now - o.from) * 100u / (o.to - o.from);
        percent = q > 100 ? 100 : static_cast<int>(q);
        if (p.first_us == 0) {
            p.first_us = now_us;
            p.first_stamp = now;
        }
    }
    char when[32];
    get_Time_String(now > o.from ? now : o.from, when, sizeof when, 0);
    if (p.terminal) {
        if (percent == p.last_percent && now_us - p.last_drawn_us < kRedrawUs) return;
        p.last_percent = percent;
        p.last_drawn_us = now_us;
        char speed[32] = "";
        if (p.first_us != 0 && now_us - p.first_us >= 500000 && now > p.first_stamp) {
            std::snprintf(speed, sizeof speed, " %.0f x real time",
                          double(now - p.first_stamp) * 1e6 / double(now_us - p.first_us));
        }
        const int filled = percent * 30 / 100;
        std::fprintf(stderr, "\r[%-30.*s] %3d%% %s%-18s", filled, "##############################",
                     percent, when, speed);
        return;
    }
    // Not a terminal: a line at each tenth, for logs and scripts.
    if (percent == p.last_percent) return;
    p.last_percent = percent;
    if (percent % 10 == 0) std::fprintf(stderr, "%d%% %s\n", percent, when);
}

// A download that ended before its end time: why, where, and that the
// files listed are complete all the same.
std::string Ended_Early(const Backup_Status& b, const Backup_Options& o) {
    const uint32_t reached = b.reached > o.from ? b.reached : o.from;
    char when[32], end[32];
    get_Time_String(reached, when, sizeof when, 0);
    get_Time_String(o.to, end, sizeof end, 0);
    std::string text = b.ended_early + " after " + when + ": the download ended before " + end;
    if (b.files.empty()) return text + "; no file was written";
    return text + "; the files listed are complete up to there";
}

}  // namespace

int Run_Backup(int argc, char** argv) {
    Backup_Options o;
    if (int status = Parse_Options(argc, argv, o); status != 0) return status;
    // Every file-system question without exceptions: a folder on the way that
    // cannot be read is a message, not an abort.
    std::error_code ec;
    std::filesystem::create_directories(o.out_dir, ec);
    std::error_code dir_ec;
    if (!std::filesystem::is_directory(o.out_dir, dir_ec))
        return Fail("cannot use the folder " + o.out_dir + ": " + (ec ? ec : dir_ec).message());

    Watermark_Key key;
    std::string key_problem;
    if (!Watermark_Key_Setting(o.watermark_key, std::getenv(kWatermarkKeyVariable), key,
                               key_problem))
        return Usage(key_problem);

    Cli_Client client;
    Set_Backup_Mark_Key(*client.engine, key);
    if (std::string problem = Open_Recorder(client, o.login); !problem.empty())
        return Fail(problem);
    if (std::string problem = Wait_For_Session(client, kSessionLimitMs); !problem.empty())
        return Fail(problem);
    Engine& e = *client.engine;
    const Backup_Start_Result start =
        Start_Backup(e, static_cast<uint32_t>(o.channel - 1), o.from, o.to, o.out_dir);
    if (start.outcome == Backup_Start::kNoSuchCamera)
        return Fail("the recorder has " + std::to_string(start.cameras) + " cameras");
    if (start.outcome != Backup_Start::kStarted)
        return Fail("the download could not start (path too long?)");

    for (int signal : kStopSignals) std::signal(signal, On_Interrupt);
    // A file-size limit fails the write (EFBIG) instead of ending the program,
    // so that the file is repaired or left under its partial name.
    std::signal(SIGXFSZ, SIG_IGN);
    Progress progress;
    progress.terminal = isatty(STDERR_FILENO) != 0;
    const bool terminal = progress.terminal;
    Backup_Status status;
    Read_Backup_Status(e, status);
    const int32_t ended = status.downloads_ended;
    const uint64_t deadline = client.time.wall_us() + kHardLimitUs;
    bool stopped = false;
    while (status.downloads_ended == ended && client.time.wall_us() < deadline) {
        if (g_stop != 0 && !stopped) {
            stopped = true;
            Stop_Backup(e);
        }
        const uint32_t bodies = status.units_received;
        Timer10ms_Loop(e);
        if (std::string fault = Fault_Message(e); !fault.empty()) {
            // The connection is gone: finish what was written.
            Close_Backup(e);
            Read_Backup_Status(e, status);
            if (terminal) std::fputc('\n', stderr);
            for (const std::string& f : status.files) std::printf("%s\n", f.c_str());
            return Fail(fault);
        }
        Read_Backup_Status(e, status);
        Show_Progress(status, o, client.time.wall_us(), progress);
        Wait_For_Recorder(e, status.units_received != bodies);
    }
    for (int signal : kStopSignals) std::signal(signal, SIG_DFL);
    // The end of the download is told to the recorder before the connection
    // closes.
    Send_Queued(client, kSendLimitMs);
    Read_Backup_Status(e, status);
    if (terminal) std::fputc('\n', stderr);
    for (const std::string& f : status.files) std::printf("%s\n", f.c_str());
    std::fflush(stdout);
    const int stop_status = stopped ? 128 + static_cast<int>(g_stop) : 0;
    if (!status.error.empty()) return Fail(status.error);
    if (!status.ended_early.empty()) return Fail(Ended_Early(status, o));
    // Faults of the recorder's data are no success, though the files are
    // complete with everything that could go in them.
    if (!status.faults.empty()) {
        if (status.files.empty()) return Fail(status.faults + "; no file was written");
        return Fail(status.faults + "; the files listed hold the rest");
    }
    if (status.files.empty()) {
        if (stopped)
            return Command_Fail(kCommand, "stopped before any video was written", stop_status);
        return Fail("no video of that camera in that time");
    }
    if (status.recording_end != 0) {
        char when[32], end[32];
        get_Time_String(status.recording_end, when, sizeof when, 0);
        get_Time_String(o.to, end, sizeof end, 0);
        std::fprintf(stderr, "vistrel-cli backup: the recording ends at %s, before %s\n", when,
                     end);
    }
    if (stopped)
        std::fprintf(stderr, "vistrel-cli backup: stopped; the files listed are complete\n");
    return stop_status;
}

}  // namespace vistrel::cli
