// vistrel-help-files OUT_DIR DATE: writes the manual pages of the three
// programs and the bash and zsh completion of vistrel-cli, all made from the
// programs' help (the same that gives their --help), into OUT_DIR. DATE
// (YYYY-MM-DD) is the release's, printed in the manual pages.
#include <cstdio>
#include <fstream>
#include <string>

#include "app/client_help.h"
#include "cli/cli_help.h"
#include "help/program_help.h"
#include "help/shell_completion.h"
#include "help/version.h"
#include "sim/recorder_help.h"

namespace {

bool Write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "vistrel-help-files: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vistrel-help-files OUT_DIR YYYY-MM-DD\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::string date = argv[2];
    using namespace vistrel;
    const help::Program* programs[] = {&Client_Help(), &cli::Cli_Help(), &sim::Recorder_Help()};
    for (const help::Program* p : programs) {
        if (!Write(dir + "/" + p->name + ".1", help::Manual_Page(*p, help::Version(), date)))
            return 1;
    }
    const help::Program& cli = cli::Cli_Help();
    if (!Write(dir + "/" + cli.name, help::Bash_Completion(cli))) return 1;
    if (!Write(dir + "/_" + cli.name, help::Zsh_Completion(cli))) return 1;
    return 0;
}
