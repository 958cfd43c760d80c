#include "net/standins.h"

#include "net/net_state.h"

namespace vistrel {

int INet_BackUp_Data(Net_State& e, PLAY_PIVOT_STRUCT_H& /*player*/) {
    ++e.standins.INet_BackUp_Data.count;
    return 1;
}

int get_Decode_Audio_Stream(Net_State& e, PLAY_PIVOT_STRUCT_H& /*player*/) {
    ++e.standins.get_Decode_Audio_Stream.count;
    return 1;
}

void Trumpet_Audio_Present(Net_State& e) {
    ++e.standins.Trumpet_Audio_Present.count;
}

void qvrt_socket_close(Net_State& e, ILAN_PIVOT_STRUCT_H& /*connection*/) {
    ++e.standins.qvrt_socket_close.count;
}

void Trumpet_Status_Change(Net_State& e, int32_t shown, int32_t present, int32_t on,
                           int32_t on_last) {
    Standin_Calls& c = e.standins.Trumpet_Status_Change;
    ++c.count;
    c.args[0] = shown;
    c.args[1] = present;
    c.args[2] = on;
    c.args[3] = on_last;
}

void Audio_Key_Reset(Net_State& e) {
    ++e.standins.Audio_Key_Reset.count;
}

void Set_Close_Display_Avout(Net_State& e, int32_t value) {
    Standin_Calls& c = e.standins.Set_Close_Display_Avout;
    ++c.count;
    c.args[0] = value;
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
