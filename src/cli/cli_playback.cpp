#include "cli/cli_playback.h"

#include <cstdio>

#include "engine/inet_main.h"

namespace vistrel::cli {

namespace {

constexpr int kAnswerLimitMs = 10000;

bool Valid_Date(const Time_Struct_HEADER& t) {
    // The month is checked before Month_Date is called, so that call gets a month from 1 to 12.
    return t.year >= 2000 && t.year <= 2099 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= Month_Date(t.year, t.month);
}

bool Valid_Time(const Time_Struct_HEADER& t) {
    return t.hour <= 23 && t.minute <= 59 && t.second <= 59;
}

// Reads exactly the pattern's fields; trailing text makes it fail.
template <int N>
bool Scan(const char* text, const char* format, unsigned (&v)[N]) {
    int used = 0;
    int got = 0;
    if constexpr (N == 2) got = std::sscanf(text, format, &v[0], &v[1], &used);
    if constexpr (N == 3) got = std::sscanf(text, format, &v[0], &v[1], &v[2], &used);
    if constexpr (N == 6) {
        got = std::sscanf(text, format, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &used);
    }
    // sscanf does not count %n in its result. "2024-05x" yields both numbers, but text[used] is
    // then 'x', so it fails.
    return got == N && text[used] == '\0';
}

uint16_t U16(unsigned v) {
    // A plain cast would keep the low 16 bits and turn 67560 into 2024; the clamped 65535 fails
    // the range checks instead.
    return static_cast<uint16_t>(v > 65535 ? 65535 : v);
}

}  // namespace

bool Parse_Month(const char* text, Time_Struct_HEADER& t) {
    unsigned v[2] = {};
    if (!Scan(text, "%4u-%2u%n", v)) return false;
    t = Time_Struct_HEADER{U16(v[0]), U16(v[1]), 1, 0, 0, 0};
    return Valid_Date(t);
}

bool Parse_Day(const char* text, Time_Struct_HEADER& t) {
    unsigned v[3] = {};
    if (!Scan(text, "%4u-%2u-%2u%n", v)) return false;
    t = Time_Struct_HEADER{U16(v[0]), U16(v[1]), U16(v[2]), 0, 0, 0};
    return Valid_Date(t);
}

bool Parse_Date_Time(const char* text, Time_Struct_HEADER& t) {
    unsigned v[6] = {};
    if (!Scan(text, "%4u-%2u-%2u %2u:%2u:%2u%n", v)) return false;
    t = Time_Struct_HEADER{U16(v[0]), U16(v[1]), U16(v[2]), U16(v[3]), U16(v[4]), U16(v[5])};
    return Valid_Date(t) && Valid_Time(t);
}

std::string Ask_Recordings(Cli_Client& client, Recordings_Kind kind, uint32_t camera,
                           const Time_Struct_HEADER& t, Recordings_Answer& answer) {
    Engine& e = *client.engine;
    const Recordings_Question question = Ask_Recordings(e, kind, camera, t);
    const uint64_t deadline_us = client.time.wall_us() + kAnswerLimitMs * 1000ull;
    for (;;) {
        answer = Read_Recordings(e, question);
        if (answer.state == Recordings_State::Answered) return "";
        if (answer.state == Recordings_State::Refused) {
            return "the recorder at " + client.target + " answered " + answer.refusal +
                   ": its answer was refused";
        }
        if (client.time.wall_us() >= deadline_us) {
            return "the recorder at " + client.target +
                   " did not say which times hold recordings within 10 seconds";
        }
        Timer10ms_Loop(e);
        if (!Fault_Message(e).empty()) {
            // Asked again of the recorder once it is back, in the same session's terms.
            if (std::string problem = Reconnect(client, deadline_us); !problem.empty())
                return problem;
            Ask_Recordings_Again(e, question);
        }
        Pause_Tick();
    }
}

}  // namespace vistrel::cli
