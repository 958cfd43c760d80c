// Start-up of all services and the 30 ms service tick that drives them.
#pragma once

#include <cstdint>

namespace vistrel {

struct Engine;

// What INET_FormCreate reports: 0 when it started the services (or found no
// decoders, so that the tick runs over empty state), kStartUpRepeated for a
// second start-up of the same engine, which changes nothing. The callers end
// the process with that status.
constexpr int32_t kStartUpRepeated = 1;

// Starts every service once, in a fixed order.
[[nodiscard]] int32_t INET_FormCreate(Engine& e);
// Opens connection `connection` (only 0 exists) on its record's address and port.
void Connect_Ctrl(Engine& e, int32_t connection, int32_t sub);
// The service tick, run every 30 ms on the main thread; it must not be re-entered.
void Timer10ms_Loop(Engine& e);
// Between two ticks, for a window that shows pictures as soon as they can
// be: takes in an answer that arrived since the tick sent its request (the
// tick's own poll waits only a microsecond for it), dispatches it, runs the
// player and refreshes the video view, as tick steps 3 (main connection), 4,
// 6 and 10 do. Sends nothing, paints no panel; everything else waits for the
// tick.
void Video_Step(Engine& e);

void Timer1_Process(Engine& e);
void Timer3_Process(Engine& e);
void Timer4_Process(Engine& e);
void Timer6_Process(Engine& e);

}  // namespace vistrel
