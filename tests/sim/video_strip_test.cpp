// The strip that names view, time stamp and frame number in every picture,
// and the synthetic pictures around it.
#include <gtest/gtest.h>

#include <vector>

#include "sim/video/live_video.h"
#include "sim/video/stamp_date.h"
#include "sim/video/synthetic_picture.h"
#include "video_client_decoder.h"

namespace vistrel::sim {
namespace {

I420_Picture Blank(Video_Format f) {
    I420_Picture p;
    p.width = f.width;
    p.height = f.height;
    p.y.assign(static_cast<size_t>(f.width) * f.height, 16);
    p.u.assign(p.y.size() / 4, 128);
    p.v.assign(p.y.size() / 4, 128);
    return p;
}

struct View_Case {
    int split_mode, split_first, channel;
    uint32_t stamp, frame_no;
};

// Extremes of every field, on every picture size; read back from the
// client's composition of the picture, centred in its 960 x 576 frame.
TEST(VideoStrip, ReadsBackEveryFieldFromTheComposedPicture) {
    const View_Case views[] = {
        {0, 0, 0, 0, 0},           {0, 0, 15, 0xFFFFFFFF, 255}, {1, 12, 0, 847000000, 24},
        {2, 9, 0, 0x80000001, 29}, {3, 0, 0, 0x7FFFFFFF, 1},
    };
    for (Video_Format f : {kFormat_704x576_25, kFormat_704x480_30, kFormat_352x288_25}) {
        for (const View_Case& v : views) {
            SCOPED_TRACE(testing::Message() << f.height << " view " << v.split_mode << "/"
                                            << v.split_first << "/" << v.channel);
            I420_Picture pic = Blank(f);
            Render_View(pic, 16, v.split_mode, v.split_first, v.channel, v.stamp, v.frame_no, 25);
            int x = 0, y = 0;
            const std::vector<uint8_t> rgb = test::Compose_Client_Frame(pic, &x, &y);
            Strip s;
            ASSERT_TRUE(
                Read_Strip_At(rgb.data(), test::kClientStride, x, y, f.width, f.height, &s));
            EXPECT_EQ(s, View_Strip(v.split_mode, v.split_first, v.channel, v.stamp, v.frame_no));
            EXPECT_EQ(s.stamp, v.stamp);
            EXPECT_EQ(s.frame_no, v.frame_no);
            EXPECT_EQ(s.split_mode, v.split_mode);
            EXPECT_EQ(s.camera, v.split_mode == 0 ? v.channel : v.split_first);
            Strip luma;
            ASSERT_TRUE(Read_Strip_Luma(pic.y.data(), pic.width, f.width, f.height, &luma));
            EXPECT_EQ(luma, s);
        }
    }
}

TEST(VideoStrip, SurvivesNoiseButNotAWrongRectangle) {
    I420_Picture pic = Blank(kFormat_704x576_25);
    Render_View(pic, 16, 0, 0, 7, 847000123, 11, 25);
    // Heavy noise of +-60 on every luma sample still reads.
    uint32_t seed = 1;
    for (uint8_t& px : pic.y) {
        seed = seed * 1103515245u + 12345u;
        const int v = px + static_cast<int>((seed >> 16) % 121) - 60;
        px = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    int x = 0, y = 0;
    const std::vector<uint8_t> rgb = test::Compose_Client_Frame(pic, &x, &y);
    Strip s;
    ASSERT_TRUE(Read_Strip_At(rgb.data(), test::kClientStride, x, y, 704, 576, &s));
    EXPECT_EQ(s.stamp, 847000123u);
    // A rectangle off by one cell, or the whole frame given as the picture,
    // does not yield a strip.
    EXPECT_FALSE(Read_Strip_At(rgb.data(), test::kClientStride, x + 22, y, 704, 576, &s));
    EXPECT_FALSE(Read_Strip_At(rgb.data(), test::kClientStride, 0, 0, 960, 576, &s));
    EXPECT_FALSE(Read_Strip_At(rgb.data(), test::kClientStride, -1, 0, 704, 576, &s));
}

// One wrong cell anywhere (magic, payload or check) makes the strip invalid,
// so a misread never passes for another frame.
TEST(VideoStrip, OneWrongCellIsDetected) {
    const Strip good = View_Strip(0, 0, 3, 847000000, 5);
    for (int cell : {0, 5, 6, 13, 20, 47, 55, 56, 63}) {
        I420_Picture pic = Blank(kFormat_704x576_25);
        Draw_Strip(good, pic.y.data(), 704, pic.u.data(), pic.v.data(), 352, 704, 576);
        bool bits[kStripCells];
        Strip_Bits(good, bits);
        // Paint the cell in the other colour.
        const int row = cell / 32, i = cell % 32;
        for (int yy = 576 * (34 + row) / 36; yy < 576 * (35 + row) / 36; ++yy)
            for (int xx = 704 * i / 32; xx < 704 * (i + 1) / 32; ++xx)
                pic.y[static_cast<size_t>(yy) * 704 + xx] = bits[cell] ? 16 : 235;
        Strip s;
        EXPECT_FALSE(Read_Strip_Luma(pic.y.data(), 704, 704, 576, &s)) << "cell " << cell;
    }
    I420_Picture plain = Blank(kFormat_704x576_25);
    Strip s;
    EXPECT_FALSE(Read_Strip_Luma(plain.y.data(), 704, 704, 576, &s));
    EXPECT_FALSE(Read_Strip_Luma(plain.y.data(), 704, 40, 40, &s));  // too small to hold one
}

// The stream's source picture is the picture Render_View gives, so a test
// can render what any frame showed.
TEST(VideoPictures, StreamSourceIsTheRenderedView) {
    Live_Video video(8, 704, 576, 25, 25);
    ASSERT_TRUE(video.Ok()) << video.Error();
    I420_Picture pic = Blank(kFormat_704x576_25);
    const View_Case views[] = {
        {0, 0, 2, 847000000, 3}, {2, 0, 0, 847000001, 4}, {1, 4, 0, 847000002, 0}};
    for (const View_Case& v : views) {
        video.Set_View(v.split_mode, v.split_first, v.channel);
        for (uint32_t k = 0; k < 2; ++k) {
            ASSERT_FALSE(video.Next_Unit(v.stamp, v.frame_no + k).empty());
            Render_View(pic, 8, v.split_mode, v.split_first, v.channel, v.stamp, v.frame_no + k,
                        25);
            EXPECT_EQ(video.Source().y, pic.y);
            EXPECT_EQ(video.Source().u, pic.u);
            EXPECT_EQ(video.Source().v, pic.v);
        }
    }
}

// Pictures move from frame to frame, and the clock changes with the second.
TEST(VideoPictures, ContentMovesAndTheClockTicks) {
    I420_Picture a = Blank(kFormat_704x576_25), b = a, c = a;
    Render_View(a, 16, 0, 0, 1, 847000000, 0, 25);
    Render_View(b, 16, 0, 0, 1, 847000000, 1, 25);
    Render_View(c, 16, 0, 0, 1, 847000001, 0, 25);
    // Compare above the strip, which differs anyway.
    const size_t above = static_cast<size_t>(704) * (576 * 34 / 36);
    auto differ = [&](const I420_Picture& p, const I420_Picture& q, size_t from, size_t to) {
        size_t n = 0;
        for (size_t i = from; i < to; ++i) n += p.y[i] != q.y[i];
        return n;
    };
    EXPECT_GT(differ(a, b, 0, above), 1000u);  // the box moved
    // The clock line (second text row) differs between seconds.
    const size_t clock_from = static_cast<size_t>(704) * 100, clock_to = 704 * 140;
    EXPECT_GT(differ(a, c, clock_from, clock_to), 20u);
}

// Split pages are tiled without gaps or overlaps, on even pixels; tiles of
// cameras the recorder does not have are dark.
TEST(VideoPictures, SplitPagesTileThePicture) {
    for (int n : {2, 3, 4}) {
        for (Video_Format f : {kFormat_704x576_25, kFormat_704x480_30, kFormat_352x288_25}) {
            std::vector<int> cover(static_cast<size_t>(f.width) * f.height, 0);
            for (int i = 0; i < n * n; ++i) {
                int x, y, w, h;
                Split_Tile(f.width, f.height, n, i, &x, &y, &w, &h);
                EXPECT_EQ(x % 2 + y % 2 + w % 2 + h % 2, 0);
                for (int r = y; r < y + h; ++r)
                    for (int c = x; c < x + w; ++c) ++cover[static_cast<size_t>(r) * f.width + c];
            }
            for (int v : cover) ASSERT_EQ(v, 1) << n << "-way, height " << f.height;
        }
    }
    // A 4-channel recorder's nine-way page: cameras 5 to 9 are not there.
    I420_Picture pic = Blank(kFormat_704x576_25);
    Render_View(pic, 4, 2, 0, 0, 847000000, 0, 25);
    for (int i = 0; i < 6; ++i) {  // the tiles above the strip's rows
        int x, y, w, h;
        Split_Tile(704, 576, 3, i, &x, &y, &w, &h);
        uint64_t sum = 0;
        for (int r = y; r < y + h; ++r)
            for (int c = x; c < x + w; ++c) sum += pic.y[static_cast<size_t>(r) * 704 + c];
        const uint64_t mean = sum / (static_cast<uint64_t>(w) * h);
        if (i < 4) {
            EXPECT_GT(mean, 60u) << "tile " << i;
        } else {
            EXPECT_LT(mean, 30u) << "tile " << i;
        }
    }
}

TEST(VideoPictures, StampsBreakDownIntoTheCalendar) {
    struct Case {
        uint32_t stamp;
        Stamp_Date want;
    };
    const Case cases[] = {
        {0, {2000, 1, 1, 0, 0, 0}},
        {59 * 86400 + 3661, {2000, 3, 1, 1, 1, 1}},  // no February 29 in 2000
        {365 * 86400, {2001, 1, 1, 0, 0, 0}},        // 2000 has 365 days
        {(365 + 365 + 31 + 28) * 86400, {2002, 3, 1, 0, 0, 0}},
        {(365 * 4 + 31 + 28) * 86400, {2004, 2, 29, 0, 0, 0}},  // a leap day
        {851'601'696, {2026, 12, 27, 12, 1, 36}},
        {0xFFFFFFFF, {2136, 2, 8, 6, 28, 15}},
    };
    for (const Case& c : cases) {
        const Stamp_Date d = Stamp_To_Date(c.stamp);
        EXPECT_EQ(d.year, c.want.year) << c.stamp;
        EXPECT_EQ(d.month, c.want.month) << c.stamp;
        EXPECT_EQ(d.day, c.want.day) << c.stamp;
        EXPECT_EQ(d.hour, c.want.hour) << c.stamp;
        EXPECT_EQ(d.minute, c.want.minute) << c.stamp;
        EXPECT_EQ(d.second, c.want.second) << c.stamp;
    }
}

}  // namespace
}  // namespace vistrel::sim
