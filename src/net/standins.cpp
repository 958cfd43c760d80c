/*
 * Records each call in Net_State::standins by raising its count and, for two of the three
 * functions, storing arguments; nothing is sent or closed.
 */
#include "net/standins.h"

#include "net/net_state.h"

namespace vistrel {

void qvrt_socket_close(Net_State& e, ILAN_PIVOT_STRUCT_H& /*connection*/) {
    ++e.standins.qvrt_socket_close.count;
}

void VDTT_Command(Net_State& e, uint32_t user, uint32_t /*operation*/, uint32_t access,
                  uint32_t area, uint32_t /*offset*/, uint32_t length) {
    Standin_Calls& c = e.standins.VDTT_Command;
    ++c.count;
    c.args[0] = static_cast<int32_t>(user);
    // The operation and offset are not kept, so args[1] is the access.
    c.args[1] = static_cast<int32_t>(access);
    c.args[2] = static_cast<int32_t>(area);
    c.args[3] = static_cast<int32_t>(length);
}

void Video_Title_Apply(Net_State& e, int32_t connection) {
    Standin_Calls& c = e.standins.Video_Title_Apply;
    ++c.count;
    c.args[0] = connection;
}

}  // namespace vistrel
