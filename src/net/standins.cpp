#include "net/standins.h"

#include "net/net_state.h"

namespace vistrel {

int INet_BackUp_Data(Net_State& e, PLAY_PIVOT_STRUCT_H& /*player*/) {
    ++e.standins.INet_BackUp_Data.count;
    return 1;
}

void qvrt_socket_close(Net_State& e, ILAN_PIVOT_STRUCT_H& /*connection*/) {
    ++e.standins.qvrt_socket_close.count;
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

namespace {
void Record_Call(Standin_Calls& c, int32_t a0 = 0, int32_t a1 = 0, int32_t a2 = 0, int32_t a3 = 0) {
    ++c.count;
    c.args[0] = a0;
    c.args[1] = a1;
    c.args[2] = a2;
    c.args[3] = a3;
}
}  // namespace

void Init_UI_Main_Month(Net_State& e) {
    Record_Call(e.standins.Init_UI_Main_Month);
}
void Set_UI_Output_Month(Net_State& e) {
    Record_Call(e.standins.Set_UI_Output_Month);
}
void Set_UI_Output_other_Month(Net_State& e, int32_t code, int32_t x, int32_t y) {
    Record_Call(e.standins.Set_UI_Output_other_Month, code, x, y);
}
void SET_Month(Net_State& e, int32_t k) {
    Record_Call(e.standins.SET_Month, k);
}

}  // namespace vistrel
