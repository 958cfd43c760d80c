// A recorder that takes the connection and never answers the login head would
// leave the client "logging in" for ever: the transport's 60 s answer time-out
// only lets the next packet leave, and no packet but the login may leave
// before the login is answered. The window and the command-line tool run this
// watch after each tick; it ends such a connection with the login time-out fault.
#pragma once

#include <cstdint>

namespace vistrel {

struct Net_State;
struct ILAN_PIVOT_STRUCT_H;

// 15 s, in the hundredths of a millisecond of the record's send time.
constexpr uint32_t kLoginAnswerTimeout = 1500000;

// Ends the connection of `record` with kIlanFaultLoginTimeout when its login head
// has waited `timeout` or more for an answer. Returns true when it did.
bool ILAN_Login_Answer_Watch(Net_State& e, ILAN_PIVOT_STRUCT_H& record,
                             uint32_t timeout = kLoginAnswerTimeout);

}  // namespace vistrel
