// The subcommands of vistrel-cli, one file each.
#pragma once

namespace vistrel::cli {

int Run_Version(int argc, char** argv);

}  // namespace vistrel::cli
