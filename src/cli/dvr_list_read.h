// The recorders of a DVR list file "Dvr.ini" as the command-line client
// reads them (it does not write the list; the window keeps it): display
// name, address, port and user id of each entry. The file holds no
// passwords. Layout: marker at 0 (0x13F6B126, or 0x1440A79A when the
// local-disk entry leads the list), count word (entries + 2) at 8, 128
// entries of 392 bytes from 12: name[64] at 4, address[64] at 68, port (u32)
// at 132, user id[64] at 136; 50,320 bytes in all. Little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel::cli {

struct Listed_Recorder {
    std::string name;
    std::string address;
    uint32_t port = 0;
    std::string user_id;
};

// The entries of the list at `path`, without the local-disk entry; empty
// `error` on success, else why the file cannot be read as a list.
std::vector<Listed_Recorder> Read_Dvr_List(const std::string& path, std::string& error);

}  // namespace vistrel::cli
