// A decoded picture whose size is not what its frame head claims is left
// out, counted and logged once, instead of being shown cut to the claim.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "media/inetplayer.h"
#include "media/mobile_service.h"

namespace vistrel {
namespace {

struct SizeCheckFixture : testing::EngineFixture {
    std::vector<uint8_t> frame = std::vector<uint8_t>(size_t(kVideoFrameStride) * 576, 0x11);
    std::vector<uint8_t> y = std::vector<uint8_t>(352 * 288, 200);
    std::vector<uint8_t> uv = std::vector<uint8_t>(176 * 144, 128);
    std::vector<std::string> lines;

    SizeCheckFixture() {
        e.draw_image.rgb = frame.data();
        e.diagnostic_sink = [](void* context, const char* line) {
            static_cast<std::vector<std::string>*>(context)->push_back(line);
        };
        e.diagnostic_context = &lines;
    }
    // The player's order: the frame head's size, then the decoded picture.
    void Show(int32_t width_mb, int32_t height_mb) {
        setPictureWH(e, width_mb, height_mb);
        e.sheetSec = 0;
        show_Image(e, y.data(), uv.data(), uv.data(), 352, 176, 352, 288);
    }
};

TEST(PictureSizeCheck, APictureUnlikeItsFrameHeadIsNotShownAndLoggedOnce) {
    SizeCheckFixture t;
    struct Case {
        int32_t width_mb, height_mb;
    };
    for (const Case c : {Case{1, 1}, Case{3, 36}, Case{22, 17}}) {
        SCOPED_TRACE(c.width_mb);
        t.Show(c.width_mb, c.height_mb);
        EXPECT_EQ(t.e.sheetSec, 0) << "counted as drawn";
        t.Show(c.width_mb, c.height_mb);  // the same pair again: not logged again
    }
    EXPECT_EQ(t.e.picture_check.mismatches, 6u);
    ASSERT_EQ(t.lines.size(), 3u);
    EXPECT_EQ(t.lines[0], "picture of 352 x 288 not shown: its frame head says 16 x 16");
    for (uint8_t byte : t.frame) ASSERT_EQ(byte, 0x11) << "the frame buffer was written";

    t.Show(22, 18);  // the head and the picture agree
    EXPECT_EQ(t.e.sheetSec, 1);
    EXPECT_EQ(t.e.picture_check.drawn_w, 352u);
    EXPECT_EQ(t.e.picture_check.drawn_h, 288u);
    EXPECT_EQ(t.e.picture_check.mismatches, 6u);
}

}  // namespace
}  // namespace vistrel
