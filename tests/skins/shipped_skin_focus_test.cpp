// The keyboard on the shipped panel: the focus reaches every key of a page,
// and the arrow keys lead between the rows of keys as the eye does.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "panel_render.h"
#include "skin/UI_A_Variable.h"
#include "skin/YUV2_Input.h"
#include "skin/YUV2_Key_Focus.h"

namespace vistrel::testing {
namespace {

// Names of the keys the focus can reach, with their instances.
struct Reach {
    Panel_Render p;
    Key_Target_List list;
    explicit Reach(int channels, int page = 0) {
        EXPECT_TRUE(p.load(VISTREL_SKIN_FILE));
        p.connected(channels);
        p.f.e.UI_Main_Doing.IE_Page2 = page;
        p.paint();
        Key_Targets(p.f.e, list);
    }
    std::string Output(int32_t i) const {
        return p.f.e.UI_Key_C.element[list.target[i].element].output_name;
    }
    int Count(const char* output) const {
        int n = 0;
        for (int32_t i = 0; i < list.count; ++i) n += Output(i) == output ? 1 : 0;
        return n;
    }
    int32_t Find(const char* output, int32_t instance) const {
        for (int32_t i = 0; i < list.count; ++i) {
            if (Output(i) == output && list.target[i].instance == instance) return i;
        }
        return -1;
    }
};

TEST(ShippedSkinFocus, ReachesEveryKeyOfTheLivePage) {
    Reach r(16);
    EXPECT_EQ(r.Count("IE_Page2#SD"), 4) << "the four tabs";
    EXPECT_EQ(r.Count("IE_CH#SD"), 16) << "the camera keys";
    EXPECT_EQ(r.Count("IE_CH2#SD"), 7) << "the split keys";
    Reach four(4);
    EXPECT_EQ(four.Count("IE_CH#SD"), 4) << "a 4-camera recorder's keys only";
}

TEST(ShippedSkinFocus, UpAndDownLeadBetweenTheTabsAndTheCameraRows) {
    Reach r(16);
    for (int32_t camera = 1; camera <= 8; ++camera) {
        const int32_t from = r.Find("IE_CH#SD", camera);
        ASSERT_GE(from, 0) << camera;
        const int32_t up = Key_Focus_Step(r.list, from, Focus_Step::Up);
        EXPECT_EQ(r.Output(up), "IE_Page2#SD") << "up from camera " << camera;
        const int32_t down = Key_Focus_Step(r.list, from, Focus_Step::Down);
        EXPECT_EQ(r.list.target[down].instance, camera + 8) << "down from camera " << camera;
    }
    // With the focused key hovered (raised) and painted, as the view leaves it.
    for (int32_t camera : {1, 5, 8}) {
        const int32_t at = r.Find("IE_CH#SD", camera);
        const Key_Target t = r.list.target[at];
        YUV2_View_Mouse_Moved(r.p.f.e, t.Centre_X(), t.Centre_Y());
        r.p.paint();
        Key_Targets(r.p.f.e, r.list);
        const int32_t from = Key_Focus_Find(r.list, t.element, t.instance, 0, 0);
        const int32_t up = Key_Focus_Step(r.list, from, Focus_Step::Up);
        EXPECT_EQ(r.Output(up), "IE_Page2#SD") << "up from hovered camera " << camera;
    }
    // An account without the setup page: its tab is hidden.
    Reach no_setup(16);
    no_setup.p.f.e.UI_Main_Doing.IE_Page[3] = -1;
    no_setup.p.paint();
    Key_Targets(no_setup.p.f.e, no_setup.list);
    EXPECT_EQ(no_setup.Count("IE_Page2#SD"), 3);
    for (int32_t camera = 1; camera <= 8; ++camera) {
        const int32_t from = no_setup.Find("IE_CH#SD", camera);
        const int32_t up = Key_Focus_Step(no_setup.list, from, Focus_Step::Up);
        EXPECT_EQ(no_setup.Output(up), "IE_Page2#SD") << "up from camera " << camera;
    }
    for (int32_t tab = 1; tab <= 4; ++tab) {
        const int32_t from = r.Find("IE_Page2#SD", tab);
        ASSERT_GE(from, 0) << tab;
        const int32_t down = Key_Focus_Step(r.list, from, Focus_Step::Down);
        EXPECT_EQ(r.Output(down), "IE_CH#SD") << "down from tab " << tab;
    }
}

// The playback page's wide time field lies straight below the cameras of
// the second row; the controls lie below it.
TEST(ShippedSkinFocus, DownFromTheCamerasReachesTheWideTimeFieldFirst) {
    Reach r(16, 1);
    const int32_t time_field = r.Find("IE_SET_T#SD", 1);
    ASSERT_GE(time_field, 0);
    for (int32_t camera : {9, 11, 16}) {
        const int32_t from = r.Find("IE_CH#SD", camera);
        ASSERT_GE(from, 0);
        EXPECT_EQ(Key_Focus_Step(r.list, from, Focus_Step::Down), time_field) << camera;
    }
    const int32_t below = Key_Focus_Step(r.list, time_field, Focus_Step::Down);
    EXPECT_EQ(r.Output(below), "IE_PB_PS#SD");
}

}  // namespace
}  // namespace vistrel::testing
