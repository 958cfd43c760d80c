// The channel titles in the recorder's pictures: each present camera's image
// of the layout's size class drawn where it belongs, lit pixels white and
// the rest untouched, the strip still readable, and the titles in the
// encoded stream after decoding.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "sim/video/live_video.h"
#include "sim/video/synthetic_picture.h"
#include "sim/video/title_overlay.h"
#include "video_client_decoder.h"

namespace vistrel::sim {
namespace {

constexpr int kW[4] = {448, 352, 288, 224};
constexpr int kH[4] = {56, 44, 36, 28};

// Image bytes written from the bitmap table: rows of width / 32
// little-endian words, pixel x of a word in bit x.
void Light(std::vector<uint8_t>& img, int cls, int x, int y) {
    const size_t word = static_cast<size_t>(y * (kW[cls] / 32) + x / 32);
    img[word * 4 + static_cast<size_t>((x % 32) / 8)] |= static_cast<uint8_t>(1u << (x % 8));
}
bool Lit(const std::vector<uint8_t>& img, int cls, int x, int y) {
    const size_t word = static_cast<size_t>(y * (kW[cls] / 32) + x / 32);
    return (img[word * 4 + static_cast<size_t>((x % 32) / 8)] >> (x % 8)) & 1;
}

// Per class and camera: a block in the middle of the image (as centred text
// is) and a column that tells the cameras apart, plus the four corners.
struct Fixture_Titles {
    std::array<std::array<std::vector<uint8_t>, 16>, 4> images;
    Fixture_Titles() {
        for (int s = 0; s < 4; ++s) {
            for (int c = 0; c < 16; ++c) {
                std::vector<uint8_t>& img = images[s][c];
                img.assign(static_cast<size_t>(kW[s] * kH[s] / 8), 0);
                for (int y = kH[s] / 4; y < kH[s] * 3 / 4; ++y) {
                    for (int x = kW[s] * 3 / 8; x < kW[s] * 5 / 8; ++x) {
                        if ((x + y) % 3 != 0) Light(img, s, x, y);
                    }
                    Light(img, s, kW[s] / 4 + 2 * c, y);
                }
                for (int x : {0, kW[s] - 1})
                    for (int y : {0, kH[s] - 1}) Light(img, s, x, y);
            }
        }
    }
    Title_Images Source(int only_class) const {
        return [this, only_class](int size_class, int camera) -> const uint8_t* {
            if (size_class != only_class) return nullptr;  // a wrong class draws nothing
            return images[size_class][camera].data();
        };
    }
};

I420_Picture Blank() {
    I420_Picture p;
    p.width = 704;
    p.height = 576;
    p.y.assign(704 * 576, 16);
    p.u.assign(352 * 288, 128);
    p.v.assign(352 * 288, 128);
    return p;
}

TEST(VideoTitles, EachLayoutPlacesItsSizeClassInItsTile) {
    struct Case {
        const char* what;
        int split, tile, cls;
        Title_Area want;
    };
    // Full screen: centred, its bottom 4 rows above the strip (row 544).
    // Four-way: the upper tiles end at their own bottom. Nine and sixteen:
    // the images are wider than the tiles and cut evenly on both sides.
    const Case cases[] = {
        {"full screen", 0, 0, 0, {128, 484, 448, 56, 0, 0}},
        {"four-way, upper left", 1, 0, 1, {0, 240, 352, 44, 0, 0}},
        {"four-way, lower right", 1, 3, 1, {352, 496, 352, 44, 0, 0}},
        {"nine-way, upper left", 2, 0, 2, {0, 152, 234, 36, 27, 0}},
        {"sixteen-way, lower right", 3, 15, 3, {528, 512, 176, 28, 24, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        int x, y, w, h;
        Split_Tile(704, 576, Split_Side(k.split), k.tile, &x, &y, &w, &h);
        const Title_Area a = Title_Place(x, y, w, h, 576, k.cls);
        EXPECT_EQ(a.x, k.want.x);
        EXPECT_EQ(a.y, k.want.y);
        EXPECT_EQ(a.w, k.want.w);
        EXPECT_EQ(a.h, k.want.h);
        EXPECT_EQ(a.image_x, k.want.image_x);
        EXPECT_EQ(a.image_y, k.want.image_y);
    }
}

// Every pixel of the picture: inside a present camera's title area a lit
// image pixel is white and an unlit one is the scene's; outside, the
// picture is the one without titles.
TEST(VideoTitles, EveryLayoutDrawsEachPresentCamerasImageAndKeepsTheStrip) {
    const Fixture_Titles titles;
    struct View {
        int channels, split, first, channel;
    };
    const View views[] = {{16, 0, 0, 5}, {16, 1, 4, 0}, {16, 2, 0, 0},
                          {16, 3, 0, 0}, {4, 3, 0, 0},  {8, 2, 6, 0}};
    for (const View& v : views) {
        SCOPED_TRACE(testing::Message()
                     << v.channels << " channels, split " << v.split << " from " << v.first);
        const uint32_t stamp = 847000000, frame = 3;
        I420_Picture plain = Blank(), shown = Blank();
        Render_View(plain, v.channels, v.split, v.first, v.channel, stamp, frame, 25);
        const Title_Images source = titles.Source(v.split);
        Render_View(shown, v.channels, v.split, v.first, v.channel, stamp, frame, 25, &source);

        std::vector<int> owner(704 * 576, -1);  // camera whose title covers a pixel
        std::vector<Title_Area> areas(16);
        const int n = Split_Side(v.split);
        for (int i = 0; i < n * n; ++i) {
            const int cam = n == 1 ? v.channel : v.first + i;
            if (cam >= v.channels) continue;
            int x, y, w, h;
            Split_Tile(704, 576, n, n == 1 ? 0 : i, &x, &y, &w, &h);
            if (n == 1) x = y = 0, w = 704, h = 576;
            areas[cam] = Title_Place(x, y, w, h, 576, v.split);
            const Title_Area& a = areas[cam];
            for (int row = a.y; row < a.y + a.h; ++row)
                for (int col = a.x; col < a.x + a.w; ++col) owner[row * 704 + col] = cam;
        }
        std::vector<int> lit_count(16, 0);
        int wrong = 0;
        for (int row = 0; row < 576; ++row) {
            for (int col = 0; col < 704; ++col) {
                const size_t i = static_cast<size_t>(row * 704 + col);
                const int cam = owner[i];
                if (cam < 0) {
                    wrong += shown.y[i] != plain.y[i];
                    continue;
                }
                const Title_Area& a = areas[cam];
                const bool lit = Lit(titles.images[v.split][cam], v.split, a.image_x + col - a.x,
                                     a.image_y + row - a.y);
                lit_count[cam] += lit;
                wrong += lit ? shown.y[i] != 235 : shown.y[i] != plain.y[i];
            }
        }
        EXPECT_EQ(wrong, 0);
        for (int i = 0; i < n * n; ++i) {
            const int cam = n == 1 ? v.channel : v.first + i;
            if (cam < v.channels && cam < 16) {
                EXPECT_GT(lit_count[cam], 100) << "camera " << cam;
            }
        }
        Strip strip;
        ASSERT_TRUE(Read_Strip_Luma(shown.y.data(), 704, 704, 576, &strip));
        EXPECT_EQ(strip, View_Strip(v.split, v.first, v.channel, stamp, frame));
    }
}

// The stream draws the titles its source gives at each picture, so a new
// upload shows in the next unit, and they survive encoding.
TEST(VideoTitles, TheStreamShowsTheCurrentTitlesAfterDecoding) {
    Fixture_Titles titles;
    std::vector<uint8_t> none(static_cast<size_t>(448 * 56 / 8), 0);
    bool have = false;
    Live_Video video(16, 704, 576, 25, 25);
    ASSERT_TRUE(video.Ok()) << video.Error();
    video.Set_Title_Images([&](int cls, int cam) -> const uint8_t* {
        return have ? titles.images[cls][cam].data() : none.data();
    });
    video.Set_View(0, 0, 2);
    test::Test_Decoder decoder(true);
    ASSERT_TRUE(decoder.Ok());
    // Mean luma of the block in the image's middle, as decoded.
    auto block_luma = [](const I420_Picture& p) {
        const Title_Area a = Title_Place(0, 0, 704, 576, 576, 0);
        long sum = 0, count = 0;
        for (int y = a.y + 14; y < a.y + 42; ++y)
            for (int x = a.x + 168; x < a.x + 280; ++x, ++count) sum += p.y[y * 704 + x];
        return sum / count;
    };
    I420_Picture out;
    ASSERT_TRUE(decoder.Decode_Unit(video.Next_Unit(847000000, 0), &out));
    const long before = block_luma(out);
    have = true;
    ASSERT_TRUE(decoder.Decode_Unit(video.Next_Unit(847000000, 1), &out));
    const long after = block_luma(out);
    EXPECT_GT(after, before + 60) << "the title's block shows white in the decoded picture";
    Strip strip;
    ASSERT_TRUE(Read_Strip_Luma(out.y.data(), 704, 704, 576, &strip));
    EXPECT_EQ(strip.frame_no, 1);
}

}  // namespace
}  // namespace vistrel::sim
