// The name grammar of key inputs and outputs and their binding to the page
// variables.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "skin_fixture.h"

namespace vistrel {
namespace {

using testing::Key_Def;
using testing::Panel_Skin;
using testing::Skin_Writer;
using testing::SkinFixture;

// A missing or too short suffix gives the character '0' in each place, so the result has three
// letters for every name, even the empty one. A two-letter suffix is padded on the right: "16#CS"
// gives "CS0".
TEST(SkinBinding, SuffixLettersFollowTheNameGrammar) {
    struct Case {
        const char* name;
        const char* letters;
    } const cases[] = {
        {"IE_CH#ADN", "ADN"}, {"Cent_X#SDX", "SDX"}, {"IE_Page2#SD", "SD0"},
        {"16#CS", "CS0"},     {"NoSuffix", "000"},   {"#SD", "SD0"},
        {"AB", "000"},        {"", "000"},           {"x#S", "000"},  // one letter is not a suffix
    };
    for (const Case& c : cases) {
        char out[3];
        Name_Suffix_Letters(c.name, out);
        // The buffer holds exactly three letters with no terminator, so the string is built with
        // an explicit length.
        EXPECT_EQ(std::string(out, 3), c.letters) << c.name;
    }
}

// Builds one key with the given input and output names and returns its element.
const UI_KEY_C_STRUCT_H& Bind(SkinFixture& t, const char* input, const char* output) {
    Skin_Writer s = Panel_Skin(64, 48, 0x40);
    s.Add_Image({"Sheet", 8, 8, 100, 22});
    Key_Def k{"Key", "Sheet", "Root"};
    k.input = input;
    k.output = output;
    s.Add_Key(k);
    t.Load(s);
    // The root panel takes element 0, so the first key added is element 1. The returned reference
    // points into the fixture, which must outlive it.
    return t.El(1);
}

TEST(SkinBinding, ElementsBindInputsAndOutputsByTheirLetters) {
    SkinFixture t;
    const UI_KEY_C_STRUCT_H& el = Bind(t, "IE_CH#ADN", "Cent_X#SDX");
    // Input and output letters are interleaved, input first: A D N and S D X become A S, D D, N X.
    EXPECT_EQ(std::string(el.letters, 6), "ASDDNX");
    // The letter A leads to the 16-entry array IE_CH_A. The same stem with S, as in "IE_CH#SD", is
    // a different table name and leads to the scalar IE_CH.
    EXPECT_EQ(el.input.address, t.e.UI_Main_Doing.IE_CH_A);
    EXPECT_EQ(el.input.count, 16);
    EXPECT_EQ(el.output.address, &t.e.UI_Main_Doing.Cent_X);
    EXPECT_EQ(el.output.count, 1);
}

TEST(SkinBinding, AConstantInputBindsNoVariableAndReadsItsDigits) {
    SkinFixture t;
    const UI_KEY_C_STRUCT_H& el = Bind(t, "16#CS", "IE_CH#SD");
    EXPECT_EQ(el.letters[kIn1], 'C');
    EXPECT_EQ(el.input.address, nullptr);
    EXPECT_EQ(Var_To_Int(t.e, 1), 16);
    EXPECT_EQ(el.output.address, &t.e.UI_Main_Doing.IE_CH);
}

TEST(SkinBinding, AnOutputWithoutTwoLettersAndAnInputOtherThanSOrAStayUnbound) {
    SkinFixture t;
    // The input has two letters, but X is neither S nor A, and the output has no suffix at all.
    // Both addresses stay null, unlike an unknown name with valid letters, which gets the error
    // variable.
    const UI_KEY_C_STRUCT_H& el = Bind(t, "IE_CH#XD", "IE_CH");
    EXPECT_EQ(el.input.address, nullptr);
    EXPECT_EQ(el.output.address, nullptr);
}

TEST(SkinBinding, UnknownNamesShareTheErrorVariable) {
    SkinFixture t;
    Skin_Writer s = Panel_Skin(64, 48, 0x40);
    s.Add_Image({"Sheet", 8, 8, 100, 22});
    Key_Def a{"A", "Sheet", "Root"};
    a.output = "Nothing#SD";
    Key_Def b{"B", "Sheet", "Root"};
    b.input = "Unknown#SD";
    s.Add_Key(a);
    s.Add_Key(b);
    t.Load(s);
    int32_t* err = &t.e.UI_Main_Doing.Get_Var_Address_Err;
    EXPECT_EQ(t.El(1).output.address, err);
    EXPECT_EQ(t.El(2).input.address, err);
    // The spare variable counts as one entry, so an access by instance is bounded as for a scalar.
    EXPECT_EQ(t.El(2).input.count, 1);
    EXPECT_EQ(Get_Var_Address(t.e, "ie_page2#SD"), err) << "names are case-sensitive";
}

TEST(SkinBinding, EveryTableNameReachesItsOwnFieldExceptTheTwoSharedPairs) {
    SkinFixture t;
    const auto* lo = reinterpret_cast<const uint8_t*>(&t.e.UI_Main_Doing);
    const auto* hi = lo + sizeof t.e.UI_Main_Doing;
    std::map<const int32_t*, std::string> owner;
    std::set<std::string> shared;
    for (int i = 0; i < kUiMainDoingLinks; ++i) {
        const char* name = UI_Main_Doing_Link[i].name;
        const UI_Var_Ref v = Get_Var_Binding(t.e, name);
        const auto* p = reinterpret_cast<const uint8_t*>(v.address);
        // Entries are four bytes wide, so this checks that the whole array, not just its first
        // entry, lies inside the structure.
        ASSERT_TRUE(p >= lo && p + v.count * 4 <= hi) << name;
        EXPECT_NE(v.address, &t.e.UI_Main_Doing.Get_Var_Address_Err) << name;
        // A second name for the same address leaves the first owner in place, so the pair is
        // recorded as "earlier=later" in table order.
        auto [it, fresh] = owner.emplace(v.address, name);
        if (!fresh) shared.insert(it->second + "=" + name);
    }
    // Comparing the whole set makes the test fail both when a new name shares a field and when one
    // of these pairs stops sharing.
    EXPECT_EQ(shared, (std::set<std::string>{"MOD#SDZ=MOD#SD", "Dm_SPre#ADN=Dm_SPre#AD"}));
    // Spot checks of shapes the pages rely on.
    const struct {
        const char* name;
        const int32_t* field;
        int count;
    } expected[] = {
        {"IE_Page#ADN", t.e.UI_Main_Doing.IE_Page, 4},
        {"IE_Page2#SD", &t.e.UI_Main_Doing.IE_Page2, 1},
        {"IE_CH2#ADN", t.e.UI_Main_Doing.IE_CH2_A, 8},
        {"IE_Data#ADN", t.e.UI_Main_Doing.IE_Data, 48},
        {"Mon_Day#AD", t.e.UI_Main_Doing.Mon_Day, 42},
        {"Alarm_En#ADN", t.e.UI_Main_Doing.Alarm_En, 256},
        {"SD_IO5#SDC", &t.e.UI_Main_Doing.SD_IO5, 1},
        {"IO_SPD_UI#SDC", &t.e.UI_Main_Doing.IO_SPD_UI, 1},
        {"VS_CH_Pos#SD", &t.e.UI_Main_Doing.VS_CH_Pos, 1},
    };
    for (const auto& x : expected) {
        const UI_Var_Ref v = Get_Var_Binding(t.e, x.name);
        EXPECT_EQ(v.address, x.field) << x.name;
        EXPECT_EQ(v.count, x.count) << x.name;
    }
    EXPECT_EQ(std::strcmp(UI_Main_Doing_Link[0].name, "IE_Page#ADN"), 0);
    EXPECT_EQ(std::strcmp(UI_Main_Doing_Link[kUiMainDoingLinks - 1].name, "VS_CH_Pos#SD"), 0);
}

TEST(SkinBinding, AChildOfAnInstancedParentIsVisitedForEveryParentInstance) {
    SkinFixture t;
    Skin_Writer s = Panel_Skin(64, 48, 0x40);
    s.Add_Image({"Sheet", 8, 8, 100, 22});
    Key_Def grid{"Grid", "Sheet", "Root"};
    grid.instances = 16;
    grid.grid_cols = 4;
    s.Add_Key(grid);
    s.Add_Key({"Label", "Sheet", "Grid"});
    t.Load(s);
    // The label has one instance of its own but carries its parent's 16, which is what makes it
    // visited once per grid cell.
    EXPECT_EQ(t.El(2).parent_instances, 16);
    EXPECT_EQ(t.El(2).instances, 1);
}

TEST(SkinBinding, VariableAccessByInstanceStaysInsideTheField) {
    SkinFixture t;
    const UI_Var_Ref ch = Get_Var_Binding(t.e, "IE_CH#ADN");
    // Indexes here are 0-based, so with 16 entries the valid range is 0 to 15.
    Var_Write(ch, 15, 7);
    Var_Write(ch, 16, 9);  // one past the end: dropped
    Var_Write(ch, -1, 9);
    EXPECT_EQ(t.e.UI_Main_Doing.IE_CH_A[15], 7);
    EXPECT_EQ(t.e.UI_Main_Doing.IE_CH2_A[0], 0);
    int32_t v = 42;
    EXPECT_FALSE(Var_Read(ch, 16, v));
    // A refused read returns false and leaves the caller's value untouched.
    EXPECT_EQ(v, 42);
    EXPECT_TRUE(Var_Read(ch, 15, v));
    EXPECT_EQ(v, 7);
    // An empty reference has no address and reads as 0 instead of being dereferenced.
    EXPECT_EQ(Var_Value(UI_Var_Ref{}), 0);
}

TEST(SkinBinding, StartUpEmptiesTheMatchFieldsAndRunsThePageInitialisersInOrder) {
    SkinFixture t;  // ran Init_UI_Main_Doing once
    // Every list entry must start at -1, because 0 is a valid element index, that of the root.
    for (const Add_YUV2_list_STRUCT_H& l : t.e.yuv2.Ctrl_YUV2.list) {
        EXPECT_EQ(l.owner, -1);
        EXPECT_EQ(l.spare, -1);
        EXPECT_EQ(l.match_a, -1);
        EXPECT_EQ(l.match_b, -1);
    }
    // The dome's, the month's and the main page's start-up values.
    EXPECT_EQ(t.e.UI_Main_Doing.Dm_SCh[99], 16);
    EXPECT_EQ(t.e.UI_Main_Doing.Bar_Value[2], 5);
    EXPECT_EQ(t.e.UI_Main_Doing.Mon_B_T_T - t.e.UI_Main_Doing.Mon_B_F_T, 5);
    EXPECT_NE(t.e.UI_Main_Doing.Mon_Y, 0);
    EXPECT_EQ(t.e.UI_Main_Doing.IE_DOING, 16);
    EXPECT_EQ(t.e.UI_Main_Doing.IE_Page[0], -1);
}

}  // namespace
}  // namespace vistrel
