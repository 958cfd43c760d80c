// vistrel-cli: the client engine without a window, for scripts.
#include <cstdio>
#include <cstring>

#include "cli/commands.h"

namespace {

struct Command {
    const char* name;
    int (*run)(int argc, char** argv);  // argv[0] is the command name
    const char* usage;
};

// One row per subcommand; each lives in its own file.
constexpr Command kCommands[] = {
    {"version", vistrel::cli::Run_Version, "version"},
    {"info", vistrel::cli::Run_Info, "info HOST:PORT --user ID [--password-stdin]"},
    {"snapshot", vistrel::cli::Run_Snapshot,
     "snapshot HOST:PORT --user ID [--password-stdin] (--channel N | --split 4|9|16 [--first N])"
     " [--at \"YYYY-MM-DD HH:MM:SS\"] --out FILE.png"},
    {"settings", vistrel::cli::Run_Settings,
     "settings HOST:PORT --user ID [--password-stdin] [--show-passwords]"
     " (get [bitrate|pppoe|ddns|email|all] | set bitrate|pppoe|ddns|email ... | email-test)"},
    {"recordings", vistrel::cli::Run_Recordings,
     "recordings HOST:PORT --user ID [--password-stdin] --channel N"
     " (--month YYYY-MM | --day YYYY-MM-DD)"},
    {"backup", vistrel::cli::Run_Backup,
     "backup HOST:PORT --user ID [--password-stdin] --channel N --from \"YYYY-MM-DD HH:MM:SS\""
     " --to \"YYYY-MM-DD HH:MM:SS\" [--out-dir DIR] [--watermark-key P,Q,E]"},
    {"repair", vistrel::cli::Run_Repair, "repair FILE..."},
    {"listen", vistrel::cli::Run_Listen,
     "listen HOST:PORT --user ID [--password-stdin] --channel N --seconds S [--out FILE.wav]"},
    {"titles", vistrel::cli::Run_Titles,
     "titles HOST:PORT --user ID [--password-stdin]"
     " (get | set N TEXT [--font NAME] [--ratio R] | save FILE | load FILE)"},
    {"render-skin", vistrel::cli::Run_Render_Skin,
     "render-skin SKIN --out FILE.png [--set NAME=VALUE]... [--hover X,Y] [--press X,Y]"},
};

// Asked for (--help): to standard output, status 0; after a mistake: to
// standard error, status 2.
int usage(FILE* out = stderr) {
    std::fprintf(out, "usage: vistrel-cli COMMAND [ARGS]\ncommands:\n");
    for (const Command& c : kCommands) std::fprintf(out, "  %s\n", c.usage);
    return out == stdout ? 0 : 2;
}

bool Asks_For_Help(const char* arg) {
    return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0;
}

// A command's --help, wherever it stands among its arguments: its usage to
// standard output, status 0, and nothing is connected to.
int Command_Usage(const Command& c) {
    std::printf("usage: vistrel-cli %s\n", c.usage);
    if (std::strstr(c.usage, "--password-stdin") != nullptr) {
        std::printf(
            "  the password is read from VISTREL_PASSWORD or, with --password-stdin,\n"
            "  from the first line of standard input; cameras count from 1\n");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    if (Asks_For_Help(argv[1])) return usage(stdout);
    for (const Command& c : kCommands) {
        if (std::strcmp(argv[1], c.name) != 0) continue;
        for (int i = 2; i < argc; ++i) {
            if (Asks_For_Help(argv[i])) return Command_Usage(c);
        }
        return c.run(argc - 1, argv + 1);
    }
    if (std::strcmp(argv[1], "--version") == 0)
        return vistrel::cli::Run_Version(argc - 1, argv + 1);
    std::fprintf(stderr, "vistrel-cli: %s %s\n",
                 argv[1][0] == '-' ? "unknown option:" : "unknown command:", argv[1]);
    return usage();
}
