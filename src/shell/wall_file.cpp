/*
 * Reads and writes the wall's setup as lines of text and works out how many tiles and which grid
 * it needs. Reading and writing share the header line and the tile limit; the set of known layouts
 * serves both the reader and Wall_Tiles.
 */
#include "shell/wall_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace vistrel {

namespace {

constexpr const char kHeader[] = "vistrel-wall 1";
constexpr int kLayouts[] = {1, 2, 4, 9, 16};

bool Known_Layout(int layout) {
    if (layout == 0) return true;
    for (int l : kLayouts)
        if (l == layout) return true;
    return false;
}

}  // namespace

int Wall_Tiles(int layout, int recorders) {
    if (layout != 0 && Known_Layout(layout)) return layout;
    // The layouts must stay in rising order for this: 5 recorders get 9 tiles. More than 16 fall
    // through to the maximum, and the surplus has no tile.
    for (int l : kLayouts)
        if (l >= recorders) return l;
    return kWallMaxTiles;
}

void Wall_Grid(int tiles, int& columns, int& rows) {
    switch (tiles) {
        case 1:
            columns = 1, rows = 1;
            break;
        case 2:
            columns = 2, rows = 1;
            break;
        case 4:
            columns = 2, rows = 2;
            break;
        case 9:
            columns = 3, rows = 3;
            break;
        default:
            columns = 4, rows = 4;
            break;
    }
}

Wall_File_Read Read_Wall_File(const std::string& path, Wall_Setup& setup) {
    setup = Wall_Setup{};
    std::ifstream in(path);
    if (!in) return errno == ENOENT ? Wall_File_Read::Missing : Wall_File_Read::Unreadable;
    std::string line;
    if (!std::getline(in, line) || line != kHeader) return Wall_File_Read::Unreadable;
    // Filled apart from `setup`, so that an unknown line further down returns with `setup` still
    // empty, not half read.
    Wall_Setup read;
    while (std::getline(in, line)) {
        if (line.rfind("layout ", 0) == 0) {
            char* end = nullptr;
            const long n = std::strtol(line.c_str() + 7, &end, 10);
            // The number must reach the end of the line: "layout 4x" and "layout 5" both become 0.
            read.layout =
                *end == '\0' && Known_Layout(static_cast<int>(n)) ? static_cast<int>(n) : 0;
        } else if (line.rfind("recorder ", 0) == 0) {
            if (read.keys.size() < kWallMaxTiles) read.keys.push_back(line.substr(9));
        } else if (!line.empty()) {
            return Wall_File_Read::Unreadable;
        }
    }
    setup = std::move(read);
    return Wall_File_Read::Loaded;
}

bool Write_Wall_File(const std::string& path, const Wall_Setup& setup, std::string& error) {
    std::string text = std::string(kHeader) + "\nlayout " + std::to_string(setup.layout) + "\n";
    for (size_t i = 0; i < setup.keys.size() && i < kWallMaxTiles; ++i) {
        // A key is one line: a name with a line break cannot be kept.
        if (setup.keys[i].find_first_of("\r\n") != std::string::npos) continue;
        text += "recorder " + setup.keys[i] + "\n";
    }
    // Made in the same directory because rename cannot cross file systems. mkstemp writes the
    // final name over the X's, so `temp` holds the real path afterwards.
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = "cannot create a file beside " + path + ": " + std::strerror(errno);
        return false;
    }
    // mkstemp creates the file readable by its owner only.
    fchmod(fd, 0644);
    size_t done = 0;
    // write may take only part of the text, or be interrupted by a signal, so it goes on from
    // `done`.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // Kept now because the close below may change errno.
    const int write_errno = errno;
    // Synced before the rename, so that the new name does not come to stand for data not yet on
    // disk.
    const bool synced = done == text.size() && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!synced || !closed) {
        error = "cannot write " + path + ": " +
                std::strerror(done == text.size() ? errno : write_errno);
        ::unlink(temp.c_str());
        return false;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace vistrel
