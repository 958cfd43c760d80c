// The subcommands of vistrel-cli, one file each.
#pragma once

namespace vistrel::cli {

int Run_Version(int argc, char** argv);
int Run_Info(int argc, char** argv);
int Run_Check(int argc, char** argv);
int Run_Snapshot(int argc, char** argv);
int Run_Recordings(int argc, char** argv);
int Run_Listen(int argc, char** argv);
int Run_Render_Skin(int argc, char** argv);
int Run_Settings(int argc, char** argv);
int Run_Titles(int argc, char** argv);
int Run_Backup(int argc, char** argv);
int Run_Repair(int argc, char** argv);

}  // namespace vistrel::cli
