// vistrel-cli repair FILE...
// Rebuilds the movie header of backup movies left without one (a download
// interrupted by a crash or a signal, or a "NAME.partial.mov" whose writing
// failed), from the samples in their media data, so that what was written
// plays. A partial file takes its complete name when that name is free.
// Prints the path of each file that plays now; exits 0 when every file does.
#include <cstdio>
#include <string>

#include "cli/cli_options.h"
#include "cli/cli_session.h"
#include "cli/commands.h"
#include "core/time_text.h"
#include "engine/engine_face.h"

namespace vistrel::cli {

namespace {

constexpr const char* kCommand = "repair";

std::string Said(const Backup_Repair_Result& r) {
    char first[32], last[32];
    get_Time_String(r.first_time, first, sizeof first, 0);
    get_Time_String(r.last_time, last, sizeof last, 0);
    std::string text = r.file + ": " + std::to_string(r.video_samples) + " pictures from " + first +
                       " to " + last + ", " + std::to_string(r.sound_seconds) + " s of sound, " +
                       std::to_string(r.text_samples) + " time texts";
    if (r.cut_bytes != 0)
        text += "; " + std::to_string(r.cut_bytes) + " bytes at the end could not be kept";
    return text;
}

}  // namespace

int Run_Repair(int argc, char** argv) {
    if (argc < 2) return Command_Usage(kCommand, "");
    // No options: every word is a file.
    const Cli_Options table{{}, [](const char* word) { return Word_Answer{word[0] != '-', ""}; }};
    if (Parsed_Options parsed = Parse_Option_Table(argc, argv, table); !parsed.Ok())
        return Command_Usage(kCommand, parsed.text);
    Backup_Repairer repairer;  // one for every file
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        Backup_Repair_Result r;
        if (!repairer.Repair(argv[i], r)) {
            status =
                Command_Fail(kCommand, std::string("cannot repair ") + argv[i] + ": " + r.problem);
            continue;
        }
        if (r.complete_already) {
            std::fprintf(stderr, "vistrel-cli repair: %s is complete already\n", argv[i]);
        } else {
            std::fprintf(stderr, "vistrel-cli repair: %s\n", Said(r).c_str());
        }
        std::printf("%s\n", r.file.c_str());
    }
    return status;
}

}  // namespace vistrel::cli
