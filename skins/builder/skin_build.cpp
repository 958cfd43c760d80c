/*
 * Turns a skin description into a finished picture with its image and key records, and can show
 * that picture as RGBA or save a raster as PNG. Build_Skin checks the description, draws the art,
 * then finds a place for every sheet before it allocates any pixels, because the placement decides
 * the number of rows. Only then does Convert pack each sheet at its place, two pixels at a time,
 * with one colour cache shared by all sheets. Since a pair shares one packed value, sheets must
 * start on even columns, and the widths, gaps and search steps here all serve that.
 * Picture_Preview reads the same pairs back.
 */
#include "skin_build.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "art.h"
#include "yuv_pack.h"

namespace vistrel::skinart {

namespace {

// Must stay even: it is added to even widths and offsets, and an odd gap would split pixel pairs.
constexpr int kGap = 2;               // pixels between sheets
// Compared per pair: a pair stays transparent only when both of its pixels are below this.
constexpr uint8_t kOpaqueAlpha = 96;  // a pair at or above this alpha is drawn

// Position and size of one drawn sheet in picture pixels. An x of -1 means that it has no place
// yet.
struct Block {
    size_t image;
    int x = 0, y = 0, w = 0, h = 0;
    int full_w = 0;  // the declared sheet, unused trailing columns included
};

// A rectangle of the picture filled bottom-left on a skyline: `sky` holds
// the first free row of every column of the region.
struct Region {
    // x0 must be even. Skyline indexes are relative to it, while y values are rows of the whole
    // picture.
    int x0, y1;  // left edge and the first row below the region
    int picture_width;
    std::vector<int> sky;
    Region(int x0_in, int x1, int y0, int y1_in)
        : x0(x0_in), y1(y1_in), picture_width(x1), sky(size_t(x1 - x0), y0) {}

    // Places the block where its top is lowest (then leftmost); false when
    // it does not fit.
    bool place(Block& b) {
        const int width = int(sky.size());
        int best_x = -1, best_y = y1;
        // Two limits apply: the used columns must fit the region, and the declared sheet must end
        // inside the picture even though its unused tail may run under a neighbour. Steps of 2
        // keep pairs aligned.
        for (int x = 0; x + b.w <= width && x0 + x + b.full_w <= picture_width; x += 2) {
            int y = 0;
            // A block rests on the highest obstacle under its whole width. With sky {10, 10, 4, 4}
            // and w = 2, x = 0 gives row 10 and x = 2 gives row 4, so x = 2 wins.
            for (int i = x; i < x + b.w; ++i) y = std::max(y, sky[size_t(i)]);
            // The strict comparison keeps the leftmost of equal positions. Starting from y1 rules
            // out columns that are already full.
            if (y < best_y) best_y = y, best_x = x;
        }
        if (best_x < 0 || best_y + b.h > y1) return false;
        b.x = x0 + best_x;
        b.y = best_y;
        const int span = std::min(width, best_x + b.w + kGap);
        // Raises the covered columns, and the gap to their right, past the block and a gap below
        // it. A block 5 high placed at row 4 leaves 11 there. The gap is cut at the region's right
        // edge.
        for (int i = best_x; i < span; ++i) sky[size_t(i)] = best_y + b.h + kGap;
        return true;
    }
};

uint64_t Pair_Key(Rgba l, Rgba r, int fade) {
    // The key is 24 bits of left colour, 24 of right and 2 of fade. Alpha is left out, since
    // Convert has made both pixels opaque by then.
    auto rgb = [](Rgba c) { return uint64_t(c.r) << 16 | uint64_t(c.g) << 8 | c.b; };
    return rgb(l) << 26 | rgb(r) << 2 | uint64_t(fade & 3);
}

// Converts a block of art into picture pixels at (x, y).
void Convert(const Art_Block& art, int x, int y, int width, Skin_File& s,
             std::unordered_map<uint64_t, uint32_t>& cache) {
    const Raster& r = art.raster;
    // The block can be narrower than the raster, when trailing columns are unused, or one wider,
    // when an odd width was rounded up. The smaller value keeps reads inside the raster.
    const int used = std::min(width, r.width());
    for (int j = 0; j < r.height(); ++j)
        for (int i = 0; i < used; i += 2) {
            // At an odd width the last column is paired with itself, so no foreign colour bleeds
            // into it.
            Rgba l = r.at(i, j), rt = i + 1 < used ? r.at(i + 1, j) : l;
            uint8_t mp[4];
            if (l.a < kOpaqueAlpha && rt.a < kOpaqueAlpha) {
                mp[0] = mp[1] = mp[2] = mp[3] = 0xFF;
            } else {
                // Packed pixels carry no alpha, so partly transparent ones are flattened onto the
                // sheet's matte colour. A channel of 200 at alpha 128 over matte 0 becomes 100.
                // This also applies to a faint pixel whose partner is above the threshold.
                auto over = [&](Rgba c) {
                    if (c.a == 255) return c;
                    const double a = c.a / 255.0;
                    auto m = [&](uint8_t p, uint8_t q) {
                        return uint8_t(p * a + q * (1 - a) + 0.5);
                    };
                    return Rgba{m(c.r, art.matte.r), m(c.g, art.matte.g), m(c.b, art.matte.b), 255};
                };
                l = over(l), rt = over(rt);
                const uint64_t key = Pair_Key(l, rt, art.fade);
                auto it = cache.find(key);
                // Art repeats the same colour pairs often, so each distinct pair and fade is
                // packed once and its four bytes are kept in one word, lowest byte first.
                if (it == cache.end()) {
                    Pack_Pair(l, rt, art.fade, mp);
                    it = cache
                             .emplace(key, uint32_t(mp[0]) | uint32_t(mp[1]) << 8 |
                                               uint32_t(mp[2]) << 16 | uint32_t(mp[3]) << 24)
                             .first;
                }
                const uint32_t v = it->second;
                mp[0] = uint8_t(v), mp[1] = uint8_t(v >> 8), mp[2] = uint8_t(v >> 16),
                mp[3] = uint8_t(v >> 24);
            }
            // Relies on the placement having reserved the area; no bounds are checked here.
            const size_t at = size_t(y + j) * size_t(s.width) + size_t(x + i);
            s.pixels[at] = uint16_t(mp[0] | mp[1] << 8);
            if (i + 1 < used) s.pixels[at + 1] = uint16_t(mp[2] | mp[3] << 8);
        }
}

}  // namespace

bool Build_Skin(const Skin_Description& d, Typesetter& type, Skin_File& s, std::string& error) {
    if (!Check_Description(d, error)) return false;
    // The comma returns false after setting the error.
    if (!type.ok()) return error = type.error(), false;
    if (d.width < kMinPictureWidth || d.width % 2 != 0)
        return error = "picture width " + std::to_string(d.width) +
                       " must be even and at least 512 pixels",
               false;

    // Each pixel takes two bytes, so the file size limit left after the header fixes how many rows
    // this width allows.
    const int max_rows = int((kMaxFileBytes - kHeaderBytes) / (size_t(d.width) * 2));
    std::vector<Art_Block> art(d.images.size());
    std::vector<Block> blocks(d.images.size());
    std::vector<Block*> order;
    for (size_t i = 0; i < d.images.size(); ++i) {
        blocks[i].image = i;
        blocks[i].x = -1;
        // An image that borrows another's sheet draws nothing and keeps an empty block; its
        // position is looked up when the records are written.
        if (!d.images[i].share.empty()) continue;
        if (!Draw_Art(d, i, type, art[i], error)) return false;
        if (art[i].none) continue;
        // Trailing sheet columns that no cell choice reaches ("unused=N") may
        // overlap the next sheet.
        const int unused = d.images[i].art.get_int("unused", 0) * d.images[i].record.cell_width;
        blocks[i].w = art[i].raster.width() - unused;
        // Rounded up to even, so that the neighbour to the right starts on a pair boundary.
        blocks[i].w += blocks[i].w & 1;
        blocks[i].full_w = art[i].raster.width();
        blocks[i].h = art[i].raster.height();
        // Image 0 is left out, as the background has a fixed place.
        if (i > 0) order.push_back(&blocks[i]);
    }
    const Image_Record& root = d.images[0].record;
    if (art[0].none || blocks[0].w != root.cell_width || blocks[0].h != root.cell_height)
        return error = "image \"" + root.name + "\" (the panel background) must draw one cell",
               false;
    blocks[0].x = 0;
    blocks[0].y = kResourceRows;
    if (root.cell_width > d.width || kResourceRows + root.cell_height > max_rows)
        return error = "the panel background does not fit the picture", false;

    // Two regions: the strip beside the background and the rows below it.
    // Sheets too wide for the strip go first (below the background, across
    // the picture); the rest follow tallest, widest or largest first, and
    // the first order in which everything fits is kept.
    const int beside = d.width - root.cell_width - 2 * kGap;
    const int below = kResourceRows + root.cell_height + kGap;
    // First even column after the background and its gap: a root 301 wide gives 301 + 2 + 1 = 304.
    const int left = root.cell_width + kGap + (root.cell_width & 1);
    using Key = long (*)(const Block*);
    const Key keys[] = {[](const Block* b) { return long(b->h); },
                        [](const Block* b) { return long(b->w); },
                        [](const Block* b) { return long(b->w) * b->h; }};
    for (Key key : keys) {
        // The sort is stable, so ties keep the order left by the previous round, which at first is
        // that of the description.
        std::stable_sort(order.begin(), order.end(), [beside, key](Block* a, Block* b) {
            const bool wa = a->w > beside, wb = b->w > beside;
            if (wa != wb) return wa;
            return key(a) > key(b);
        });
        // Both regions are rebuilt for every attempt, since placing blocks raises their skylines.
        Region side(left, d.width, kResourceRows, std::min(below, max_rows));
        Region under(0, d.width, below, max_rows);
        bool all = true;
        for (Block* b : order) {
            b->x = -1;
            // Each sheet tries the strip first and drops below the background only when that
            // fails. The loop goes on after a miss, so that every block's x belongs to this
            // attempt.
            if (!side.place(*b) && !under.place(*b)) all = false;
        }
        if (all) break;
    }
    int rows = kResourceRows + root.cell_height;
    for (Block* b : order) {
        // If no order worked, the blocks still hold the last attempt, and the first one without a
        // place is reported.
        if (b->x < 0) {
            const Image_Desc& m = d.images[b->image];
            error = "line " + std::to_string(m.line) + ": the sheet of image \"" + m.record.name +
                    "\" does not fit the picture (at most " + std::to_string(max_rows) +
                    " rows of " + std::to_string(d.width) + " pixels)";
            return false;
        }
        // The picture ends at the lowest sheet rather than at the limit.
        rows = std::max(rows, b->y + b->h);
    }

    s = Skin_File{};
    s.width = d.width;
    s.rows = rows;
    s.pixels.assign(size_t(s.width) * size_t(rows), kTransparent);
    std::unordered_map<uint64_t, uint32_t> cache;
    for (size_t i = 0; i < d.images.size(); ++i) {
        Image_Record rec = d.images[i].record;
        if (!d.images[i].share.empty()) {
            // Records are added in description order, so only images listed earlier can be found
            // here.
            for (const Image_Record& other : s.images)
                if (other.name == d.images[i].share) {
                    // The shift counts cells of the borrowing image: 3 with cells 20 wide starts
                    // 60 pixels to the right.
                    rec.sheet_x = int16_t(other.sheet_x + d.images[i].share_shift * rec.cell_width);
                    rec.sheet_y = other.sheet_y;
                }
        } else if (art[i].none) {
            // An image without art points at the top left of the background, so its record still
            // names a place inside the picture.
            rec.sheet_x = 0;
            rec.sheet_y = kResourceRows;
        } else {
            // The record starts left_cells cells into the block: a block at 304 with 2 such cells
            // of width 20 gives 344.
            rec.sheet_x = int16_t(blocks[i].x + art[i].left_cells * rec.cell_width);
            rec.sheet_y = int16_t(blocks[i].y);
            Convert(art[i], blocks[i].x, blocks[i].y, blocks[i].w, s, cache);
        }
        s.images.push_back(rec);
    }
    for (const Key_Desc& k : d.keys) s.keys.push_back(k.record);
    return Check_Format(s, error);
}

Raster Picture_Preview(const Skin_File& s) {
    // The raster starts with alpha 0, so pixels skipped as transparent stay that way.
    Raster r(s.width, s.rows);
    for (int y = 0; y < s.rows; ++y)
        for (int x = 0; x + 1 < s.width; x += 2) {
            const uint16_t a = s.pixels[size_t(y) * size_t(s.width) + size_t(x)];
            const uint16_t b = s.pixels[size_t(y) * size_t(s.width) + size_t(x) + 1];
            // Both pixels are needed to decode either one, because the colour is shared. Bytes are
            // split low first, as Convert joined them.
            const uint8_t mp[4] = {uint8_t(a), uint8_t(a >> 8), uint8_t(b), uint8_t(b >> 8)};
            if (a != kTransparent) r.set(x, y, Painter_Rgb(mp, false));
            if (b != kTransparent) r.set(x + 1, y, Painter_Rgb(mp, true));
        }
    return r;
}

bool Write_Png(const Raster& r, const std::string& path, std::string& error) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return error = "cannot write \"" + path + "\"", false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return error = "PNG encoding of \"" + path + "\" failed", false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(r.width()), png_uint_32(r.height()), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // One row buffer is reused for all rows, with the channels in the R, G, B, A order that the
    // header declares.
    std::vector<uint8_t> row(size_t(r.width()) * 4);
    for (int y = 0; y < r.height(); ++y) {
        for (int x = 0; x < r.width(); ++x) {
            const Rgba c = r.at(x, y);
            row[size_t(x) * 4 + 0] = c.r, row[size_t(x) * 4 + 1] = c.g;
            row[size_t(x) * 4 + 2] = c.b, row[size_t(x) * 4 + 3] = c.a;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered data may reach the disk only on closing, so a failure here still means an
    // incomplete file.
    return std::fclose(f) == 0 ? true : (error = "cannot finish \"" + path + "\"", false);
}

}  // namespace vistrel::skinart
