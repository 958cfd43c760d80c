/*
 * Turns the description line of one image into RGBA pixels for its whole sheet of cells. Draw_Art
 * packs the image's sizes and options into a Context, clears the result and hands both to
 * Draw_Recipe, which picks a drawing function by recipe name. That function reads its options as
 * strings, creates the raster and paints cell by cell, with colours from a shared palette and
 * icons from the Icon helpers. A bad option ends the drawing through Context::fail, which stores
 * the message and yields false. Key_Centre works out where keys sit on the panel, and the
 * background recipe uses it to paint slots under hidden keys.
 */
#include "art.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

namespace vistrel::skinart {

namespace {

// The panel's palette: a dark slate base, one blue accent, green for
// recordings and red for stopping a backup.
const std::map<std::string, Rgba>& Palette() {
    // Built once, on the first call, and shared from then on. The drawing code fetches entries
    // with at(), which throws for a missing key, so a name removed here must also go from each
    // place that uses it.
    static const std::map<std::string, Rgba> p = {
        {"bg", Opaque(0x12161c)},         {"header", Opaque(0x171c24)},
        {"line", Opaque(0x232a34)},       {"card", Opaque(0x1a1f27)},
        {"cardline", Opaque(0x262d38)},   {"face", Opaque(0x28303b)},
        {"faceline", Opaque(0x343d4a)},   {"text", Opaque(0xd5dce5)},
        {"bright", Opaque(0xffffff)},     {"dim", Opaque(0x5c6675)},
        {"caption", Opaque(0x7a8594)},    {"accent", Opaque(0x2f7cf6)},
        {"accentline", Opaque(0x5a98f8)}, {"hover", Opaque(0x8bbcff)},
        {"ghost", Opaque(0x161a21)},      {"ghostline", Opaque(0x20262f)},
        {"field", Opaque(0x11151b)},      {"fieldline", Opaque(0x2e3643)},
        {"rec", Opaque(0x35c27a)},        {"danger", Opaque(0xd9484d)},
        {"dangerline", Opaque(0xee6a6e)}, {"track", Opaque(0x232a35)},
    };
    return p;
}

// Palette names are tried first, so a name in the table hides the same text in Parse_Colour. The
// comma expression assigns the colour and then returns true.
bool Colour(const std::string& name, Rgba& out) {
    const auto it = Palette().find(name);
    if (it != Palette().end()) return out = it->second, true;
    return Parse_Colour(name, out);
}

// The result has at least one element, because the last piece is pushed even when it is empty: ""
// gives one empty string and "a||b" gives three pieces. Callers rely on this when they read
// element 0 or take an index modulo size().
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep)
            out.push_back(cur), cur.clear();
        else
            cur += c;
    }
    out.push_back(cur);
    return out;
}

// Face, outline and label colours of one key state.
struct Key_Style {
    // The outline is painted as a full shape in the line colour, and the face goes over it one
    // pixel smaller on each side.
    Rgba face, line, label;
};

// Maps a state name to palette colours; an unknown name returns false and leaves s as it was.
// "flat" uses the card colour for both face and line, so its outline can't be told from the face.
bool Style(const std::string& name, Key_Style& s) {
    const auto& p = Palette();
    if (name == "off")
        s = {p.at("face"), p.at("faceline"), p.at("text")};
    else if (name == "on")
        s = {p.at("accent"), p.at("accentline"), p.at("bright")};
    else if (name == "ghost")
        s = {p.at("ghost"), p.at("ghostline"), p.at("dim")};
    else if (name == "danger")
        s = {p.at("danger"), p.at("dangerline"), p.at("bright")};
    else if (name == "field")
        s = {p.at("field"), p.at("fieldline"), p.at("text")};
    else if (name == "flat")
        s = {p.at("card"), p.at("card"), p.at("text")};
    else
        return false;
    return true;
}

// What a recipe needs for one image. The references point at objects owned by Draw_Art's caller,
// so a Context must not outlive that call. Draw_Art raises cols and rows to at least 1, which
// keeps the divisions and remainders by cols valid.
struct Context {
    const Skin_Description& d;
    const Image_Desc& m;
    Typesetter& type;
    std::string& error;
    int w, h, cols, rows;

    // Returns false so that a recipe can store the message and leave in one statement, as in
    // "return c.fail(...)".
    bool fail(const std::string& what) {
        error = "line " + std::to_string(m.line) + ": image \"" + m.record.name + "\": " + what;
        return false;
    }
    // The fallback is itself a colour name and takes the same lookup as a given value, so a
    // misspelt fallback is reported just like a bad option.
    bool colour(const std::string& key, const std::string& fallback, Rgba& out) {
        const std::string v = m.art.get(key, fallback);
        if (!Colour(v, out)) return fail("unknown colour \"" + v + "\" for " + key);
        return true;
    }
    int size(int fallback) { return m.art.get_int("size", fallback); }
    bool bold() { return m.art.get_int("bold", 1) != 0; }
};

// ---- icons, drawn into the box (x, y, w, h) --------------------------------

void Icon_Triangle(Raster& r, double cx, double cy, double s, int dir, Rgba c) {
    // dir: 0 right, 1 left, 2 up, 3 down
    std::vector<Point> p;
    // Offsets are fractions of s around the centre. For s = 10 and dir 0 the base lies 4.5 left of
    // cx, the tip 6 right of it, and the height is 11.
    if (dir == 0)
        p = {{cx - s * 0.45, cy - s * 0.55}, {cx + s * 0.6, cy}, {cx - s * 0.45, cy + s * 0.55}};
    if (dir == 1)
        p = {{cx + s * 0.45, cy - s * 0.55}, {cx - s * 0.6, cy}, {cx + s * 0.45, cy + s * 0.55}};
    if (dir == 2)
        p = {{cx - s * 0.6, cy + s * 0.35}, {cx, cy - s * 0.45}, {cx + s * 0.6, cy + s * 0.35}};
    if (dir == 3)
        p = {{cx - s * 0.6, cy - s * 0.35}, {cx, cy + s * 0.45}, {cx + s * 0.6, cy - s * 0.35}};
    r.fill_polygon(p, c);
}

void Icon_Chevron(Raster& r, double cx, double cy, double s, int dir, Rgba c) {
    // The arm thickness follows the size but stays at 1.6 pixels or more, which matters below s of
    // about 7.3.
    const double t = std::max(1.6, s * 0.22);
    std::vector<Point> p;
    // Six points trace the outer edge and the inner notch of the arrow. Only dir 1 points left;
    // other values point right. For s = 10, t is 2.2, the left tip is at cx - 3.5 and the notch at
    // about cx + 0.14.
    if (dir == 1)
        p = {{cx + s * 0.25, cy - s * 0.5}, {cx + s * 0.25 + t, cy - s * 0.5 + t * 0.9},
             {cx - s * 0.25 + t * 1.2, cy}, {cx + s * 0.25 + t, cy + s * 0.5 - t * 0.9},
             {cx + s * 0.25, cy + s * 0.5}, {cx - s * 0.35, cy}};
    else
        p = {{cx - s * 0.25, cy - s * 0.5}, {cx - s * 0.25 - t, cy - s * 0.5 + t * 0.9},
             {cx + s * 0.25 - t * 1.2, cy}, {cx - s * 0.25 - t, cy + s * 0.5 - t * 0.9},
             {cx - s * 0.25, cy + s * 0.5}, {cx + s * 0.35, cy}};
    r.fill_polygon(p, c);
}

void Icon_Calendar(Raster& r, double x, double y, double s, Rgba c, Rgba hole) {
    // The body starts 12 % down, so that the two binder tabs drawn last stand out above it.
    r.fill_round_rect(x, y + s * 0.12, s, s * 0.88, s * 0.16, c);
    // The hole is painted in the colour of what lies behind the icon, which makes the day area
    // look cut out. It must come after the body and before the day marks.
    r.fill_rect(int(x + s * 0.14), int(y + s * 0.42), int(s * 0.72 + 0.5), int(s * 0.44 + 0.5),
                hole);
    // Three by two day marks. The lower limit of one pixel keeps them visible on small icons: at s
    // = 6 the width 0.84 would otherwise be cut to 0.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            r.fill_rect(int(x + s * (0.2 + i * 0.24)), int(y + s * (0.48 + j * 0.2)),
                        std::max(1, int(s * 0.14)), std::max(1, int(s * 0.12)), c);
    r.fill_rect(int(x + s * 0.24), int(y), std::max(2, int(s * 0.12)), int(s * 0.26), c);
    r.fill_rect(int(x + s * 0.64), int(y), std::max(2, int(s * 0.12)), int(s * 0.26), c);
}

// A small video-wall picture: `n` x `n` panes (or `a` x `b`), some lit.
void Icon_Wall(Raster& r, double x, double y, double w, double h, int nx, int ny, Rgba c, Rgba dim,
               int lit_from, int lit_to) {
    const double gap = 1.5;
    // The gaps are taken off before dividing, so the panes fill the box exactly: 34 wide with 4
    // columns gives (34 - 4.5) / 4 = 7.375 per pane.
    const double pw = (w - gap * (nx - 1)) / nx, ph = (h - gap * (ny - 1)) / ny;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            // Panes count from 0 along each row, and both ends of the lit range are included. On a
            // 3 x 3 wall, 0 to 3 lights the top row and the first pane of the second.
            const int k = j * nx + i;
            r.fill_round_rect(x + i * (pw + gap), y + j * (ph + gap), pw, ph, 1.0,
                              (k >= lit_from && k <= lit_to) ? c : dim);
        }
}

// Blends from a (t = 0) to b (t = 1) per channel; the result is opaque whatever the alpha of the
// inputs. For channels 40 and 213 with t = 0.28 the sum 28.8 + 59.64 rounds to 88.
Rgba Mix(Rgba a, Rgba b, double t) {
    auto m = [&](uint8_t p, uint8_t q) { return uint8_t(std::lround(p * (1 - t) + q * t)); };
    return Rgba{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), 255};
}

// A video-wall icon with its caption: beside it on a wide key, below it on a
// narrow one.
void Wall_Label(Context& c, Raster& r, int x, int y, int w, int h, int nx, int ny, int from, int to,
                const std::string& caption, const Key_Style& st) {
    // Unlit panes take 28 % of the label colour over the face, so they stay visible on light and
    // dark key states alike.
    const Rgba dim = Mix(st.face, st.label, 0.28);
    // Wide layout: the icon spans 16 to 50 from the left and the caption starts at 62. The size
    // and bold options apply here, while the narrow layout below uses fixed 11 bold text.
    if (w > 100) {
        const double iw = 34, ih = 24;
        Icon_Wall(r, x + 16, y + (h - ih) / 2, iw, ih, nx, ny, st.label, dim, from, to);
        c.type.draw_left(r, x + 62, y, h, caption, c.size(13), c.bold(), st.label);
        return;
    }
    const double iw = 26, ih = 18;
    // Without a caption the icon is centred in height. With one it ends 23 pixels down and the
    // text box starts at h - 18, so a key needs a height of 41 or more to keep the two apart.
    const double top = caption.empty() ? y + (h - ih) / 2 : y + 5;
    Icon_Wall(r, x + (w - iw) / 2, top, iw, ih, nx, ny, st.label, dim, from, to);
    if (!caption.empty()) c.type.draw_centred(r, x, y + h - 18, w, 14, caption, 11, true, st.label);
}

// Draws one label into the box: text, or "@icon[:argument][ text]".
void Label(Context& c, Raster& r, int x, int y, int w, int h, const std::string& label,
           const Key_Style& st) {
    if (label.empty()) return;
    const int size = c.size(13);
    if (label[0] != '@') {
        c.type.draw_centred(r, x, y, w, h, label, size, c.bold(), st.label);
        return;
    }
    // For "@wall4:1-4 Group A" the icon becomes "wall4:1-4" and the caption "Group A". The cut is
    // at the first space, so a caption may hold more spaces; it must be copied out before icon is
    // shortened.
    std::string icon = label.substr(1), caption;
    const size_t space = icon.find(' ');
    if (space != std::string::npos) caption = icon.substr(space + 1), icon = icon.substr(0, space);
    const double cx = x + w / 2.0, cy = y + h / 2.0;
    // Icons scale with the shorter side of the box: a 40 x 30 key gives s = 12.6.
    const double s = std::min(w, h) * 0.42;
    const Rgba col = st.label;
    // A name that matches no branch draws no picture, but its caption is still drawn at the end.
    if (icon == "play")
        Icon_Triangle(r, cx + 1, cy, s, 0, col);
    else if (icon == "rev")
        Icon_Triangle(r, cx - 1, cy, s, 1, col);
    else if (icon == "up")
        Icon_Triangle(r, cx, cy, s, 2, col);
    else if (icon == "down")
        Icon_Triangle(r, cx, cy, s, 3, col);
    else if (icon == "left")
        Icon_Chevron(r, cx, cy, s, 1, col);
    else if (icon == "right")
        Icon_Chevron(r, cx, cy, s, 0, col);
    else if (icon == "stop")
        r.fill_round_rect(cx - s * 0.45, cy - s * 0.45, s * 0.9, s * 0.9, 1.5, col);
    else if (icon == "pause") {
        r.fill_round_rect(cx - s * 0.5, cy - s * 0.5, s * 0.34, s, 1.2, col);
        r.fill_round_rect(cx + s * 0.16, cy - s * 0.5, s * 0.34, s, 1.2, col);
    } else if (icon == "cal") {
        // The face colour serves as the hole, so the icon fits each key state.
        Icon_Calendar(r, cx - s / 2, cy - s / 2, s, col, st.face);
    } else if (icon == "wall8") {
        // Four by two panes, all lit. This exact name must be tested before the "wall" prefix,
        // which would read the 8 as an 8 x 8 wall.
        Wall_Label(c, r, x, y, w, h, 4, 2, 0, 7, caption, st);
        return;
    } else if (icon.rfind("wall", 0) == 0) {
        // "wallN:a-b": an N x N wall with panes a..b lit (1-based), caption below
        const auto parts = Split(icon.substr(4), ':');
        // atoi yields 0 when no number follows "wall"; the pane loops then don't run and just the
        // caption appears.
        const int n = std::atoi(parts[0].c_str());
        int from = 1, to = n * n;
        // Without a range the whole wall is lit. "wall4:5-8" lights the second row, and "wall3:5"
        // lights the fifth pane alone, since a missing end repeats the start.
        if (parts.size() > 1) {
            const auto ab = Split(parts[1], '-');
            from = std::atoi(ab[0].c_str());
            to = ab.size() > 1 ? std::atoi(ab[1].c_str()) : from;
        }
        // The description counts panes from 1 and Icon_Wall from 0.
        Wall_Label(c, r, x, y, w, h, n, n, from - 1, to - 1, caption, st);
        return;
    }
    // Wall icons have returned by now, as they place their own caption. For the rest the text
    // starts 0.8 s right of the centre, which is 10.08 pixels at s = 12.6.
    if (!caption.empty())
        c.type.draw(r, cx + s * 0.8, int(cy + size * 0.36), caption, size, c.bold(), st.label);
}

// ---- recipes ----------------------------------------------------------------

// Cells of key faces: rows carry the labels, columns the states.
bool Keys(Context& c, Art_Block& out) {
    // Labels and states may be shorter than the sheet; both are reused from the start by the
    // remainders below.
    const auto labels = Split(c.m.art.get("labels"), '|');
    const auto states = Split(c.m.art.get("states", "off|on|off"), '|');
    const bool hover = c.m.art.get("hover") == "ring";
    const double radius = c.m.art.get_int("radius", 6);
    Rgba matte;
    if (!c.colour("matte", "card", matte)) return false;
    // The hover ring takes an extra cell before the sheet origin, so each key cell moves right by
    // bx. left_cells tells the caller where the sheet begins.
    out.left_cells = hover ? 1 : 0;
    out.matte = matte;
    const int bx = out.left_cells * c.w;
    out.raster = Raster(bx + c.cols * c.w, c.rows * c.h, matte);
    if (hover) {
        // The raster was filled with matte as a whole; the hover cell is reset to the default Rgba
        // value so that it holds the ring without that matte.
        out.raster.fill_rect(0, 0, c.w, c.h, Rgba{});
        out.raster.stroke_round_rect(0, 0, c.w, c.h, radius, 2, Palette().at("hover"));
    }
    for (int row = 0; row < c.rows; ++row)
        for (int col = 0; col < c.cols; ++col) {
            Key_Style st;
            // With the default three states, a fourth column is "off" again (3 % 3 = 0).
            const std::string& sn = states[size_t(col) % states.size()];
            if (!Style(sn, st)) return c.fail("unknown key state \"" + sn + "\"");
            const int x = bx + col * c.w, y = row * c.h;
            // The outline comes from two fills, the second inset by one pixel. Its radius is one
            // smaller too, which keeps the rim even around the corners.
            out.raster.fill_round_rect(x, y, c.w, c.h, radius, st.line);
            out.raster.fill_round_rect(x + 1, y + 1, c.w - 2, c.h - 2, radius - 1, st.face);
            // With by=cell each cell has its own label, otherwise a row shares one. In a sheet of
            // 3 columns, row 1 and column 2 pick label 5 in the first case and label 1 in the
            // second.
            const size_t at =
                c.m.art.get("by") == "cell" ? size_t(row * c.cols + col) : size_t(row);
            const std::string label = labels[at % labels.size()];
            Label(c, out.raster, x, y, c.w, c.h, label, st);
            // Field keys: a caption on the left and an icon on the right.
            const std::string left = c.m.art.get("left"), right = c.m.art.get("right");
            if (!left.empty())
                c.type.draw_left(out.raster, x + 14, y, c.h, left, 11, true,
                                 Palette().at("caption"));
            // The right label gets a square box as high as the key, ending 4 pixels before the
            // edge: on a 120 x 30 key it spans 86 to 116. It takes the same "@icon" syntax as the
            // main label.
            if (!right.empty()) Label(c, out.raster, x + c.w - c.h - 4, y, c.h, c.h, right, st);
        }
    return true;
}

// Digit strips for the number painters: digit d of style s in column
// d x styles + s, so that the sheet step is the number of styles.
bool Digits(Context& c, Art_Block& out) {
    const auto styles = Split(c.m.art.get("styles", "text"), '|');
    const auto backs = Split(c.m.art.get("on", "card"), '|');
    const int n = int(styles.size());
    // The digit loop writes 10 x n columns, so a different sheet width is refused before anything
    // is drawn. Two styles need 20 columns, and digit 3 in style 1 lands in column 7.
    if (c.cols != 10 * n)
        return c.fail("a digit strip of " + std::to_string(n) +
                      " styles needs cols=" + std::to_string(10 * n));
    out.raster = Raster(c.cols * c.w, c.rows * c.h);
    for (int d = 0; d < 10; ++d)
        for (int s = 0; s < n; ++s) {
            Rgba fg, bg;
            // Styles here are colours, from the palette or parsed, and not the key states that
            // Style knows.
            if (!Colour(styles[size_t(s)], fg))
                return c.fail("unknown colour " + styles[size_t(s)]);
            // Backgrounds wrap around, so the single default "card" serves each style.
            if (!Colour(backs[size_t(s) % backs.size()], bg)) return c.fail("unknown background");
            const int x = (d * n + s) * c.w;
            out.raster.fill_rect(x, 0, c.w, c.h, bg);
            c.type.draw_centred(out.raster, x, 0, c.w, c.h, std::string(1, char('0' + d)),
                                c.size(13), c.bold(), fg);
        }
    return true;
}

// One text per cell, in row order.
bool Text_Cells(Context& c, Art_Block& out) {
    const auto labels = Split(c.m.art.get("labels"), '|');
    Rgba fg, bg;
    if (!c.colour("fg", "text", fg) || !c.colour("bg", "card", bg)) return false;
    const std::string align = c.m.art.get("align", "center");
    out.raster = Raster(c.cols * c.w, c.rows * c.h, bg);
    for (int i = 0; i < c.cols * c.rows; ++i) {
        const std::string& t = labels[size_t(i) % labels.size()];
        const int x = (i % c.cols) * c.w, y = (i / c.cols) * c.h;
        // Icons ignore align. Face and outline are set to the cell's background, so cut-out parts
        // of an icon blend into it.
        if (!t.empty() && t[0] == '@') {
            Key_Style st{bg, bg, fg};
            Label(c, out.raster, x, y, c.w, c.h, t, st);
        } else if (align == "left") {
            c.type.draw_left(out.raster, x, y, c.h, t, c.size(13), c.bold(), fg);
        } else if (align == "right") {
            // The text is measured to find its start, ending 2 pixels before the cell's right
            // edge. Size and weight must be the same in measure and draw, or the edge would shift.
            const int tw = c.type.measure(t, c.size(13), c.bold());
            c.type.draw_left(out.raster, x + c.w - tw - 2, y, c.h, t, c.size(13), c.bold(), fg);
        } else {
            c.type.draw_centred(out.raster, x, y, c.w, c.h, t, c.size(13), c.bold(), fg);
        }
    }
    return true;
}

// A card: rounded panel with items "kind:x,y,w,h:text" separated by '|'.
//   cap  small caption, left-aligned      txt  text centred in the box
//   dim  dim text centred                 left text left-aligned
//   sep  a one-pixel rule                 box  a field box
//   cal  a calendar icon                  acc  accent text centred
bool Card(Context& c, Art_Block& out) {
    Rgba fill, line, matte;
    if (!c.colour("fill", "card", fill) || !c.colour("line", "cardline", line) ||
        !c.colour("matte", "bg", matte))
        return false;
    const double radius = c.m.art.get_int("radius", 10);
    out.raster = Raster(c.w, c.h, matte);
    // Without a frame the fill covers the full rectangle, corners included, so neither the line
    // nor the matte colour shows.
    if (c.m.art.get("frame", "1") == "1") {
        out.raster.fill_round_rect(0, 0, c.w, c.h, radius, line);
        out.raster.fill_round_rect(1, 1, c.w - 2, c.h - 2, radius - 1, fill);
    } else {
        out.raster.fill_rect(0, 0, c.w, c.h, fill);
    }
    const std::string items = c.m.art.get("items");
    // Split would turn an empty string into one empty item, which the check below would reject, so
    // a card without items has to leave here.
    if (items.empty()) return true;
    for (const std::string& item : Split(items, '|')) {
        const auto parts = Split(item, ':');
        if (parts.size() < 2) return c.fail("bad card item \"" + item + "\"");
        const auto box = Split(parts[1], ',');
        if (box.size() != 4) return c.fail("card item \"" + item + "\" needs x,y,w,h");
        const int x = std::atoi(box[0].c_str()), y = std::atoi(box[1].c_str());
        const int w = std::atoi(box[2].c_str()), h = std::atoi(box[3].c_str());
        std::string text;
        // Splitting at ':' also cut the text, so its pieces are joined again: "cap:10,8,80,12:From
        // 08:00" yields "From 08:00". A '|' can't appear in the text, since it ends the item.
        for (size_t i = 2; i < parts.size(); ++i) text += (i > 2 ? ":" : "") + parts[i];
        const auto& p = Palette();
        const std::string& k = parts[0];
        // Besides the kinds listed above, "big" is centred bold text of size 14. "cap" and "left"
        // don't use the width, and "cal" takes w as its size and ignores h.
        if (k == "cap")
            c.type.draw_left(out.raster, x, y, h, text, 10, true, p.at("caption"));
        else if (k == "txt")
            c.type.draw_centred(out.raster, x, y, w, h, text, 12, false, p.at("text"));
        else if (k == "big")
            c.type.draw_centred(out.raster, x, y, w, h, text, 14, true, p.at("text"));
        else if (k == "dim")
            c.type.draw_centred(out.raster, x, y, w, h, text, 11, true, p.at("dim"));
        else if (k == "acc")
            c.type.draw_centred(out.raster, x, y, w, h, text, 11, true, p.at("accentline"));
        else if (k == "left")
            c.type.draw_left(out.raster, x, y, h, text, 12, true, p.at("text"));
        else if (k == "sep")
            out.raster.fill_rect(x, y, w, h, p.at("cardline"));
        else if (k == "box") {
            out.raster.fill_round_rect(x, y, w, h, 5, p.at("fieldline"));
            out.raster.fill_round_rect(x + 1, y + 1, w - 2, h - 2, 4, p.at("field"));
        } else if (k == "cal")
            Icon_Calendar(out.raster, x, y, w, p.at("caption"), fill);
        else
            return c.fail("unknown card item kind \"" + k + "\"");
    }
    return true;
}

// The panel background: base colour, header band, cards, captions and a
// dim slot under every instance of the keys marked ghost=..., which shows
// where a hidden key would be and doubles as the shadow of a raised key.
bool Background(Context& c, Art_Block& out) {
    const auto& p = Palette();
    out.raster = Raster(c.w, c.h, p.at("bg"));
    const int header = c.m.art.get_int("header", 0);
    // The rule sits directly under the band: header=60 fills rows 0 to 59 and puts the line on row
    // 60.
    if (header > 0) {
        out.raster.fill_rect(0, 0, c.w, header, p.at("header"));
        out.raster.fill_rect(0, header, c.w, 1, p.at("line"));
    }
    for (const std::string& card : Split(c.m.art.get("cards"), '|')) {
        const auto b = Split(card, ',');
        // An absent option arrives as one empty string, which this skips. Entries with a wrong
        // number of fields are passed over too, without an error, unlike the items of a card.
        if (b.size() != 4) continue;
        const double x = std::atof(b[0].c_str()), y = std::atof(b[1].c_str());
        const double w = std::atof(b[2].c_str()), h = std::atof(b[3].c_str());
        out.raster.fill_round_rect(x, y, w, h, 10, p.at("cardline"));
        out.raster.fill_round_rect(x + 1, y + 1, w - 2, h - 2, 9, p.at("card"));
    }
    for (const std::string& cap : Split(c.m.art.get("captions"), '|')) {
        // Only the first colon separates position and text, so a caption may contain more of them.
        const size_t colon = cap.find(':');
        if (colon == std::string::npos) continue;
        const auto xy = Split(cap.substr(0, colon), ',');
        if (xy.size() != 2) continue;
        c.type.draw_left(out.raster, std::atoi(xy[0].c_str()), std::atoi(xy[1].c_str()), 12,
                         cap.substr(colon + 1), 10, true, p.at("caption"));
    }
    // Slots are painted after the cards and captions, so they lie on top of them.
    for (size_t k = 0; k < c.d.keys.size(); ++k) {
        const Key_Desc& key = c.d.keys[k];
        if (key.ghost.empty()) continue;
        // The cell size comes from the key's image. If several images share the name, the last one
        // counts; a key whose image isn't found gets no slot.
        const Image_Desc* img = nullptr;
        for (const Image_Desc& m : c.d.images)
            if (m.record.name == key.record.image) img = &m;
        if (!img) continue;
        const int w = img->record.cell_width, h = img->record.cell_height;
        // "shadow" uses one colour for fill and line, so it has no visible rim. Other non-empty
        // values give the normal ghost slot.
        const Rgba fill = key.ghost == "shadow" ? Opaque(0x0e1116) : p.at("ghost");
        const Rgba line = key.ghost == "shadow" ? Opaque(0x0e1116) : p.at("ghostline");
        // A key with zero instances still gets one slot.
        for (int i = 0; i < std::max<int>(1, key.record.instances); ++i) {
            const Point ct = Key_Centre(c.d, k, i);
            // Converts the centre to a top left corner, with the half size rounded down as in
            // Key_Centre: a width of 45 centred on 100 starts at 78.
            const double x = std::floor(ct.x) - (w >> 1), y = std::floor(ct.y) - (h >> 1);
            out.raster.fill_round_rect(x, y, w, h, 6, line);
            out.raster.fill_round_rect(x + 1, y + 1, w - 2, h - 2, 5, fill);
        }
    }
    return true;
}

// Paints no key faces: the cells keep the raster's initial value, and matte names the card colour
// expected underneath. With hover=ring one extra cell on the left holds the ring, so the raster
// grows by a cell.
bool Transparent(Context& c, Art_Block& out) {
    const bool hover = c.m.art.get("hover") == "ring";
    out.left_cells = hover ? 1 : 0;
    out.matte = Palette().at("card");
    out.raster = Raster((out.left_cells + c.cols) * c.w, c.rows * c.h);
    if (hover)
        out.raster.stroke_round_rect(0, 0, c.w, c.h, c.m.art.get_int("radius", 7), 2,
                                     Palette().at("hover"));
    return true;
}

// Progress window source: the full bar left of the empty one.
bool Progress(Context& c, Art_Block& out) {
    const auto& p = Palette();
    Rgba matte;
    if (!c.colour("matte", "card", matte)) return false;
    // The full bar lies left of the sheet origin, and the empty bar is the first cell of the sheet
    // itself. The raster is two cells wide whatever cols says.
    out.left_cells = 1;
    out.matte = matte;
    // Square ends: the window shows the end of the full bar next to the
    // start of the empty one, so the two meet at the fill level.
    out.raster = Raster(2 * c.w, c.h, matte);
    out.raster.fill_rect(0, 0, c.w, c.h, p.at("accent"));
    out.raster.fill_rect(c.w, 0, c.w, c.h, p.at("track"));
    return true;
}

// Two cells per segment state: no recording, recording.
bool Segments(Context& c, Art_Block& out) {
    const auto& p = Palette();
    out.raster = Raster(c.cols * c.w, c.h, p.at("card"));
    // The band is the full cell height by default and is centred otherwise: height 20 with band 8
    // starts at row 6.
    const int band = c.m.art.get_int("band", c.h);
    const int top = (c.h - band) / 2;
    out.raster.fill_rect(0, top, c.w, band, p.at("track"));
    out.raster.fill_rect(c.w, top, c.w, band, p.at("rec"));
    return true;
}

// Slider handle: a light pill with an accent rim, transparent around it.
bool Thumb(Context& c, Art_Block& out) {
    const auto& p = Palette();
    out.matte = p.at("card");
    out.raster = Raster(c.w, c.h);
    // A radius of half the width rounds the ends fully. The inner shape is inset by 2 with its
    // radius 2 smaller, so a 12 wide handle gets an 8 wide core of radius 4 and an even rim.
    out.raster.fill_round_rect(0, 0, c.w, c.h, c.w / 2.0, p.at("accent"));
    out.raster.fill_round_rect(2, 2, c.w - 4, c.h - 4, c.w / 2.0 - 2, p.at("bright"));
    return true;
}

// Day cell states 0 (plain), 1 (recorded), 4 (selected), 5 (selected and
// recorded), drawn as marks over the day's number; cells 2 and 3 are empty.
bool Day_State(Context& c, Art_Block& out) {
    const auto& p = Palette();
    out.matte = p.at("card");
    // The extra cell on the left is the hover ring, so state s starts at (1 + s) x w. Both marks
    // of state 5 need a sheet of at least 6 columns.
    out.left_cells = 1;
    out.raster = Raster((1 + c.cols) * c.w, c.h);
    out.raster.stroke_round_rect(0, 0, c.w, c.h, 6, 1.5, p.at("hover"));
    for (int s = 0; s < c.cols; ++s) {
        const int x = (1 + s) * c.w;
        if (s == 4 || s == 5) out.raster.stroke_round_rect(x, 0, c.w, c.h, 6, 2, p.at("accent"));
        // The recording mark is 8 pixels wide, centred, and leaves 3 rows free below it.
        if (s == 1 || s == 5) out.raster.fill_rect(x + c.w / 2 - 4, c.h - 5, 8, 2, p.at("rec"));
    }
    return true;
}

// The caption of a time field, one cell per value of the calendar's mode:
// '1' marks the cell of this field's own time (accent bar and accent text),
// '0' shows the plain caption.
bool Marks(Context& c, Art_Block& out) {
    const auto& p = Palette();
    const std::string marks = c.m.art.get("marks", "1");
    const std::string label = c.m.art.get("labels");
    // The width follows the length of marks, not the sheet's column count, so the two have to
    // agree. "010" at width 80 gives 240 pixels, with the lit cell at 80.
    out.raster = Raster(int(marks.size()) * c.w, c.h, p.at("field"));
    for (size_t i = 0; i < marks.size(); ++i) {
        const int x = int(i) * c.w;
        const bool lit = marks[i] == '1';
        if (lit) out.raster.fill_round_rect(x, 2, 4, c.h - 4, 2, p.at("accent"));
        c.type.draw_left(out.raster, x + 10, 0, c.h, label, 11, true,
                         lit ? p.at("accentline") : p.at("caption"));
    }
    return true;
}

// The logo cells: the brand mark (a lens in a rounded square) and a name.
bool Logo(Context& c, Art_Block& out) {
    const auto& p = Palette();
    const auto names = Split(c.m.art.get("labels", "VISTREL"), '|');
    const auto subs = Split(c.m.art.get("subs", ""), '|');
    out.raster = Raster(c.cols * c.w, c.rows * c.h, p.at("header"));
    for (int i = 0; i < c.cols * c.rows; ++i) {
        const int x = (i % c.cols) * c.w, y = (i / c.cols) * c.h;
        // The square leaves 3 pixels above and below. At height 40 it is 34 wide, and the discs
        // have radii of 10.2 and 5.44.
        const double s = c.h - 6;
        out.raster.fill_round_rect(x + 2, y + 3, s, s, 6, p.at("accent"));
        // The accent disc must follow the bright one, since it covers its middle and leaves a
        // ring.
        out.raster.fill_circle(x + 2 + s / 2, y + 3 + s / 2, s * 0.3, p.at("bright"));
        out.raster.fill_circle(x + 2 + s / 2, y + 3 + s / 2, s * 0.16, p.at("accent"));
        const std::string& name = names[size_t(i) % names.size()];
        c.type.draw_left(out.raster, x + int(s) + 10, y, c.h - 10, name, 15, true, p.at("bright"));
        // The second line occupies the 12 rows from h - 14, below the name; an empty entry leaves
        // it out for that cell.
        const std::string& sub = subs[size_t(i) % subs.size()];
        if (!sub.empty())
            c.type.draw_left(out.raster, x + int(s) + 10, y + c.h - 14, 12, sub, 10, false,
                             p.at("caption"));
    }
    return true;
}

}  // namespace

static bool Draw_Recipe(Context& c, Art_Block& out);

// Climbs recursively from the key through its parents until "#Vout", whose keys sit at the centre
// of image 0 whatever their x and y. Needs at least one image and a valid key index.
Point Key_Centre(const Skin_Description& d, size_t key, int instance) {
    const Image_Record& root = d.images[0].record;
    const Key_Record& k = d.keys[key].record;
    if (k.parent == "#Vout")
        return Point{double(root.cell_width >> 1), double(root.cell_height >> 1)};
    size_t parent = 0;
    // Parents are searched among earlier keys only, so each step goes to a lower index. If none
    // matches, key 0 is used; key 0 itself must therefore have "#Vout" as its parent for the climb
    // to end.
    for (size_t i = 0; i < key; ++i)
        if (d.keys[i].record.name == k.parent) parent = i;
    const Point pc = Key_Centre(d, parent, 0);
    const int cx = int(pc.x) + k.x, cy = int(pc.y) + k.y;
    const int columns = k.grid_columns;
    // Single keys sit at the plain offset. This also keeps a zero column count away from the
    // divisions below.
    if (k.instances < 2 || columns == 0) return Point{double(cx), double(cy)};
    int w = 0, h = 0;
    for (const Image_Desc& m : d.images)
        if (m.record.name == k.image) w = m.record.cell_width, h = m.record.cell_height;
    // Rounds up to whole rows: 31 instances with offset 6 in 7 columns give 43 / 7 = 6 rows.
    const int rows = (k.instances + k.grid_offset + columns - 1) / columns;
    // Orientation 1 fills downwards, others across. With 8 instances in 4 columns and no offset,
    // instance 5 is at column 2, row 1 in the first case and at column 1, row 1 in the second.
    const int col = k.orientation == 1 ? instance / rows : instance % columns;
    const int row = k.orientation == 1 ? instance % rows : instance / columns;
    // The grid as a whole is centred on (cx, cy). Three columns of width 40 with gap 5 span 130,
    // so around cx = 200 the centres are 155, 200 and 245.
    const int x =
        cx - ((columns * w + k.gap_x * (columns - 1)) >> 1) + (w >> 1) + col * (w + k.gap_x);
    const int y = cy - ((rows * h + k.gap_y * (rows - 1)) >> 1) + (h >> 1) + row * (h + k.gap_y);
    return Point{double(x), double(y)};
}

bool Draw_Art(const Skin_Description& d, size_t index, Typesetter& type, Art_Block& out,
              std::string& error) {
    const Image_Desc& m = d.images[index];
    Context c{d,
              m,
              type,
              error,
              m.record.cell_width,
              m.record.cell_height,
              std::max<int>(1, m.record.sheet_columns),
              std::max<int>(1, m.record.sheet_rows)};
    // Clears whatever a reused block held before, such as fade or left_cells from another image.
    out = Art_Block{};
    const std::string& r = m.art.recipe;
    // Leaves before the recipe lookup, which doesn't know "none" and would report it as an error.
    if (r == "none") return out.none = true, true;
    // On failure out may be partly filled, so callers should use it only after a true result.
    if (!Draw_Recipe(c, out)) return false;
    // "fade=N" (1 to 3) fades every opaque pair of the sheet by N x 25 %
    // toward white when painted.
    out.fade = m.art.get_int("fade", 0);
    if (out.fade < 0 || out.fade > 3) return c.fail("fade must be 0 to 3");
    return true;
}

// A new recipe needs a line here; names not listed end in an error that quotes them.
static bool Draw_Recipe(Context& c, Art_Block& out) {
    const std::string& r = c.m.art.recipe;
    if (r == "background") return Background(c, out);
    if (r == "keys") return Keys(c, out);
    if (r == "digits") return Digits(c, out);
    if (r == "text") return Text_Cells(c, out);
    if (r == "card") return Card(c, out);
    if (r == "transparent") return Transparent(c, out);
    if (r == "progress") return Progress(c, out);
    if (r == "segments") return Segments(c, out);
    if (r == "thumb") return Thumb(c, out);
    if (r == "daystate") return Day_State(c, out);
    if (r == "marks") return Marks(c, out);
    if (r == "logo") return Logo(c, out);
    return c.fail("unknown art recipe \"" + r + "\"");
}

}  // namespace vistrel::skinart
