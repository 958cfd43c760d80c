// Keyboard focus on the panel: which keys it can reach, where the arrow keys
// take it, and that Enter presses the focused key as the pointer would.
#include "skin/YUV2_Key_Focus.h"

#include <gtest/gtest.h>

#include "skin_fixture.h"

namespace vistrel {
namespace {

using testing::Image_Def;
using testing::Key_Def;
using testing::Panel_Skin;
using testing::Skin_Writer;
using testing::SkinFixture;

Image_Def Clickable(const char* name, int w, int h, int click = 1) {
    Image_Def m{name};
    m.cell_w = static_cast<int16_t>(w);
    m.cell_h = static_cast<int16_t>(h);
    m.sheet_x = 100;
    m.sheet_y = 22;
    m.type = 9000;
    m.click_level = static_cast<int16_t>(click);
    return m;
}

Key_Def Key(const char* name, const char* image, int off_x, int off_y, const char* input,
            const char* output) {
    Key_Def k{name, image, "Root"};
    k.off_x = static_cast<int16_t>(off_x);
    k.off_y = static_cast<int16_t>(off_y);
    k.input = input;
    k.output = output;
    return k;
}

// A 64 x 48 panel: a grid of 3 x 2 cells (8 x 8, from (20, 16)) whose
// instance n writes 10 + n - 1 to IE_CH, a key right of it, a key hidden, a
// key of click level 2, a key covered by a later one and a key that only
// shows a value.
struct Focus_Panel {
    SkinFixture t;
    Key_Target_List list;
    Focus_Panel() {
        Skin_Writer s = Panel_Skin(64, 48, 0x40);
        s.Add_Image(Clickable("Cell", 8, 8));
        s.Add_Image(Clickable("Level2", 6, 6, 2));
        Key_Def grid = Key("Grid", "Cell", 0, 0, "10#CS", "IE_CH#SD");
        grid.instances = 6;
        grid.grid_cols = 3;
        s.Add_Key(grid);                                            // element 1
        s.Add_Key(Key("Side", "Cell", 22, 0, "20#CS", "IE_CH#SD"));   // 2: x 50-58
        s.Add_Key(Key("Hidden", "Cell", -24, 0, "30#CS", "IE_CH#SD"));  // 3
        s.Add_Key(Key("High", "Level2", 0, 18, "40#CS", "IE_CH#SD"));  // 4: y 39-45
        s.Add_Key(Key("Under", "Cell", -22, 16, "50#CS", "IE_CH#SD"));  // 5, covered by 6
        s.Add_Key(Key("Over", "Cell", -22, 16, "60#CS", "IE_CH#SD"));   // 6
        s.Add_Key(Key("Digit", "Cell", 0, -16, "IE_CH#SD", ""));  // 7: shows, writes nothing
        t.Load(s);
        t.El(3).visible = 0;
        Key_Targets(t.e, list);
    }
    int32_t Find(int32_t element, int32_t instance) const {
        for (int32_t i = 0; i < list.count; ++i) {
            if (list.target[i].element == element && list.target[i].instance == instance) return i;
        }
        return -1;
    }
};

TEST(PanelFocus, ReachesExactlyTheKeysAPressCanHit) {
    Focus_Panel p;
    EXPECT_EQ(p.list.count, 6 + 1 + 1 + 1) << "grid cells, side key, level-2 key, top key";
    for (int32_t n = 1; n <= 6; ++n) EXPECT_GE(p.Find(1, n), 0) << n;
    EXPECT_GE(p.Find(2, 1), 0);
    EXPECT_GE(p.Find(4, 1), 0);
    EXPECT_EQ(p.Find(3, 1), -1) << "hidden";
    EXPECT_EQ(p.Find(5, 1), -1) << "covered by a later key";
    EXPECT_GE(p.Find(6, 1), 0);
    EXPECT_EQ(p.Find(7, 1), -1) << "a press on it would change nothing";
    const Key_Target& fifth = p.list.target[p.Find(1, 5)];
    EXPECT_EQ(fifth.left, 28);
    EXPECT_EQ(fifth.top, 24);
    EXPECT_EQ(fifth.width, 8);
    EXPECT_EQ(fifth.height, 8);
    // While a backup runs only keys of click level 2 and above take presses.
    p.t.e.yuv2_input.YUV2_Base_EN_Mod = 2;
    Key_Targets(p.t.e, p.list);
    ASSERT_EQ(p.list.count, 1);
    EXPECT_EQ(p.list.target[0].element, 4);
}

TEST(PanelFocus, ArrowsMoveToTheNearestKeyThatWay) {
    Focus_Panel p;
    struct Case {
        int32_t from_element, from_instance;
        Focus_Step step;
        int32_t to_element, to_instance;
    } const cases[] = {
        {1, 1, Focus_Step::Right, 1, 2},
        {1, 2, Focus_Step::Down, 1, 5},
        {1, 5, Focus_Step::Left, 1, 4},
        {1, 6, Focus_Step::Up, 1, 3},
        {1, 3, Focus_Step::Right, 2, 1},  // out of the grid to the key beside it
        {2, 1, Focus_Step::Right, 2, 1},  // nothing further: the focus stays
        {1, 1, Focus_Step::Up, 1, 1},
        {1, 5, Focus_Step::Down, 4, 1},
        {1, 4, Focus_Step::Left, 6, 1},
        {2, 1, Focus_Step::Left, 1, 3},   // the row it came from, not the one below
    };
    for (const Case& c : cases) {
        const int32_t from = p.Find(c.from_element, c.from_instance);
        ASSERT_GE(from, 0);
        const int32_t to = Key_Focus_Step(p.list, from, c.step);
        ASSERT_GE(to, 0);
        EXPECT_EQ(p.list.target[to].element, c.to_element)
            << c.from_element << "/" << c.from_instance << " step " << static_cast<int>(c.step);
        EXPECT_EQ(p.list.target[to].instance, c.to_instance)
            << c.from_element << "/" << c.from_instance << " step " << static_cast<int>(c.step);
    }
    // With nothing focused every step starts at the top-left key; End goes
    // to the bottom-right one.
    const int32_t first = Key_Focus_Step(p.list, -1, Focus_Step::Down);
    EXPECT_EQ(first, p.Find(1, 1));
    EXPECT_EQ(Key_Focus_Step(p.list, first, Focus_Step::Last), p.Find(4, 1));
    Key_Target_List empty;
    EXPECT_EQ(Key_Focus_Step(empty, -1, Focus_Step::First), -1);
}

TEST(PanelFocus, AKeyThatWentIsReplacedByTheNearestOne) {
    Focus_Panel p;
    EXPECT_EQ(Key_Focus_Find(p.list, 1, 4, 0, 0), p.Find(1, 4));
    // Key 2 is hidden now: the focus goes to the key nearest its centre.
    p.t.El(2).visible = 0;
    Key_Targets(p.t.e, p.list);
    EXPECT_EQ(p.Find(2, 1), -1);
    EXPECT_EQ(Key_Focus_Find(p.list, 2, 1, 54, 26), p.Find(1, 6));
}

TEST(PanelFocus, EnterPressesAndReleasesTheFocusedKeyAsThePointerDoes) {
    Focus_Panel p;
    const Key_Target& cell = p.list.target[p.Find(1, 5)];
    Key_Focus_Press(p.t.e, cell);
    EXPECT_EQ(p.t.e.UI_Main_Doing.IE_CH, 14) << "10 + 5 - 1";
    EXPECT_EQ(p.t.e.mcc_Press, 1);
    EXPECT_EQ(p.t.e.yuv2_input.Mov.element, 1) << "the hover look follows";
    EXPECT_EQ(p.t.e.yuv2_input.Mov.instance, 5);
    const int32_t releases = p.t.e.yuv2_input.release_calls;
    Key_Focus_Release(p.t.e, cell);
    EXPECT_EQ(p.t.e.mcc_Press, 0);
    EXPECT_EQ(p.t.e.yuv2_input.release_calls, releases + 1);
}

}  // namespace
}  // namespace vistrel
