// What the playback subcommands share: dates and times as the user types
// them (the recorder's local time), and asking the recorder which days of a
// month or half hours of a day hold recordings.
#pragma once

#include <cstdint>
#include <string>

#include "cli/cli_session.h"
#include "core/A_Function.h"
#include "engine/calendar_verbs.h"

namespace vistrel::cli {

// "YYYY-MM", "YYYY-MM-DD" and "YYYY-MM-DD HH:MM:SS", years 2000 to 2099;
// false for anything else, including days a month does not have.
bool Parse_Month(const char* text, Time_Struct_HEADER& t);
bool Parse_Day(const char* text, Time_Struct_HEADER& t);
bool Parse_Date_Time(const char* text, Time_Struct_HEADER& t);

// Asks for the recording flags of the 42 days from the calendar grid of the
// month of `t` or of the 48 half hours of the day of `t` on `camera`
// (0-based) and ticks until the answer came, asking again after a
// reconnection. On success `answer` holds the flags and the stamp of flag 0.
// Returns the problem as the user should read it, or an empty text.
std::string Ask_Recordings(Cli_Client& client, Recordings_Kind kind, uint32_t camera,
                           const Time_Struct_HEADER& t, Recordings_Answer& answer);

}  // namespace vistrel::cli
