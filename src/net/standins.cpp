#include "net/standins.h"

#include "net/net_state.h"

namespace vistrel {

int INet_BackUp_Data(Net_State& e, PLAY_PIVOT_STRUCT_H& /*player*/) {
    ++e.standins.INet_BackUp_Data.count;
    return 1;
}

void VDTT_Command(Net_State& e, uint32_t user, uint32_t /*operation*/, uint32_t access,
                  uint32_t area, uint32_t /*offset*/, uint32_t length) {
    Standin_Calls& c = e.standins.VDTT_Command;
    ++c.count;
    c.args[0] = static_cast<int32_t>(user);
    c.args[1] = static_cast<int32_t>(access);
    c.args[2] = static_cast<int32_t>(area);
    c.args[3] = static_cast<int32_t>(length);
}

void INet_Backup_State_Change(Net_State& e, PLAY_PIVOT_STRUCT_H* /*player*/, int32_t state) {
    Standin_Calls& c = e.standins.INet_Backup_State_Change;
    ++c.count;
    c.args[0] = state;
}

void INet_BackUp_Prepare(Net_State& e, const char* /*path*/) {
    ++e.standins.INet_BackUp_Prepare.count;
}

void Video_Title_Apply(Net_State& e, int32_t connection) {
    Standin_Calls& c = e.standins.Video_Title_Apply;
    ++c.count;
    c.args[0] = connection;
}

}  // namespace vistrel
