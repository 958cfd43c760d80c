// The engine's verbs for the control panel: loading the skin and painting the
// panel into the window's pixels, the pointer at a point of the panel, the
// keyboard's focus ring and the calendar's time fields, and what the panel
// shows that the window's overlays follow. The panel's own key handling still
// runs through the skin: these verbs are the seam the window and the CLI
// call instead of the skin's functions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Exposed as value types: a key's rectangle on the panel (Key_Target), the
// keys the keyboard can reach (Key_Target_List), the ways the focus ring
// steps (Focus_Step) and what has been typed into a calendar time field
// (Month_Typing).
#include "skin/Month_Time_Keys.h"
#include "skin/YUV2_Key_Focus.h"

namespace vistrel {

struct Engine;

// The panel a loaded skin paints: its root picture's size and its keys.
struct Panel_Size {
    int32_t width = 0;
    int32_t height = 0;
    int32_t keys = 0;
};

enum class Panel_Load {
    Loaded,
    Path_Too_Long,  // longer than the engine's skin file name holds
    Not_Loaded,     // missing or not a skin
};

// Where the engine's diagnostic lines go while no session runs (a tool that
// only paints the panel); standard error when null.
void Panel_Diagnostics_To(Engine& e, void (*sink)(void* context, const char* line), void* context);

// The panel's start-up as the client does it: the skin at `path` is loaded
// and the page variables take their first values. `size` is filled when loaded.
Panel_Load Load_Panel_Skin(Engine& e, const char* path, Panel_Size& size);

// The RGBA pixels the panel is painted into (the window's panel buffer).
void Set_Panel_Pixels(Engine& e, uint8_t* rgba);
// Paints the whole panel into those pixels. False when nothing was painted.
bool Paint_Panel(Engine& e);

enum class Panel_Variable_Write {
    Written,
    No_Variable,  // no binding and none of the unbound variables that change the look
    Beyond_End,   // the index is past the variable's last entry
};

// The entries of the panel variable `name` (see below), or -1 when there is
// no such variable.
int32_t Panel_Variable_Entries(Engine& e, const std::string& name);
// Writes entry `index` of the panel variable `name`: a binding name first,
// then the few unbound ones that change how the panel looks (UI_Key_Mode,
// Bar_Pos, Mon_Rec_Day, ...).
Panel_Variable_Write Write_Panel_Variable(Engine& e, const std::string& name, int64_t index,
                                          int32_t value);

// The pointer on the panel, in canvas pixels (top-left origin, y down): a
// press, a movement (hover, and drags while pressed) and a release, as the
// panel view's mouse steps.
void Panel_Pointer_Down(Engine& e, int32_t x, int32_t y);
void Panel_Pointer_Moved(Engine& e, int32_t x, int32_t y);
void Panel_Pointer_Up(Engine& e, int32_t x, int32_t y);

// The keyboard on the panel: the focus ring on one key, a key held down by
// Enter or Space, and the digits typed into a calendar time field.
struct Panel_Focus {
    std::unique_ptr<Key_Target_List> targets = std::make_unique<Key_Target_List>();
    Key_Target focus;    // element -1: none yet
    Key_Target pressed;  // the key held down
    bool key_down = false;
    Month_Typing typing;
};

// The key the focus ring is on (after the panel changed, the same key or the
// one nearest where it was; with none yet, the first), or false with no key
// to reach.
bool Panel_Focused_Key(Engine& e, Panel_Focus& f, Key_Target& out);
// Moves the ring one step; the panel's hover look follows it unless a key is
// held. False when it stays.
bool Panel_Move_Focus(Engine& e, Panel_Focus& f, Focus_Step step);
// Enter or Space down: a press at the focused key, held until the release
// (a held key repeats through the panel's own repeat). False when a key is
// already held or none can be reached.
bool Panel_Press_Focused(Engine& e, Panel_Focus& f);
// The release of the held key where it was pressed. False with none held.
bool Panel_Release_Focused(Engine& e, Panel_Focus& f);

// The ring is on a step key of the calendar's hour, minute or second field
// and no key is held.
bool Panel_On_Time_Field(Engine& e, Panel_Focus& f);
// A digit typed on a time field's step key sets that field (two digits
// making a value, as in a spin box). False, nothing done, off a time field.
bool Panel_Time_Field_Digit(Engine& e, Panel_Focus& f, char digit);
// An arrow on a time field's step key: Up and Down step the field once, as
// its step keys do; Left and Right move the ring to the next field's key of
// the same way. False, nothing done, off a time field or at the row's end.
bool Panel_Time_Field_Arrow(Engine& e, Panel_Focus& f, Focus_Step step);

}  // namespace vistrel
