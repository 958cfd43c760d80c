// The readable description a skin is compiled from: one line per image
// record (sprite sheet and how its art is drawn) and one line per key record.
//
//   picture width=1024
//   image Tab cell=72x32 cols=3 rows=4 step=3 type=0 group=0 click=1 art=keys ...
//   key   Tabs image=Tab parent=Panel at=0,-252 count=4 grid=4 gap=4,0 in=IE_Page#ADN
//
// Values may be quoted ("a b|c"); lines whose first character is '#' (after
// blanks) and empty lines are ignored.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "skin_format.h"

namespace vistrel::skinart {

struct Art_Recipe {
    std::string recipe;                         // how the sheet's cells are drawn
    std::map<std::string, std::string> params;  // recipe parameters as written
    std::string get(const std::string& key, const std::string& fallback = "") const;
    int get_int(const std::string& key, int fallback) const;
};

struct Image_Desc {
    Image_Record record;  // sheet_x / sheet_y are filled in by the layout
    Art_Recipe art;
    std::string share;    // draws from another image's sheet ("sheet=Other+N")
    int share_shift = 0;  // cells to the right of the other sheet's origin
    int line = 0;
};

struct Key_Desc {
    Key_Record record;
    std::string ghost;      // draw a disabled slot in the background under every instance
    bool absolute = false;  // "pos=X,Y": the centre in the panel, turned into an offset
    int16_t pos_x = 0, pos_y = 0;
    int line = 0;
};

struct Skin_Description {
    int width = 1024;
    std::vector<Image_Desc> images;
    std::vector<Key_Desc> keys;
};

// Parses the text; false with `error` naming the line on a syntax error.
bool Parse_Description(const std::string& text, Skin_Description& out, std::string& error);

// Checks what the format and the engine's linking rules need of the records:
// unique names, images that exist, parents listed before their children, a
// first key that is the root on image 0, and input and output names of the
// binding table. False with `error` on the first problem.
bool Check_Description(const Skin_Description& d, std::string& error);

}  // namespace vistrel::skinart
