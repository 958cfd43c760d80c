// The page-state record: every variable the panel's keys read and write, and
// the fixed table that binds a key's input or output name to one of them.
#pragma once

#include <cstdint>

namespace vistrel {

struct Skin_State;

// Fields in the order the binding table lists them; all start at 0 and get
// their first values from the page initialisers. Where a name's base is used
// both as an array ("#ADN") and as a scalar ("#SD"), the array field ends in
// "_A". The slider slots are indexed by slider group, 1 or 2 (slot 0 unused).
struct UI_MAIN_DOING_STRUCT_H {
    int32_t UI_Key_Mode;
    int32_t UI_Repaint_Req;
    int32_t Bar_Pos[3];
    int32_t Bar_Value[3];
    int32_t IE_Page[4];
    int32_t IE_Page2;
    int32_t IE_Page3;
    int32_t IE_DOING;
    int32_t IE_M_CH;
    int32_t IE_CH_A[16];
    int32_t IE_CH2_A[8];
    int32_t IE_CH;
    int32_t IE_CH2;
    int32_t IE_Logo;
    int32_t IE_PB_PS;
    int32_t IE_PB_PS2;
    int32_t IE_PB_BT_En[4];
    int32_t IE_SET_T;
    int32_t IE_Month_T;
    int32_t IE_OK;
    int32_t IE_CL;
    int32_t IE_ST;
    int32_t IE_ST2;
    int32_t IE_percentage;
    int32_t Mon_P_N_T;
    int32_t Mon_B_F_T;
    int32_t Mon_B_T_T;
    int32_t IE_Data[48];
    int32_t IE_ST3;
    uint8_t IE_Key_Bytes[4];  // layout code, page, playback control, spare
    int32_t Dm_SPre[100];
    int32_t Dm_SCh[100];
    int32_t Dm_Pre;
    int32_t Dm_Ch;
    int32_t MOD;
    int32_t MOD2;
    int32_t Dm_Cmd;
    int32_t Cent_X;
    int32_t Cent_Y;
    int32_t A_Pan;
    int32_t A_See;
    int32_t SD_IO1;
    int32_t SD_IO2;
    int32_t SD_IO3;
    int32_t SD_IO4;
    int32_t SD_IO5;
    int32_t SD_Mouse;
    int32_t SD_Mouse_Y;
    int32_t SD_Bar;
    int32_t A_Num;
    int32_t MOD3;
    int32_t MOD4;
    int32_t Mon_Day[42];
    int32_t Mon_Data[42];
    int32_t Mon_Rec_Day[42];
    int32_t Mon_Y;
    int32_t Mon_M;
    int32_t Mon_h;
    int32_t Mon_m2;
    int32_t Mon_s;
    int32_t Mon_Time;
    int32_t Mon_PB_Day;
    int32_t Mon_PB_Month;
    int32_t Mon_First_Day;
    int32_t Mon_Add;
    int32_t Mon_Sub;
    int32_t Mon_HHMMSS;
    int32_t Mon_POS[2];
    int32_t Mon_HMS_C;
    int32_t Mon_Pick_Time;
    int32_t Motion_C;
    int32_t Schedule_C;
    int32_t Alarm_En[256];
    int32_t Alarm_En_Pos;
    int32_t AlmO_En[40];
    int32_t Day_change;
    int32_t Mon_Cmd;
    int32_t CH[16];
    int32_t Record[16];
    int32_t Key[11];
    int32_t Sys_State;
    int32_t Key_Split;
    int32_t Key_Seq;
    int32_t Key_FW;
    int32_t Key_PB;
    int32_t Key_FF;
    int32_t Key_List;
    int32_t Key_Delete;
    int32_t Key_OSD;
    int32_t Key_SPreset;
    int32_t Key_GPreset;
    int32_t Key_Help;
    int32_t Key_Freeze;
    int32_t Key_Capture;
    int32_t Key_F5;
    int32_t SPD_Mode;
    int32_t IO_Split;
    int32_t IO_Seq;
    int32_t IO_Menu;
    int32_t IO_FW;
    int32_t IO_PB;
    int32_t IO_FF;
    int32_t IO_List;
    int32_t IO_Delete;
    int32_t IO_OSD;
    int32_t IO_SPreset;
    int32_t IO_GPreset;
    int32_t IO_Help;
    int32_t IO_Freeze;
    int32_t IO_Capture;
    int32_t IO_F5;
    int32_t IO_SPD_UI;
    int32_t ItemIndex;
    int32_t VS_CH[16];
    int32_t VS_CH_Pos;

    // The spare integer that every name missing from the binding table binds to.
    int32_t Get_Var_Address_Err;
};

// A bound variable: its first integer and how many integers it has, so array
// reads and writes by instance stay inside the field.
struct UI_Var_Ref {
    int32_t* address = nullptr;
    int32_t count = 0;
};

// One row of the binding table; `bind` yields the field of a page record.
struct UI_Main_Doing_Link_Entry {
    const char* name;
    UI_Var_Ref (*bind)(UI_MAIN_DOING_STRUCT_H& d);
};

// The binding table in its fixed order, and its length.
extern const UI_Main_Doing_Link_Entry UI_Main_Doing_Link[];
extern const int kUiMainDoingLinks;

// The variable bound to `name` (exact, case-sensitive, first match), or
// Get_Var_Address_Err (one integer) when no row has that name.
UI_Var_Ref Get_Var_Binding(Skin_State& e, const char* name);
int32_t* Get_Var_Address(Skin_State& e, const char* name);

// Start-up of the panel state: empties the match fields of the control lists,
// then runs the page initialisers (speed dome, month, main page).
void Init_UI_Main_Doing(Skin_State& e);

}  // namespace vistrel
