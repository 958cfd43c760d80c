#include "net/standins.h"

#include "net/net_state.h"

namespace vistrel {

int INet_BackUp_Data(Net_State& e, PLAY_PIVOT_STRUCT_H& /*player*/) {
    ++e.standins.INet_BackUp_Data.count;
    return 1;
}

void INet_Backup_State_Change(Net_State& e, PLAY_PIVOT_STRUCT_H* /*player*/, int32_t state) {
    Standin_Calls& c = e.standins.INet_Backup_State_Change;
    ++c.count;
    c.args[0] = state;
}

void INet_BackUp_Prepare(Net_State& e, const char* /*path*/) {
    ++e.standins.INet_BackUp_Prepare.count;
}

}  // namespace vistrel
