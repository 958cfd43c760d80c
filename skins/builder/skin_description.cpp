/*
 * Reads the line-based text form of a skin into records and checks it against the limits of the
 * format. Parse_Description splits each line into words, lets Line_Parser fill one image or key
 * from them, and at the end turns absolute positions into offsets from the parent. Parsing judges
 * only the single line; names, references, order and sizes across lines are left to
 * Check_Description, which a caller runs afterwards. Both stop at the first problem and put its
 * line number in the message wherever one line is to blame. Keys must follow their parents, and
 * position resolving as well as checking depend on that order.
 */
#include "skin_description.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <set>
#include <sstream>

#include "binding_names.h"

namespace vistrel::skinart {

namespace {

// Parent name that marks the root key; Check_Description allows it on the first key only.
constexpr char kRootParent[] = "#Vout";

// Splits one line into words; a double-quoted stretch belongs to its word.
bool Split_Words(const std::string& line, std::vector<std::string>& words) {
    words.clear();
    std::string w;
    // `any` records that a word has begun even when it has no characters, so "" yields an empty
    // word while a run of blanks yields none.
    bool quoted = false, any = false;
    for (char c : line) {
        // Quotes only switch the mode and are dropped, so text="a b"c becomes the one word text=a
        // bc.
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
            if (any) words.push_back(w);
            w.clear();
            any = false;
        } else {
            w += c;
            any = true;
        }
    }
    if (any) words.push_back(w);
    // False when a quote is still open at the end of the line.
    return !quoted;
}

// Accepts a decimal number only if it makes up the whole string and lies within lo to hi. `out` is
// untouched on failure.
bool To_Int(const std::string& s, long lo, long hi, long& out) {
    if (s.empty()) return false;
    // strtol sets errno on overflow but does not clear it, so an old value would look like an
    // error.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool To_I16(const std::string& s, int16_t& out) {
    long v;
    if (!To_Int(s, INT16_MIN, INT16_MAX, v)) return false;
    out = int16_t(v);
    return true;
}

// "a,b" (or "aXb" with the given separator) into two 16-bit integers.
bool To_Pair(const std::string& s, char sep, int16_t& a, int16_t& b) {
    // Splits at the first separator, so "3,4,5" fails because "4,5" is no integer. `a` may already
    // be written when `b` fails.
    const size_t at = s.find(sep);
    if (at == std::string::npos) return false;
    return To_I16(s.substr(0, at), a) && To_I16(s.substr(at + 1), b);
}

// Fills one record from the words of one line. It holds a reference to the caller's error string,
// so it must not outlive that string.
struct Line_Parser {
    int line;
    std::string& error;

    // Returns false so that callers can report and leave in one statement.
    bool fail(const std::string& what) {
        error = "line " + std::to_string(line) + ": " + what;
        return false;
    }

    // Expects the name in w[1], which the caller ensures by requiring two words. A field that is
    // not known here becomes a parameter for the art recipe, so a misspelt one raises no error at
    // this point, unlike in key().
    bool image(const std::vector<std::string>& w, Image_Desc& d) {
        d.line = line;
        d.record.name = w[1];
        for (size_t i = 2; i < w.size(); ++i) {
            // Only the first = separates, so a value may contain more of them.
            const size_t eq = w[i].find('=');
            if (eq == std::string::npos) return fail("expected key=value, got \"" + w[i] + "\"");
            const std::string k = w[i].substr(0, eq), v = w[i].substr(eq + 1);
            Image_Record& r = d.record;
            bool ok = true;
            if (k == "cell")
                ok = To_Pair(v, 'x', r.cell_width, r.cell_height);
            else if (k == "cols")
                ok = To_I16(v, r.sheet_columns);
            else if (k == "rows")
                ok = To_I16(v, r.sheet_rows);
            else if (k == "step")
                ok = To_I16(v, r.step);
            else if (k == "type")
                ok = To_I16(v, r.type);
            else if (k == "group")
                ok = To_I16(v, r.group);
            else if (k == "click")
                ok = To_I16(v, r.click_level);
            else if (k == "art")
                d.art.recipe = v;
            else if (k == "sheet") {
                // "digits+3" borrows the sheet of digits starting 3 cells in. Without a plus,
                // substr takes the whole value and the shift stays 0.
                const size_t plus = v.find('+');
                d.share = v.substr(0, plus);
                long shift = 0;
                if (plus != std::string::npos) ok = To_Int(v.substr(plus + 1), 0, 64, shift);
                d.share_shift = int(shift);
            } else
                d.art.params[k] = v;
            if (!ok) return fail("bad value \"" + v + "\" for " + k);
        }
        if (d.record.cell_width <= 0 || d.record.cell_height <= 0)
            return fail("image \"" + d.record.name + "\" needs cell=WxH");
        // At least one source is needed. If both are given, Build_Skin uses the shared sheet and
        // does not draw the art.
        if (d.art.recipe.empty() && d.share.empty())
            return fail("image \"" + d.record.name + "\" needs art=... or sheet=...");
        return true;
    }

    // An unknown field is an error here, since a key has no free parameters. pos= is only stored
    // for now, because turning it into an offset needs the other keys and image 0.
    bool key(const std::vector<std::string>& w, Key_Desc& d) {
        d.line = line;
        Key_Record& r = d.record;
        r.name = w[1];
        for (size_t i = 2; i < w.size(); ++i) {
            const size_t eq = w[i].find('=');
            if (eq == std::string::npos) return fail("expected key=value, got \"" + w[i] + "\"");
            const std::string k = w[i].substr(0, eq), v = w[i].substr(eq + 1);
            bool ok = true;
            int16_t a = 0, b = 0;
            if (k == "image")
                r.image = v;
            else if (k == "parent")
                r.parent = v;
            else if (k == "at")
                ok = To_Pair(v, ',', r.x, r.y);
            else if (k == "pos")
                ok = d.absolute = To_Pair(v, ',', d.pos_x, d.pos_y);
            else if (k == "count")
                ok = To_I16(v, r.instances);
            else if (k == "orient")
                ok = To_I16(v, r.orientation);
            else if (k == "layout")
                ok = To_I16(v, r.layout);
            else if (k == "radius")
                ok = To_I16(v, r.radius);
            else if (k == "gap")
                ok = To_Pair(v, ',', r.gap_x, r.gap_y);
            else if (k == "grid") {
                // One number sets the columns and leaves the offset at 0; two set both.
                if (v.find(',') == std::string::npos)
                    ok = To_I16(v, a);
                else
                    ok = To_Pair(v, ',', a, b);
                // Checked before narrowing to 8 bits, where 200 would turn into -56.
                ok = ok && a >= INT8_MIN && a <= INT8_MAX && b >= INT8_MIN && b <= INT8_MAX;
                r.grid_columns = int8_t(a);
                r.grid_offset = int8_t(b);
            } else if (k == "base")
                ok = To_I16(v, r.number_base);
            else if (k == "in")
                r.input = v;
            else if (k == "out")
                r.output = v;
            else if (k == "hidden")
                ok = To_I16(v, r.hidden);
            else if (k == "ghost")
                d.ghost = v;
            else
                return fail("unknown key field \"" + k + "\"");
            if (!ok) return fail("bad value \"" + v + "\" for " + k);
        }
        // Only presence is tested; whether the image and parent exist is settled in
        // Check_Description.
        if (r.image.empty()) return fail("key \"" + r.name + "\" needs image=...");
        if (r.parent.empty()) return fail("key \"" + r.name + "\" needs parent=...");
        return true;
    }
};

// The centre an element gets when it is built: its parent's built centre
// plus its offset; the root sits in the middle of image 0.
void Built_Centre(const Skin_Description& d, size_t key, int& x, int& y) {
    // The result leaves out the key's own offset, so it is the point from which that offset
    // counts. With an image 0 of 300x200 and a root offset of 0,0 the root centre is 150,100; the
    // child of a key placed at 20,10 under the root gets 170,110.
    const Key_Record& k = d.keys[key].record;
    if (k.parent == kRootParent || key == 0) {
        // Halving rounds down, so a width of 301 gives 150.
        x = d.images.empty() ? 0 : d.images[0].record.cell_width >> 1;
        y = d.images.empty() ? 0 : d.images[0].record.cell_height >> 1;
        return;
    }
    // Searches only keys listed earlier, nearest first. The index falls with every recursion, so
    // even a description with circular parents comes to an end.
    for (size_t p = key; p-- > 0;)
        if (d.keys[p].record.name == k.parent) {
            Built_Centre(d, p, x, y);
            x += d.keys[p].record.x;
            y += d.keys[p].record.y;
            return;
        }
    // No earlier key has the parent's name. The zero centre is only a filler, as Check_Description
    // rejects such a key.
    x = y = 0;
}

// Turns every "pos=X,Y" into the offset from the parent's centre.
void Resolve_Positions(Skin_Description& d) {
    // Must run in list order: Built_Centre adds up the parents' offsets, which have to be resolved
    // before their children use them.
    for (size_t i = 0; i < d.keys.size(); ++i) {
        Key_Desc& k = d.keys[i];
        if (!k.absolute) continue;
        int px = 0, py = 0;
        Built_Centre(d, i, px, py);
        // pos=200,130 under a centre of 170,110 becomes the offset 30,20. It replaces whatever at=
        // gave, in either order on the line.
        k.record.x = int16_t(k.pos_x - px);
        k.record.y = int16_t(k.pos_y - py);
    }
}

}  // namespace

std::string Art_Recipe::get(const std::string& key, const std::string& fallback) const {
    const auto it = params.find(key);
    return it == params.end() ? fallback : it->second;
}

int Art_Recipe::get_int(const std::string& key, int fallback) const {
    long v;
    // Falls back for a malformed or out-of-range value as well as for a missing one, without
    // reporting it.
    return To_Int(get(key), INT_MIN, INT_MAX, v) ? int(v) : fallback;
}

bool Parse_Description(const std::string& text, Skin_Description& out, std::string& error) {
    // Old content is dropped first. After a failure `out` holds the lines read so far, with
    // positions still unresolved.
    out = Skin_Description{};
    std::istringstream in(text);
    std::string raw;
    std::vector<std::string> w;
    // Blank and comment lines are counted too, so that messages match the line in the text.
    for (int line = 1; std::getline(in, raw); ++line) {
        const size_t first = raw.find_first_not_of(" \t\r");
        // # starts a comment only as the first visible character; further on it is data, as in
        // colours or #Vout.
        if (first == std::string::npos || raw[first] == '#') continue;
        Line_Parser p{line, error};
        if (!Split_Words(raw, w)) return p.fail("unterminated quote");
        if (w[0] == "picture") {
            for (size_t i = 1; i < w.size(); ++i) {
                long v;
                // rfind at position 0 is a prefix test, and 6 is the length of "width=". Whether
                // the width is even and large enough is decided in Build_Skin.
                if (w[i].rfind("width=", 0) != 0 || !To_Int(w[i].substr(6), 0, 131070, v))
                    return p.fail("expected picture width=N");
                out.width = int(v);
            }
        } else if (w[0] == "image" && w.size() >= 2) {
            Image_Desc d;
            if (!p.image(w, d)) return false;
            out.images.push_back(d);
        } else if (w[0] == "key" && w.size() >= 2) {
            Key_Desc d;
            if (!p.key(w, d)) return false;
            out.keys.push_back(d);
        } else {
            return p.fail("expected picture, image or key");
        }
    }
    // Has to wait for the last line, since image 0, which fixes the root centre, may be listed
    // after the keys.
    Resolve_Positions(out);
    return true;
}

bool Check_Description(const Skin_Description& d, std::string& error) {
    auto fail = [&](int line, const std::string& what) {
        error = "line " + std::to_string(line) + ": " + what;
        return false;
    };
    // The rest of this function, and Build_Skin after it, index the first image and key without
    // asking again.
    if (d.images.empty()) return error = "the description has no image", false;
    if (d.keys.empty()) return error = "the description has no key", false;
    if (d.images.size() > size_t(kMaxImages))
        return fail(d.images[kMaxImages].line, "more than " + std::to_string(kMaxImages) +
                                                   " images; the format holds no more");
    if (d.keys.size() > size_t(kMaxKeys))
        return fail(d.keys[kMaxKeys].line,
                    "more than " + std::to_string(kMaxKeys) + " keys; the format holds no more");

    std::set<std::string> images;
    for (const Image_Desc& m : d.images) {
        const std::string& n = m.record.name;
        if (n.empty() || n.size() >= size_t(kNameBytes))
            return fail(m.line, "image name \"" + n + "\" must have 1 to 15 characters");
        // The set holds the names seen so far, and a failed insert reveals a duplicate.
        if (!images.insert(n).second) return fail(m.line, "image \"" + n + "\" is defined twice");
        if (!m.share.empty() && !images.count(m.share))
            return fail(m.line, "image \"" + n + "\" shares the sheet of \"" + m.share +
                                    "\", which is not defined above it");
        // Sprite cells pass through the engine's cell scratch; the background
        // (image 0) is copied straight onto the canvas.
        const long cell_bytes = long(m.record.cell_width) * m.record.cell_height * 2;
        // The address comparison picks out image 0, which works because the loop runs over
        // references and not copies.
        if (&m != &d.images[0] && cell_bytes > kCellScratchBytes)
            return fail(m.line, "a cell of image \"" + n + "\" needs " +
                                    std::to_string(cell_bytes) + " bytes; the cell scratch holds " +
                                    std::to_string(kCellScratchBytes));
    }

    // Holds only the keys already passed, so one lookup proves both that a parent exists and that
    // it comes first.
    std::set<std::string> keys;
    for (size_t i = 0; i < d.keys.size(); ++i) {
        const Key_Desc& k = d.keys[i];
        const Key_Record& r = k.record;
        const auto too_long = [&](const std::string& s) { return s.size() >= size_t(kNameBytes); };
        if (r.name.empty() || too_long(r.name))
            return fail(k.line, "key name \"" + r.name + "\" must have 1 to 15 characters");
        if (too_long(r.parent)) return fail(k.line, "parent name \"" + r.parent + "\" is too long");
        // These names may fill their field completely, whereas key, image and parent names must
        // stay shorter than kNameBytes.
        if (r.input.size() > kVariableNameBytes || r.output.size() > kVariableNameBytes)
            return fail(k.line, "input or output name of key \"" + r.name +
                                    "\" is longer than its 16-byte field");
        if (!images.count(r.image))
            return fail(k.line, "key \"" + r.name + "\" uses image \"" + r.image +
                                    "\", which is not defined");
        // The root is tied to the first key and to image 0, whose middle Built_Centre takes as the
        // origin.
        if (r.parent == kRootParent) {
            if (i != 0 || r.image != d.images[0].record.name)
                return fail(k.line, "only the first key may be the root (#Vout), on image \"" +
                                        d.images[0].record.name + "\"");
        } else if (i == 0) {
            return fail(k.line, "the first key must be the root, with parent #Vout");
        } else if (!keys.count(r.parent)) {
            return fail(k.line, "key \"" + r.name + "\" is listed before its parent \"" + r.parent +
                                    "\" (or the parent does not exist)");
        }
        // Added only after the parent test, so a key that names itself as parent is rejected
        // there.
        if (!keys.insert(r.name).second)
            return fail(k.line, "key \"" + r.name + "\" is defined twice");
        std::string why;
        // The flag tells the input name from the output name, and `why` supplies the reason for
        // the message.
        if (!Check_Io_Name(r.input, true, why) || !Check_Io_Name(r.output, false, why))
            return fail(k.line, "key \"" + r.name + "\": " + why);
    }
    return true;
}

}  // namespace vistrel::skinart
