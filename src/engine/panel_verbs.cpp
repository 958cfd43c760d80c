/*
 * Offers the panel's skin, painting, variables, pointer and keyboard focus as calls on the engine.
 * The keyboard state lives in the caller's Panel_Focus: calls that need the focused key rebuild
 * the list of reachable keys and look it up again, because the panel may have changed since. A
 * press is paired with its release through key_down and the remembered key. The time fields work
 * on top of the same focus and keep their partly typed digits in it.
 */
#include "engine/panel_verbs.h"

#include <cstdio>

#include "engine/engine.h"
#include "skin/UI_A_Variable.h"
#include "skin/UI_Key_C.h"
#include "skin/YUV2.h"
#include "skin/YUV2_Input.h"
#include "skin/YUV2_Paint.h"

namespace vistrel {

// Only the pointers are kept, so the context must stay valid for as long as the sink is set.
void Panel_Diagnostics_To(Engine& e, void (*sink)(void* context, const char* line), void* context) {
    e.diagnostic_sink = sink;
    e.diagnostic_context = context;
}

Panel_Load Load_Panel_Skin(Engine& e, const char* path, Panel_Size& size) {
    // snprintf returns the length the whole path needs, so a result equal to the buffer size is
    // already too long: 256 bytes hold 255 characters and the NUL. Such a path is refused before
    // the panel's state is reset.
    if (std::snprintf(e.YUV2_FileName, sizeof e.YUV2_FileName, "%s", path) >=
        static_cast<int>(sizeof e.YUV2_FileName)) {
        return Panel_Load::Path_Too_Long;
    }
    // The same steps in the same order as at start-up in INET_FormCreate.
    e.yuv2_paint.Bef_Mov = {-2, -2};
    Init_UI_Main_Doing(e);
    Load_YUV2(e, e.YUV2_FileName);
    // The first list entry tells whether the skin loaded; `size` is written only if it did.
    const Add_YUV2_list_STRUCT_H& panel = e.yuv2.Ctrl_YUV2.list[0];
    if (panel.active != 1) return Panel_Load::Not_Loaded;
    size = {panel.width, panel.height, panel.count};
    return Panel_Load::Loaded;
}

// Timer10ms_Loop and Video_Step set this pointer again from the window, so it holds only until
// either runs.
void Set_Panel_Pixels(Engine& e, uint8_t* rgba) {
    e.YUV_ptr = rgba;
}

bool Paint_Panel(Engine& e) {
    // The paint counter is compared before and after, which tells whether Paint_YUV2 really
    // painted.
    const int32_t before = e.yuv2_paint.paints;
    Paint_YUV2(e, 1);
    return e.yuv2_paint.paints != before;
}

namespace {

// The variable by name: a binding name first, then the few unbound ones that
// change how the panel looks.
bool Find_Variable(Engine& e, const std::string& name, UI_Var_Ref& v) {
    for (int i = 0; i < kUiMainDoingLinks; ++i) {
        if (name == UI_Main_Doing_Link[i].name) {
            v = Get_Var_Binding(e, name.c_str());
            return true;
        }
    }
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    // Built on each call because the references point into this engine. The number beside each is
    // its entry count, which bounds later writes.
    const struct {
        const char* name;
        UI_Var_Ref ref;
    } extra[] = {
        {"UI_Key_Mode", {&d.UI_Key_Mode, 1}},
        {"UI_Repaint_Req", {&d.UI_Repaint_Req, 1}},
        {"Bar_Pos", {d.Bar_Pos, 3}},
        {"Bar_Value", {d.Bar_Value, 3}},
        {"Mon_Rec_Day", {d.Mon_Rec_Day, 42}},
        {"A_Num", {&d.A_Num, 1}},
        {"Dont_Paint_UI_EN", {&e.yuv2_paint.Dont_Paint_UI_EN, 1}},
        {"YUV2_Base_EN_Mod", {&e.yuv2_input.YUV2_Base_EN_Mod, 1}},
    };
    for (const auto& x : extra) {
        if (name == x.name) {
            v = x.ref;
            return true;
        }
    }
    return false;
}

}  // namespace

int32_t Panel_Variable_Entries(Engine& e, const std::string& name) {
    UI_Var_Ref v;
    // An unknown name gives -1.
    return Find_Variable(e, name, v) ? v.count : -1;
}

Panel_Variable_Write Write_Panel_Variable(Engine& e, const std::string& name, int64_t index,
                                          int32_t value) {
    UI_Var_Ref v;
    if (!Find_Variable(e, name, v)) return Panel_Variable_Write::No_Variable;
    // Checked at 64 bits before the write: Bar_Pos has 3 entries, so 0 to 2 are accepted and 3 is
    // Beyond_End.
    if (index < 0 || index >= v.count) return Panel_Variable_Write::Beyond_End;
    Var_Write(v, index, value);
    return Panel_Variable_Write::Written;
}

void Panel_Pointer_Down(Engine& e, int32_t x, int32_t y) {
    YUV2_View_Mouse_Down(e, x, y);
}

void Panel_Pointer_Moved(Engine& e, int32_t x, int32_t y) {
    YUV2_View_Mouse_Moved(e, x, y);
}

void Panel_Pointer_Up(Engine& e, int32_t x, int32_t y) {
    YUV2_View_Mouse_Up(e, x, y);
}

namespace {

// Rebuilds the reachable keys and finds the focused one among them.
int32_t Refresh_Focus(Engine& e, Panel_Focus& f) {
    Key_Targets(e, *f.targets);
    // A negative element means that nothing has been focused yet.
    if (f.focus.element < 0) return -1;
    const int32_t i = Key_Focus_Find(*f.targets, f.focus.element, f.focus.instance,
                                     f.focus.Centre_X(), f.focus.Centre_Y());
    // The stored copy is renewed from the fresh list; when the key is not found, the old focus
    // stays as it was.
    if (i >= 0) f.focus = f.targets->target[i];
    return i;
}

}  // namespace

// Falls back to the first reachable key when the focused one is gone, and fails only if that step
// finds none.
bool Panel_Focused_Key(Engine& e, Panel_Focus& f, Key_Target& out) {
    int32_t i = Refresh_Focus(e, f);
    if (i < 0) {
        i = Key_Focus_Step(*f.targets, -1, Focus_Step::First);
        if (i < 0) return false;
        f.focus = f.targets->target[i];
    }
    out = f.focus;
    return true;
}

bool Panel_Move_Focus(Engine& e, Panel_Focus& f, Focus_Step step) {
    const int32_t from = Refresh_Focus(e, f);
    // `from` may be -1 here, when no focused key was found.
    const int32_t to = Key_Focus_Step(*f.targets, from, step);
    if (to < 0) return false;
    f.focus = f.targets->target[to];
    // The panel's own hover look follows the focus.
    if (!f.key_down) YUV2_View_Mouse_Moved(e, f.focus.Centre_X(), f.focus.Centre_Y());
    return true;
}

bool Panel_Press_Focused(Engine& e, Panel_Focus& f) {
    Key_Target key;
    if (f.key_down || !Panel_Focused_Key(e, f, key)) return false;
    // Kept apart from the focus, which may move while the key is down; the release must go to the
    // key that was pressed.
    f.pressed = key;
    f.key_down = true;
    Key_Focus_Press(e, key);
    return true;
}

bool Panel_Release_Focused(Engine& e, Panel_Focus& f) {
    if (!f.key_down) return false;
    f.key_down = false;
    Key_Focus_Release(e, f.pressed);
    return true;
}

namespace {

// The time field under the ring (0: none) and the way its key steps.
int32_t Focused_Time_Field(Engine& e, Panel_Focus& f, int32_t* way) {
    Key_Target key;
    // While a key is held no field is reported, so digits and arrows do nothing until its release.
    if (f.key_down || !Panel_Focused_Key(e, f, key)) return 0;
    return Month_Time_Field_Of(e, key, way);
}

}  // namespace

bool Panel_On_Time_Field(Engine& e, Panel_Focus& f) {
    return Focused_Time_Field(e, f, nullptr) != 0;
}

bool Panel_Time_Field_Digit(Engine& e, Panel_Focus& f, char digit) {
    const int32_t field = Focused_Time_Field(e, f, nullptr);
    return field != 0 && Month_Type_Digit(e, f.typing, field, digit);
}

bool Panel_Time_Field_Arrow(Engine& e, Panel_Focus& f, Focus_Step step) {
    int32_t way = 0;
    const int32_t field = Focused_Time_Field(e, f, &way);
    if (field == 0) return false;
    // From field 3, Left looks for field 2 and Right for field 4. If there is no such key, the
    // focus and the typed digits stay.
    if (step == Focus_Step::Left || step == Focus_Step::Right) {
        // Along the row: the next field's key of the same way, past the
        // slider above it that lies nearer.
        const int32_t next =
            Month_Step_Key_Of(e, *f.targets, field + (step == Focus_Step::Left ? -1 : +1), way);
        if (next < 0) return false;
        f.typing = Month_Typing{};
        f.focus = f.targets->target[next];
        return true;
    }
    if (step != Focus_Step::Up && step != Focus_Step::Down) return false;
    // Up and Down stay in the field but may change key: Down on its +1 key goes to its -1 key.
    const int32_t to = Month_Step_Key_Of(e, *f.targets, field, step == Focus_Step::Up ? +1 : -1);
    if (to < 0) return false;
    f.typing = Month_Typing{};
    f.focus = f.targets->target[to];
    // One step per press, the keyboard's own repeat giving the next ones.
    Key_Focus_Press(e, f.focus);
    // Press and release both happen here, so key_down stays false and no later release is owed.
    Key_Focus_Release(e, f.focus);
    return true;
}

}  // namespace vistrel
