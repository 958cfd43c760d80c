// vistrel-cli: the client engine without a window, for scripts.
#include <cstdio>
#include <cstring>

#include "cli/cli_help.h"
#include "cli/commands.h"

namespace {

struct Command {
    const char* name;
    int (*run)(int argc, char** argv);  // argv[0] is the command name
};

// One row per subcommand; each lives in its own file. Its usage, text and
// options are in cli_help.cpp, which --help, the manual page and the shell
// completion are made from.
// clang-format off
constexpr Command kCommands[] = {
    {"version", vistrel::cli::Run_Version},
    {"info", vistrel::cli::Run_Info},
    {"check", vistrel::cli::Run_Check},
    {"snapshot", vistrel::cli::Run_Snapshot},
    {"settings", vistrel::cli::Run_Settings},
    {"recordings", vistrel::cli::Run_Recordings},
    {"backup", vistrel::cli::Run_Backup},
    {"repair", vistrel::cli::Run_Repair},
    {"listen", vistrel::cli::Run_Listen},
    {"titles", vistrel::cli::Run_Titles},
    {"render-skin", vistrel::cli::Run_Render_Skin},
};
// clang-format on

// Asked for (--help): to standard output, status 0; after a mistake: to
// standard error, status 2.
int usage(FILE* out = stderr) {
    std::fputs(vistrel::help::Help_Text(vistrel::cli::Cli_Help()).c_str(), out);
    return out == stdout ? 0 : 2;
}

bool Asks_For_Help(const char* arg) {
    return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0;
}

// A command's --help, wherever it stands among its arguments: its usage to
// standard output, status 0, and nothing is connected to.
int Command_Usage(const Command& c) {
    const vistrel::help::Program& program = vistrel::cli::Cli_Help();
    const vistrel::help::Command* help = vistrel::help::Find_Command(program, c.name);
    if (help == nullptr) {
        std::printf("usage: vistrel-cli %s\n", c.name);  // a command without its help yet
        return 0;
    }
    std::fputs(vistrel::help::Command_Help_Text(program, *help).c_str(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    if (Asks_For_Help(argv[1])) return usage(stdout);
    for (const Command& c : kCommands) {
        if (std::strcmp(argv[1], c.name) != 0) continue;
        // The scan runs before the command parses anything, so a -h meant as a value also counts:
        // "titles ... set 1 -h" prints the usage and uploads nothing.
        for (int i = 2; i < argc; ++i) {
            if (Asks_For_Help(argv[i])) return Command_Usage(c);
        }
        // Shifting by one makes the command name argv[0], so the parsers start at index 1. For
        // "vistrel-cli snapshot HOST:PORT" argc goes from 3 to 2 and argv[1] is the address.
        return c.run(argc - 1, argv + 1);
    }
    // Reached only when no row matched; the table holds the plain word "version", not this
    // spelling.
    if (std::strcmp(argv[1], "--version") == 0)
        return vistrel::cli::Run_Version(argc - 1, argv + 1);
    // An empty argument has '\0' as its first character and is reported as an unknown command.
    std::fprintf(stderr, "vistrel-cli: %s %s\n",
                 argv[1][0] == '-' ? "unknown option:" : "unknown command:", argv[1]);
    return usage();
}
