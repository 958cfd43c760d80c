// The engine's verbs for the calendar: asking the recorder which days of a month or half hours of
// a day hold a camera's recordings (as the month calendar and the day bar do), and reading the
// answer once it came.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/A_Function.h"  // Time_Struct_HEADER, exposed as a value type

namespace vistrel {

struct Engine;

enum class Recordings_Kind {
    Month_Days,      // the 42 days of the month calendar's grid, one flag a day
    Day_Half_Hours,  // the 48 half hours of a day, one flag each
};

// One question to the recorder and where its answer is awaited.
struct Recordings_Question {
    Recordings_Kind kind = Recordings_Kind::Day_Half_Hours;
    uint32_t camera = 0;   // 0-based
    uint32_t request = 0;  // the time the window is asked around
    uint32_t first = 0;    // the stamp of the first flag's day or half hour
    // The recorder's answers and refusals of this kind before it was asked.
    uint32_t answers_before = 0;
    uint32_t refused_before = 0;
};

enum class Recordings_State {
    Waiting,
    Answered,
    Refused,  // the recorder answered for another time or camera; `refusal` says which
};

struct Recordings_Answer {
    Recordings_State state = Recordings_State::Waiting;
    std::string refusal;         // "for another camera" and the like, when refused
    uint32_t first = 0;          // the stamp of flag 0
    uint32_t cell_s = 0;         // seconds a flag stands for: a day or a half hour
    std::vector<int32_t> flags;  // non-zero where recordings are; filled once answered
};

// Asks for the recording flags of the month of `t` (the calendar's own grid for that month, as
// the panel shows it; this moves the panel's month grid there) or of the day of `t`, on `camera`.
Recordings_Question Ask_Recordings(Engine& e, Recordings_Kind kind, uint32_t camera,
                                   const Time_Struct_HEADER& t);
// Asks the same again (after a reconnection, in the new session); the answer awaited stays the
// first that comes after the first asking.
void Ask_Recordings_Again(Engine& e, const Recordings_Question& question);
// Whether the answer came, and the flags once it did.
Recordings_Answer Read_Recordings(const Engine& e, const Recordings_Question& question);

}  // namespace vistrel
