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

void VDTT_Command(Net_State& e, uint32_t user, uint32_t /*operation*/, uint32_t access,
                  uint32_t area, uint32_t /*offset*/, uint32_t length) {
    Standin_Calls& c = e.standins.VDTT_Command;
    ++c.count;
    c.args[0] = static_cast<int32_t>(user);
    c.args[1] = static_cast<int32_t>(access);
    c.args[2] = static_cast<int32_t>(area);
    c.args[3] = static_cast<int32_t>(length);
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

void Video_Title_Apply(Net_State& e, int32_t connection) {
    Standin_Calls& c = e.standins.Video_Title_Apply;
    ++c.count;
    c.args[0] = connection;
}

}  // namespace vistrel
