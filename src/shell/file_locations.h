// Where the desktop client keeps its files on Linux, and the command-line
// options that move them:
//   DVR list  $XDG_CONFIG_HOME/Vistrel Client Software/config/Dvr.ini  (--config-dir DIR)
//   backups   <Documents>/Vistrel Client Software/DVR_Backup           (--backup-dir DIR)
//   skin      IE_KeyForm.YUV2 beside the binary in a build tree, else the
//             installed data folder                                    (--skin FILE)
#pragma once

#include <string>
#include <vector>

namespace vistrel {

struct Engine;

constexpr const char kSkinFileName[] = "IE_KeyForm.YUV2";
constexpr const char kDvrListFileName[] = "Dvr.ini";

struct Shell_Options {
    std::string config_dir;     // folder that holds "Dvr.ini"
    std::string backup_dir;     // folder the backup movies go to
    std::string skin;           // the skin file itself
    bool demo = false;          // start the built-in simulated recorder
    std::string paint_log;      // file that gets one line per new picture painted
    std::string connect;        // HOST:PORT:USER to connect to at start (password on stdin)
    std::string watermark_key;  // "P,Q,E" for the backup files' marks; empty: the default
    bool help = false;
};

// Reads the options after the program name. False with `error` set on an
// unknown option or a missing value. Their help is in app/client_help.cpp.
bool Parse_Shell_Options(const std::vector<std::string>& args, Shell_Options& options,
                         std::string& error);

struct File_Locations {
    std::string config_dir;
    std::string dvr_file;
    std::string backup_dir;
    std::string skin_file;  // empty when no skin was found
};

// Resolves every location; `binary_dir` is the folder of the running program.
File_Locations Resolve_File_Locations(const Shell_Options& options, const std::string& binary_dir);

// The skin file: `binary_dir`/IE_KeyForm.YUV2 first; then, for a program in
// its build tree, the skin built there; for an installed one,
// ../share/vistrel-client beside the binary, then the data folder it was
// installed with. Empty when none exists.
std::string Find_Skin_File(const std::string& binary_dir);

constexpr const char kRecorderProgramName[] = "vistrel-recorder";

// The simulated recorder the demo starts: `binary_dir`/vistrel-recorder
// first; then, for a program in its build tree, the one built there; then
// the first on PATH. Empty when there is none.
std::string Find_Recorder_Program(const std::string& binary_dir);

// Creates the configuration folder when it is missing. False with `error`.
bool Make_Config_Dir(const File_Locations& locations, std::string& error);

// Copies the three paths into the engine's 256-byte path fields. A path that
// does not fit is refused (false, with `error`): a cut path would name
// another file.
bool Set_Engine_File_Names(Engine& e, const File_Locations& locations, std::string& error);

}  // namespace vistrel
