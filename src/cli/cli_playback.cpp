#include "cli/cli_playback.h"

#include <cstdio>

#include "engine/inet_main.h"
#include "services/pbba_command_service.h"
#include "skin/Month.h"

namespace vistrel::cli {

namespace {

constexpr int kAnswerLimitMs = 10000;
// The request times that make the recorder's window start on the grid's
// first day and on the day's midnight.
constexpr uint32_t kMonthRequestOffset_s = 22 * kSecondsPerDay;
constexpr uint32_t kDayRequestOffset_s = 45000;

bool Valid_Date(const Time_Struct_HEADER& t) {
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
    return got == N && text[used] == '\0';
}

uint16_t U16(unsigned v) {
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

std::string Ask_Recordings(Cli_Client& client, uint32_t kind, uint32_t camera,
                           const Time_Struct_HEADER& t, uint32_t& first) {
    Engine& e = *client.engine;
    const uint32_t stamp = Time_To_Stamp(t);
    uint32_t request = 0;
    if (kind == kPbbaKindMonth) {
        // The calendar's own grid for that month, as the panel shows it.
        Get_Time_Array(e, stamp, 0);
        request = static_cast<uint32_t>(e.UI_Main_Doing.Mon_First_Day) + kMonthRequestOffset_s;
    } else {
        request = stamp - stamp % kSecondsPerDay + kDayRequestOffset_s;
    }
    const PBBA_PIVOT_STRUCT_H& bar = e.pbba.pbba_pivot[0];
    const uint32_t answers = bar.answers[kind];
    const uint32_t refused = bar.refused[kind];
    auto ask = [&] {
        PBBA_Command_Write_Ctrl(e, e.ilan_pivot[0].session_number, kind, kPbbaRead, camera,
                                request);
    };
    ask();
    first = bar.request[kind].start;
    const uint64_t deadline_us = client.time.wall_us() + kAnswerLimitMs * 1000ull;
    while (bar.answers[kind] == answers) {
        if (bar.refused[kind] != refused) {
            return "the recorder at " + client.target + " answered " +
                   PBBA_Refusal_Text(bar.refusal[kind]) + ": its answer was refused";
        }
        if (client.time.wall_us() >= deadline_us) {
            return "the recorder at " + client.target +
                   " did not say which times hold recordings within 10 seconds";
        }
        Timer10ms_Loop(e);
        if (e.ilan_pivot[0].fault != kIlanFaultNone) {
            // Asked again of the recorder once it is back, in the same session's terms.
            if (std::string problem = Reconnect(client, deadline_us); !problem.empty())
                return problem;
            ask();
        }
        Pause_Tick();
    }
    return "";
}

}  // namespace vistrel::cli
