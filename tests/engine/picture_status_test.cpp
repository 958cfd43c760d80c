// What the picture status reads back: the view and playback state the view
// verbs left, where the last picture sits in the composed frame, and the
// windows the calendar verbs ask the recorder for.
#include "engine/picture_status.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/calendar_verbs.h"
#include "engine/inet_main.h"
#include "engine/view_verbs.h"
#include "engine_fixture.h"

namespace vistrel {
namespace {

// Gives each test its own engine, so the view, playback and frame state one test or case leaves
// cannot reach the next. The tests drive e through the verbs or set its fields by hand, then
// compare what Read returns. e refers into f, so f has to stay declared before it.
struct Viewer {
    testing::EngineFixture f;
    Engine& e = f.e;

    // The form is created first, then the account and channel count are filled in by hand, as no
    // login supplies them here, and the connection's initial state is built last from that count.
    // EXPECT is used because a fatal gtest assertion cannot stand in a constructor.
    explicit Viewer(int32_t channels = 16) {
        EXPECT_EQ(INET_FormCreate(e), 0);
        std::strcpy(e.ilan_pivot[0].user_id, "9");
        e.max_channels = channels;
        IE_UI_Conn_Init(e, channels, 1, 0);
    }
    // Each call fills a new status, so one held from earlier does not follow later changes and has
    // to be read again.
    Picture_Status Read() const {
        Picture_Status s;
        Read_Picture_Status(e, s);
        return s;
    }
};

TEST(PictureStatus, FollowsTheViewAndThePlaybackTheVerbsAskedFor) {
    Viewer v(8);
    Picture_Status s = v.Read();
    EXPECT_EQ(s.cameras, 8);
    EXPECT_EQ(s.mode, Use_Mode::Live);
    EXPECT_EQ(s.view, Live_View::Split(4, 0)) << "a connection opens on the first four-way page";
    EXPECT_FALSE(s.has_time);
    EXPECT_EQ(s.stamp, 0u);

    ASSERT_EQ(Show_Live(v.e, Live_View::Split(9, 0)), View_Result::Done);
    s = v.Read();
    EXPECT_EQ(s.view, Live_View::Split(9, 0)) << "the nine-way page, though on the third key";
    ASSERT_EQ(Show_Live(v.e, Live_View::Camera(6)), View_Result::Done);
    EXPECT_EQ(v.Read().view, Live_View::Camera(6));
    EXPECT_EQ(v.Read().layout, 6);

    constexpr uint32_t kAt = 400'000'000;
    ASSERT_EQ(Play_Back(v.e, 2, kAt), View_Result::Done);
    // The played time is set by hand, 7 seconds past the requested start, so a status that merely
    // echoed kAt would fail.
    v.e.nowPlay_Time_Stamp = Stamp_To_Time(kAt + 7);
    s = v.Read();
    EXPECT_EQ(s.mode, Use_Mode::Playback);
    EXPECT_EQ(s.page, Use_Mode::Live) << "the panel's page is left as it was";
    EXPECT_EQ(s.playback_camera, 2);
    EXPECT_EQ(s.direction, 1);
    EXPECT_TRUE(s.has_time);
    EXPECT_EQ(s.stamp, kAt + 7);
}

TEST(PictureStatus, TheSpeedIsTheControlThePanelSent) {
    Viewer v;
    Set_UI_Input_IE_COM(v.e);
    v.e.UI_Main_Doing.IE_Page2 = kPagePlayback;
    Set_UI_Output_IE_COM(v.e, 0);
    EXPECT_EQ(v.Read().page, Use_Mode::Playback);
    // Each speed differs from the one before it, so a control left over from the previous turn
    // cannot pass.
    for (Play_Speed speed : {Play_Speed::Play, Play_Speed::Fast_Forward, Play_Speed::Reverse,
                             Play_Speed::Pause, Play_Speed::Stop}) {
        ASSERT_EQ(Set_Play_Speed(v.e, speed), View_Result::Done);
        EXPECT_EQ(v.Read().speed, speed);
    }
}

// The offset is half of what the frame leaves over: (960 - 704) / 2 = 128 across and (576 - 576) /
// 2 = 0 down. A 1280 x 720 picture is first clipped to 960 x 576, which leaves no margin.
TEST(PictureStatus, TheLastPictureIsCentredInTheFrameAndClippedToIt) {
    struct Case {
        uint32_t frame_w, frame_h, drawn_w, drawn_h;
        Picture_Rect rect;
    } const cases[] = {
        {960, 576, 704, 576, {128, 0, 704, 576}},
        {704, 576, 352, 288, {176, 144, 352, 288}},
        {960, 576, 1280, 720, {0, 0, 960, 576}},  // larger than the frame buffer
        {960, 576, 0, 0, {480, 288, 0, 0}},       // nothing drawn yet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.drawn_w << "x" << c.drawn_h << " in " << c.frame_w << "x" << c.frame_h);
        Viewer v;
        v.e.draw_image.frame_w = c.frame_w;
        v.e.draw_image.frame_h = c.frame_h;
        v.e.draw_image.pic_w = c.drawn_w;
        v.e.draw_image.pic_h = c.drawn_h;
        v.e.picture_check.drawn_w = c.drawn_w;
        v.e.picture_check.drawn_h = c.drawn_h;
        const Picture_Status s = v.Read();
        EXPECT_EQ(s.picture.x, c.rect.x);
        EXPECT_EQ(s.picture.y, c.rect.y);
        EXPECT_EQ(s.picture.w, c.rect.w);
        EXPECT_EQ(s.picture.h, c.rect.h);
        // The stride follows the 960-pixel buffer and not frame_w: the 704-wide frame also has
        // rows 2880 bytes apart, not 2112.
        EXPECT_EQ(s.frame_stride, 960u * 3);
        EXPECT_TRUE(s.size_settled);
        EXPECT_EQ(s.announced_w, c.drawn_w);
        // Only the announced width moves while the drawn one stays, and that difference alone must
        // unsettle the size.
        v.e.draw_image.pic_w = c.drawn_w + 16;  // the player announced another size
        EXPECT_FALSE(v.Read().size_settled);
    }
}

TEST(Calendar, TheDayIsAskedFromItsMidnightAndTheMonthFromItsGridsFirstDay) {
    Viewer v;
    const Time_Struct_HEADER day{2026, 2, 18, 13, 45, 10};
    // 13:45:10 is 49,510 seconds into the day; the question must drop them and still fall on the
    // 18th.
    const Recordings_Question q = Ask_Recordings(v.e, Recordings_Kind::Day_Half_Hours, 3, day);
    EXPECT_EQ(Stamp_To_Time(q.first).day, 18);
    EXPECT_EQ(q.first % 86400, 0u) << "flag 0 is the day's first half hour";
    EXPECT_EQ(Read_Recordings(v.e, q).state, Recordings_State::Waiting);

    const Time_Struct_HEADER month{2026, 4, 1, 0, 0, 0};  // a Wednesday
    const Recordings_Question m = Ask_Recordings(v.e, Recordings_Kind::Month_Days, 3, month);
    const uint32_t first_of_month = Time_To_Stamp(month);
    // Together the two bounds put the grid's start one to six midnights before the 1st, so a week
    // beginning on Sunday (29 March) or Monday (30 March) passes.
    EXPECT_LT(m.first, first_of_month) << "the week before the 1st begins the grid";
    EXPECT_GT(m.first + 7 * 86400, first_of_month) << "the grid starts in the month's first week";
    EXPECT_EQ(m.first % 86400, 0u);
    EXPECT_EQ(Read_Recordings(v.e, m).state, Recordings_State::Waiting);
}

}  // namespace
}  // namespace vistrel
