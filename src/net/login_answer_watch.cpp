/*
 * Measures how long a sent login head has waited and hands an overdue connection to
 * ILAN_Connection_Lost, which closes the socket and resets the login state.
 */
#include "net/login_answer_watch.h"

#include "core/time_test.h"
#include "net/inet_lan.h"
#include "net/net_state.h"

namespace vistrel {

bool ILAN_Login_Answer_Watch(Net_State& e, ILAN_PIVOT_STRUCT_H& record, uint32_t timeout) {
    if (record.sub_state != 1 || record.login_state != kLoginSent || record.reply_pending == 0)
        return false;
    const uint32_t now = Show_Clock_Time(Stop_C_Time(e.clocks, e.time, 1));
    if (now - record.send_time < timeout) return false;
    ILAN_Connection_Lost(e, record, kIlanFaultLoginTimeout);
    return true;
}

}  // namespace vistrel
