// Keyboard focus on the panel: the keys a press can reach right now, each as
// the rectangle a pointer press would land in, a focus that arrow keys move
// between them by place, and a press and release at the focused key's centre,
// so the keyboard drives the panel exactly as the pointer does.
#pragma once

#include <cstdint>

namespace vistrel {

struct Skin_State;

struct Key_Target {
    int32_t element = -1;
    int32_t instance = -1;  // as the hit test reports it
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t Centre_X() const { return left + width / 2; }
    int32_t Centre_Y() const { return top + height / 2; }
};

constexpr int32_t kKeyTargets = 512;

struct Key_Target_List {
    Key_Target target[kKeyTargets];
    int32_t count = 0;
};

// Every key instance whose centre the hit test gives to that key (so a key
// hidden, switched off or covered by another is left out) and whose press
// writes a variable (so a digit or a date glyph is left out), in the table's
// order. Beyond kKeyTargets the rest are left out.
void Key_Targets(Skin_State& e, Key_Target_List& out);

enum class Focus_Step { Left, Right, Up, Down, First, Last };

// The index of the target the step leads to from `from` (-1: none focused
// yet, which leads to the top-left key for every step but Last). Arrows pick
// the nearest key whose centre lies that way, an offset across the way (to
// the key's nearest edge) counting double; with none that way the focus
// stays.
int32_t Key_Focus_Step(const Key_Target_List& list, int32_t from, Focus_Step step);

// The target that is `element`/`instance`, else the one whose centre lies
// nearest (x, y); -1 for an empty list.
int32_t Key_Focus_Find(const Key_Target_List& list, int32_t element, int32_t instance, int32_t x,
                       int32_t y);

// A press or release at the target's centre, as the pointer's.
void Key_Focus_Press(Skin_State& e, const Key_Target& target);
void Key_Focus_Release(Skin_State& e, const Key_Target& target);

}  // namespace vistrel
