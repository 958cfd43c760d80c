#include <gtest/gtest.h>

#include <vector>

#include "engine/inet_main.h"
#include "engine_fixture.h"
#include "media/mobile_service.h"
#include "media/yuv_to_rgb.h"

namespace vistrel {
namespace {

using testing::EngineFixture;

constexpr uint8_t kUntouched = 0x11;
constexpr size_t kFrameBytes = size_t(kVideoFrameStride) * kVideoFrameHeight;

// A flat picture (one Y, U and V value) with a marked first and last pixel.
struct Flat_Picture {
    int width, height;
    int chroma_stride;  // an odd width's last chroma column covers one pixel
    std::vector<uint8_t> y, u, v;
    Flat_Picture(int w, int h)
        : width(w),
          height(h),
          chroma_stride((w + 1) / 2),
          y(size_t(w) * h, 120),
          u(size_t(chroma_stride) * ((h + 1) / 2), 110),
          v(u.size(), 150) {
        y.front() = 30;
        y.back() = 220;
    }
};

// An engine whose frame buffer is its own vector with guard bytes after it.
struct ComposeFixture : EngineFixture {
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kFrameBytes + 4096, kUntouched);
    ComposeFixture() { e.draw_image.rgb = buffer.data(); }

    void Draw(const Flat_Picture& p) {
        draw_in_screen(e, p.y.data(), p.u.data(), p.v.data(), p.width, p.chroma_stride, p.width,
                       p.height);
    }
    const uint8_t* At(uint32_t x, uint32_t y) const {
        return buffer.data() + size_t(y) * kVideoFrameStride + size_t(x) * 3;
    }
    bool Written(uint32_t x, uint32_t y) const { return At(x, y)[0] != kUntouched; }
    // The bounding box of what was written in the frame buffer.
    void Written_Box(uint32_t& left, uint32_t& top, uint32_t& right, uint32_t& bottom) const {
        left = top = UINT32_MAX;
        right = bottom = 0;
        for (uint32_t y = 0; y < kVideoFrameHeight; ++y)
            for (uint32_t x = 0; x < kVideoFrameWidth; ++x)
                if (Written(x, y)) {
                    left = std::min(left, x), top = std::min(top, y);
                    right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
                }
    }
    bool Guard_Intact() const {
        for (size_t i = kFrameBytes; i < buffer.size(); ++i)
            if (buffer[i] != kUntouched) return false;
        return true;
    }
};

TEST(FrameSize, FitModePicksTheStandardFrameAndNativeModeThePicture) {
    struct Case {
        uint32_t native, w, h, frame_w, frame_h;
    };
    const Case cases[] = {
        {0, 704, 576, 704, 576}, {0, 352, 288, 352, 288},  {0, 640, 480, 704, 576},
        {0, 176, 144, 960, 288}, {0, 230, 288, 960, 288},  {0, 231, 289, 352, 576},
        {0, 353, 100, 480, 288}, {0, 480, 240, 480, 288},  {0, 481, 300, 704, 576},
        {0, 705, 576, 960, 576}, {0, 1280, 720, 960, 576}, {1, 176, 144, 176, 144},
        {1, 640, 480, 640, 480}, {1, 1280, 720, 960, 576},  // never beyond the buffer
    };
    for (const Case& c : cases) {
        uint32_t fw = 0, fh = 0;
        Frame_Size_For_Picture(c.native, c.w, c.h, fw, fh);
        EXPECT_EQ(fw, c.frame_w) << c.native << " " << c.w << "x" << c.h;
        EXPECT_EQ(fh, c.frame_h) << c.native << " " << c.w << "x" << c.h;
    }
}

TEST(Placement, PicturesAreCentredInTheirFrameAndTheRestIsLeftAlone) {
    struct Case {
        int w, h;
        uint32_t frame_w, frame_h, left, top;
    };
    const Case cases[] = {
        {704, 576, 704, 576, 0, 0},    // fills its frame
        {352, 288, 352, 288, 0, 0},    // fills its frame
        {640, 480, 704, 576, 32, 48},  // 32-pixel side margins, 48 rows down
        {176, 144, 960, 288, 392, 72},
        // An odd margin is whole pixels and rows: 1 pixel in, 0 rows down
        // (never half a pixel's bytes or half a row's).
        {701, 575, 704, 576, 1, 0},
        {349, 285, 352, 288, 1, 1},
    };
    for (const Case& c : cases) {
        ComposeFixture f;
        const Flat_Picture p(c.w, c.h);
        f.Draw(p);
        EXPECT_EQ(f.e.draw_image.frame_w, c.frame_w);
        EXPECT_EQ(f.e.draw_image.frame_h, c.frame_h);
        uint32_t left, top, right, bottom;
        f.Written_Box(left, top, right, bottom);
        EXPECT_EQ(left, c.left) << c.w << "x" << c.h;
        EXPECT_EQ(top, c.top) << c.w << "x" << c.h;
        EXPECT_EQ(right - left, uint32_t(c.w));
        EXPECT_EQ(bottom - top, uint32_t(c.h));
        uint8_t first[3], last[3];
        YUV_To_RGB_Pixel(30, 110, 150, first);
        YUV_To_RGB_Pixel(220, 110, 150, last);
        EXPECT_EQ(f.At(left, top)[2], first[2]);
        EXPECT_EQ(f.At(right - 1, bottom - 1)[2], last[2]);
        EXPECT_TRUE(f.Guard_Intact());
    }
}

TEST(Placement, PicturesLargerThanTheFrameBufferAreCentredAndClipped) {
    struct Case {
        uint32_t native;
        int w, h;
        uint32_t crop_x, crop_y;  // picture pixel drawn at the frame's left edge, row `top`
        uint32_t top;
    };
    const Case cases[] = {
        {0, 1024, 640, 32, 32, 0},  // fit: the 960 x 576 frame shows the middle
        {1, 1024, 400, 32, 0, 0},   // native: the frame is capped at the buffer's width
        {0, 976, 592, 8, 8, 0},
        {0, 1024, 200, 32, 0, 44},  // fit: 288 rows, the picture 44 rows down
    };
    for (const Case& c : cases) {
        ComposeFixture f;
        f.e.draw_image.native = c.native;
        Flat_Picture p(c.w, c.h);
        // A distinct luma value at the pixel that must land at the top-left.
        p.y[size_t(c.crop_y) * c.w + c.crop_x] = 60;
        f.Draw(p);
        EXPECT_LE(f.e.draw_image.frame_w, kVideoFrameWidth);
        EXPECT_LE(f.e.draw_image.frame_h, kVideoFrameHeight);
        const uint32_t top = c.top;
        uint8_t want[3];
        YUV_To_RGB_Pixel(60, 110, 150, want);
        EXPECT_EQ(f.At(0, top)[0], want[0]) << c.w << "x" << c.h;
        EXPECT_TRUE(f.Written(kVideoFrameWidth - 1, top));
        EXPECT_TRUE(f.Guard_Intact());
    }
}

TEST(Placement, EachDrawnPictureCountsAndASizeChangeAsksForOneClear) {
    ComposeFixture f;
    setPictureWH(f.e, 44, 36);
    EXPECT_EQ(f.e.clear_image_flag, 1);
    EXPECT_EQ(f.e.draw_image.pic_w, 704u);
    EXPECT_EQ(f.e.draw_image.pic_h, 576u);
    f.e.clear_image_flag = 0;
    setPictureWH(f.e, 44, 36);
    EXPECT_EQ(f.e.clear_image_flag, 0);
    setPictureWH(f.e, 44, 30);
    EXPECT_EQ(f.e.clear_image_flag, 1);

    f.e.draw_image.spare = 9;
    const Flat_Picture p(704, 480);
    f.Draw(p);
    f.Draw(p);
    EXPECT_EQ(f.e.sheetSec, 2);
    EXPECT_EQ(f.e.draw_image.spare, 0u);

    f.e.draw_image.frame_w = 352;
    ImageView_Clear(f.e);
    EXPECT_EQ(f.e.draw_image.frame_w, kVideoFrameWidth);
    EXPECT_EQ(f.e.draw_image.frame_h, kVideoFrameHeight);
    EXPECT_EQ(f.window.video_clears, 1);
}

// Draws pictures during the tick, at the point where the player draws
// (after the tick's count was reset, before the view is refreshed).
class Drawing_Window : public HeadlessWindow {
public:
    Engine* engine = nullptr;
    int pictures_per_tick = 0;
    const Flat_Picture* picture = nullptr;
    void setTrumpetImage() override {
        for (int i = 0; i < pictures_per_tick; ++i)
            draw_in_screen(*engine, picture->y.data(), picture->u.data(), picture->v.data(),
                           picture->width, picture->chroma_stride, picture->width, picture->height);
    }
};

TEST(DisplayRules, OnlyATickWithExactlyOnePictureRefreshesAndASizeChangeGreysOnce) {
    ManualTimeSource time;
    Drawing_Window window;
    Engine e(time, window);
    window.engine = &e;
    EXPECT_EQ(INET_FormCreate(e), 0);
    const Flat_Picture picture(640, 480);
    window.picture = &picture;
    e.nowPlay_Time_Stamp = Time_Struct_HEADER{2024, 2, 29, 23, 59, 58};

    window.pictures_per_tick = 1;
    Timer10ms_Loop(e);
    EXPECT_EQ(window.video_refreshes, 1);
    EXPECT_EQ(window.time_label, "2024/02/29 23:59:58 ");
    EXPECT_EQ(window.view_w, 704u);
    EXPECT_EQ(window.view_h, 576u);

    window.pictures_per_tick = 2;  // two pictures: neither view nor label changes
    e.nowPlay_Time_Stamp.second = 59;
    Timer10ms_Loop(e);
    EXPECT_EQ(window.video_refreshes, 1);
    EXPECT_EQ(window.time_label, "2024/02/29 23:59:58 ");

    window.pictures_per_tick = 0;
    Timer10ms_Loop(e);
    EXPECT_EQ(window.video_refreshes, 1);

    // A new size: the tick that would show it greys the view instead, once.
    setPictureWH(e, 22, 18);
    window.pictures_per_tick = 1;
    Timer10ms_Loop(e);
    EXPECT_EQ(window.video_refreshes, 1);
    EXPECT_EQ(window.video_clears, 1);
    Timer10ms_Loop(e);
    EXPECT_EQ(window.video_refreshes, 2);
    EXPECT_EQ(window.video_clears, 1);
}

}  // namespace
}  // namespace vistrel
