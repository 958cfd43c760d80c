// vistrel-cli backup HOST:PORT --user ID [--password-stdin] --channel N
//     --from "YYYY-MM-DD HH:MM:SS" --to "YYYY-MM-DD HH:MM:SS" [--out-dir DIR]
//     [--watermark-key P,Q,E]
// Downloads the recording of one camera between two times (the recorder's
// local time) into movie files in DIR (default: the current folder), shows
// the progress, and prints the path of every file written. Exits 0 only when
// every file is complete and holds all the recorder sent for the range (units
// stamped far outside it, pictures that cannot be decoded and lost sound are
// reported, and the status is 1). Ctrl-C stops like the panel's Stop: the file being
// written is completed first.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "cli/cli_playback.h"
#include "cli/cli_session.h"
#include "cli/commands.h"
#include "core/A_Function.h"
#include "core/time_text.h"
#include "engine/inet_main.h"
#include "movie/backup_download.h"
#include "movie/movie_state.h"
#include "movie/qt_format.h"
#include "movie/watermark_key.h"
#include "services/icmd_command_service.h"
#include "services/inet_control.h"

namespace vistrel::cli {

namespace {

constexpr int kSessionLimitMs = 15000;
constexpr int kSendLimitMs = 2000;  // for the last word to the recorder
// Beyond the download's own 15 s silence limit, a last guard for the loop.
constexpr uint64_t kHardLimitUs = 24ull * 3600 * 1000000;

volatile std::sig_atomic_t g_stop = 0;
void On_Interrupt(int) {
    g_stop = 1;
}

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
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (Parse_Login_Option(argc, argv, i, o.login)) {
            continue;
        } else if (arg == "--channel" && has_value) {
            if (!Parse_Int(argv[++i], 1, 16, o.channel)) return Usage("--channel takes 1 to 16");
        } else if ((arg == "--from" || arg == "--to") && has_value) {
            uint32_t& stamp = arg == "--from" ? o.from : o.to;
            if (!Parse_Stamp(argv[++i], stamp))
                return Usage("not a time \"YYYY-MM-DD HH:MM:SS\": " + std::string(argv[i]));
        } else if ((arg == "--out-dir" || arg == "--out") && has_value) {
            o.out_dir = argv[++i];
        } else if (arg == "--watermark-key" && has_value) {
            o.watermark_key = argv[++i];
        } else if (!have_address && arg[0] != '-') {
            if (!Parse_Host_Port(argv[i], o.login)) return Usage("not HOST:PORT: " + arg);
            have_address = true;
        } else {
            return Usage(Argument_Problem(
                arg, {"--channel", "--from", "--to", "--out-dir", "--out", "--watermark-key"}));
        }
    }
    if (!have_address || o.login.user.empty() || o.channel == 0 || o.from == 0 || o.to == 0)
        return Usage("");
    if (o.to <= o.from) return Usage("--to must be after --from");
    return 0;
}

void Show_Progress(const Engine& e, const Backup_Options& o, bool terminal, int& last) {
    const uint32_t now = e.play_pivot.cur_time;
    int percent = 0;
    if (now > o.from) {
        const uint64_t p = uint64_t(now - o.from) * 100u / (o.to - o.from);
        percent = p > 100 ? 100 : static_cast<int>(p);
    }
    if (percent == last) return;
    last = percent;
    char when[32];
    get_Time_String(now > o.from ? now : o.from, when, sizeof when, 0);
    if (terminal) {
        const int filled = percent * 30 / 100;
        std::fprintf(stderr, "\r[%-30.*s] %3d%% %s", filled, "##############################",
                     percent, when);
    } else if (percent % 10 == 0) {
        std::fprintf(stderr, "%d%% %s\n", percent, when);
    }
}

// A download that ended before its end time: why, where, and that the
// files listed are complete all the same.
std::string Ended_Early(const Engine& e, const Backup_Options& o) {
    const uint32_t reached = e.play_pivot.cur_time > o.from ? e.play_pivot.cur_time : o.from;
    char when[32], end[32];
    get_Time_String(reached, when, sizeof when, 0);
    get_Time_String(o.to, end, sizeof end, 0);
    std::string text =
        e.backup_outcome.ended_early + " after " + when + ": the download ended before " + end;
    if (e.backup_outcome.files.empty()) return text + "; no file was written";
    return text + "; the files listed are complete up to there";
}

}  // namespace

int Run_Backup(int argc, char** argv) {
    Backup_Options o;
    if (int status = Parse_Options(argc, argv, o); status != 0) return status;
    std::error_code ec;
    std::filesystem::create_directories(o.out_dir, ec);
    if (!std::filesystem::is_directory(o.out_dir))
        return Fail("cannot use the folder " + o.out_dir + ": " + ec.message());

    Watermark_Key key;
    std::string key_problem;
    if (!Watermark_Key_Setting(o.watermark_key, std::getenv(kWatermarkKeyVariable), key,
                               key_problem))
        return Usage(key_problem);

    Cli_Client client;
    Set_Watermark_Key(*client.engine, key);
    if (std::string problem = Open_Recorder(client, o.login); !problem.empty())
        return Fail(problem);
    if (std::string problem = Wait_For_Session(client, kSessionLimitMs); !problem.empty())
        return Fail(problem);
    Engine& e = *client.engine;
    if (o.channel > e.max_channels)
        return Fail("the recorder has " + std::to_string(e.max_channels) + " cameras");

    ICMD_PIVOT_STRUCT_H& state = e.icmd.icmd_pivot[0];
    INet_Use_Mode_Change(e, state, kUseBackup);
    state.backup_block.channel = static_cast<uint32_t>(o.channel - 1);
    state.backup_block.start_time = o.from;
    state.backup_block.end_time = o.to;
    const std::string name = Get_Backup_FileName(static_cast<uint32_t>(o.channel), o.from,
                                                 Get_Now_Time_Stamp(client.time));
    const std::string path = o.out_dir + "/" + name;
    if (INet_BackUp_Status_Change(e, state, 1, path.c_str()) != 1)
        return Fail("the download could not start (path too long?)");

    std::signal(SIGINT, On_Interrupt);
    const bool terminal = isatty(STDERR_FILENO) != 0;
    int last = -1;
    const int32_t ended = e.backup_outcome.downloads_ended;
    const uint64_t deadline = client.time.wall_us() + kHardLimitUs;
    bool stopped = false;
    while (e.backup_outcome.downloads_ended == ended && client.time.wall_us() < deadline) {
        if (g_stop != 0 && !stopped) {
            stopped = true;
            INet_Backup_State_Change(e, &e.play_pivot, kBackupFinishFile);
        }
        Timer10ms_Loop(e);
        if (std::string fault = Fault_Message(e); !fault.empty()) {
            // The connection is gone: finish what was written.
            INet_Backup_State_Change(e, &e.play_pivot, kBackupIdle);
            if (terminal) std::fputc('\n', stderr);
            for (const std::string& f : e.backup_outcome.files) std::printf("%s\n", f.c_str());
            return Fail(fault);
        }
        Show_Progress(e, o, terminal, last);
        Pause_Tick();
    }
    std::signal(SIGINT, SIG_DFL);
    // The end of the download is told to the recorder before the connection
    // closes.
    Send_Queued(client, kSendLimitMs);
    if (terminal) std::fputc('\n', stderr);
    for (const std::string& f : e.backup_outcome.files) std::printf("%s\n", f.c_str());
    std::fflush(stdout);
    if (!e.backup_outcome.error.empty()) return Fail(e.backup_outcome.error);
    if (!e.backup_outcome.ended_early.empty()) return Fail(Ended_Early(e, o));
    // Faults of the recorder's data are no success, though the files are
    // complete with everything that could go in them.
    if (const std::string faults = Backup_Faults(e.backup_outcome); !faults.empty()) {
        if (e.backup_outcome.files.empty()) return Fail(faults + "; no file was written");
        return Fail(faults + "; the files listed hold the rest");
    }
    if (e.backup_outcome.files.empty()) {
        return Fail(stopped ? "stopped before any video was written"
                            : "no video of that camera in that time");
    }
    return 0;
}

}  // namespace vistrel::cli
