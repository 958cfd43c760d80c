// The wall's file "Wall.txt" beside "Dvr.ini": which recorders of the DVR
// list the wall shows, in tile order, and its layout. It names each recorder
// by its list entry's key (user@address:port/name, as the credential store
// does), never by a password: the passwords stay in the Secret Service.
//
//   vistrel-wall 1
//   layout 4
//   recorder ad@192.168.1.20:9600/Shop north
//   ...
//
// The layout is the number of tiles (1, 2, 4, 9 or 16; 0: chosen by the
// number of recorders). Written whole to a new file, synced and renamed over
// the old one, so a crash leaves either the old wall or the new one.
#pragma once

#include <string>
#include <vector>

namespace vistrel {

constexpr int kWallMaxTiles = 16;
constexpr const char kWallFileName[] = "Wall.txt";

struct Wall_Setup {
    int layout = 0;                 // 0, 1, 2, 4, 9 or 16
    std::vector<std::string> keys;  // at most kWallMaxTiles
    bool operator==(const Wall_Setup&) const = default;
};

// The tiles a layout of `layout` shows for `recorders` recorders: the layout
// itself, or the smallest of 1, 2, 4, 9, 16 that holds them all.
int Wall_Tiles(int layout, int recorders);
// Columns and rows of that many tiles (2: 2 x 1; 4: 2 x 2; 9: 3 x 3 ...).
void Wall_Grid(int tiles, int& columns, int& rows);

enum class Wall_File_Read { Loaded, Missing, Unreadable };
// Reads the file; a file that is not a wall file, or a line it does not
// know, reads as Unreadable with `setup` left empty. Keys beyond 16 and an
// unknown layout are dropped (the layout becomes 0).
Wall_File_Read Read_Wall_File(const std::string& path, Wall_Setup& setup);
bool Write_Wall_File(const std::string& path, const Wall_Setup& setup, std::string& error);

}  // namespace vistrel
