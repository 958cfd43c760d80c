/*
 * Connects the names written in a skin's key records to the integers of the page-state record. A
 * name is looked up row by row in a constant table, whose row holds a function that takes the
 * record and returns the field's address and length. The element builder stores that pair, so
 * later reads and writes go straight to the field without another search. Start-up also happens
 * here: the control-list slots are marked empty before the dome, month and main pages fill in
 * their own first values.
 */
#include "skin/UI_A_Variable.h"

#include <cstring>

#include "skin/Month.h"
#include "skin/skin_state.h"

namespace vistrel {

namespace {

// The two overloads let one macro bind both kinds of field: a scalar picks this one and gets a
// length of 1.
UI_Var_Ref Ref(int32_t& v) {
    return {&v, 1};
}
// The length comes from the field's declared type, so it follows the record when an array is
// resized. Key, declared with 11 integers, gives a count of 11, and Var_Read and Var_Write then
// refuse index 11.
template <int N>
UI_Var_Ref Ref(int32_t (&a)[N]) {
    return {a, N};
}

}  // namespace

// Each row holds a lambda without captures, which converts to the plain function pointer in
// UI_Main_Doing_Link_Entry. Because it receives the record as an argument, the table stays
// constant and holds no address of a particular Skin_State.
#define VISTREL_BIND(name, field)                                    \
    {                                                                \
        name, [](UI_MAIN_DOING_STRUCT_H& d) { return Ref(d.field); } \
    }

// The binding names in their fixed order; the first match wins, so the order
// is part of the contract with the skins.
const UI_Main_Doing_Link_Entry UI_Main_Doing_Link[] = {
    VISTREL_BIND("IE_Page#ADN", IE_Page),
    VISTREL_BIND("IE_Page2#SD", IE_Page2),
    VISTREL_BIND("IE_Page3#SD", IE_Page3),
    VISTREL_BIND("IE_M_CH#SD", IE_M_CH),
    VISTREL_BIND("IE_DOING#SD", IE_DOING),
    VISTREL_BIND("IE_CH#ADN", IE_CH_A),
    VISTREL_BIND("IE_CH2#ADN", IE_CH2_A),
    VISTREL_BIND("IE_CH#SD", IE_CH),
    VISTREL_BIND("IE_CH2#SD", IE_CH2),
    VISTREL_BIND("IE_Logo#SD", IE_Logo),
    VISTREL_BIND("IE_PB_PS#SD", IE_PB_PS),
    VISTREL_BIND("IE_PB_PS2#SD", IE_PB_PS2),
    VISTREL_BIND("IE_PB_BT_En#ADN", IE_PB_BT_En),
    VISTREL_BIND("IE_SET_T#SD", IE_SET_T),
    VISTREL_BIND("IE_Month_T#SD", IE_Month_T),
    VISTREL_BIND("IE_OK#SD", IE_OK),
    VISTREL_BIND("IE_CL#SD", IE_CL),
    VISTREL_BIND("IE_ST#SD", IE_ST),
    VISTREL_BIND("IE_ST2#SD", IE_ST2),
    VISTREL_BIND("IE_percentage#SD", IE_percentage),
    VISTREL_BIND("Mon_P_N_T#SD", Mon_P_N_T),
    VISTREL_BIND("Mon_B_F_T#SD", Mon_B_F_T),
    VISTREL_BIND("Mon_B_T_T#SD", Mon_B_T_T),
    VISTREL_BIND("IE_Data#ADN", IE_Data),
    VISTREL_BIND("IE_ST3#SD", IE_ST3),
    VISTREL_BIND("Dm_Cmd#SD", Dm_Cmd),
    VISTREL_BIND("Dm_Pre#SD", Dm_Pre),
    VISTREL_BIND("Dm_Ch#SD", Dm_Ch),
    VISTREL_BIND("Dm_SCh#AD", Dm_SCh),
    VISTREL_BIND("Dm_SPre#ADN", Dm_SPre),
    VISTREL_BIND("Dm_SPre#AD", Dm_SPre),
    VISTREL_BIND("MOD#SDZ", MOD),
    VISTREL_BIND("MOD#SD", MOD),
    VISTREL_BIND("MOD2#SD", MOD2),
    VISTREL_BIND("MOD3#SD", MOD3),
    VISTREL_BIND("MOD4#SD", MOD4),
    VISTREL_BIND("Cent_X#SDX", Cent_X),
    VISTREL_BIND("Cent_Y#SDY", Cent_Y),
    VISTREL_BIND("A_Pan#SD", A_Pan),
    VISTREL_BIND("A_See#SD", A_See),
    VISTREL_BIND("SD_Mouse#SD", SD_Mouse),
    VISTREL_BIND("SD_Bar#SD", SD_Bar),
    VISTREL_BIND("SD_IO1#SDC", SD_IO1),
    VISTREL_BIND("SD_IO2#SDC", SD_IO2),
    VISTREL_BIND("SD_IO3#SDC", SD_IO3),
    VISTREL_BIND("SD_IO4#SDC", SD_IO4),
    VISTREL_BIND("SD_IO5#SDC", SD_IO5),
    VISTREL_BIND("A_Num#SD", A_Num),
    VISTREL_BIND("Mon_Day#AD", Mon_Day),
    VISTREL_BIND("Mon_Data#AD", Mon_Data),
    VISTREL_BIND("Mon_Y#SD", Mon_Y),
    VISTREL_BIND("Mon_M#SD", Mon_M),
    VISTREL_BIND("Mon_h#SD", Mon_h),
    VISTREL_BIND("Mon_m2#SD", Mon_m2),
    VISTREL_BIND("Mon_s#SD", Mon_s),
    VISTREL_BIND("Mon_Time#SD", Mon_Time),
    VISTREL_BIND("Mon_Add#SD", Mon_Add),
    VISTREL_BIND("Mon_Sub#SD", Mon_Sub),
    VISTREL_BIND("Mon_HHMMSS#SD", Mon_HHMMSS),
    VISTREL_BIND("Mon_POS#AD", Mon_POS),
    VISTREL_BIND("Mon_HMS_C#SD", Mon_HMS_C),
    VISTREL_BIND("Day_change#SD", Day_change),
    VISTREL_BIND("Mon_Cmd#SD", Mon_Cmd),
    VISTREL_BIND("Motion_C#SD", Motion_C),
    VISTREL_BIND("Schedule_C#SD", Schedule_C),
    VISTREL_BIND("Alarm_En#ADN", Alarm_En),
    VISTREL_BIND("Alarm_En_Pos#SD", Alarm_En_Pos),
    VISTREL_BIND("AlmO_En#AD", AlmO_En),
    VISTREL_BIND("CH#ADN", CH),
    VISTREL_BIND("Record#ADN", Record),
    VISTREL_BIND("Key#ADN", Key),
    VISTREL_BIND("Sys_State#SDC", Sys_State),
    VISTREL_BIND("Key_Split#SD", Key_Split),
    VISTREL_BIND("Key_Seq#SD", Key_Seq),
    VISTREL_BIND("Key_FW#SD", Key_FW),
    VISTREL_BIND("Key_PB#SD", Key_PB),
    VISTREL_BIND("Key_FF#SD", Key_FF),
    VISTREL_BIND("Key_List#SD", Key_List),
    VISTREL_BIND("Key_Delete#SD", Key_Delete),
    VISTREL_BIND("Key_OSD#SD", Key_OSD),
    VISTREL_BIND("Key_SPreset#SD", Key_SPreset),
    VISTREL_BIND("Key_GPreset#SD", Key_GPreset),
    VISTREL_BIND("Key_Help#SD", Key_Help),
    VISTREL_BIND("Key_Freeze#SD", Key_Freeze),
    VISTREL_BIND("Key_Capture#SD", Key_Capture),
    VISTREL_BIND("Key_F5#SD", Key_F5),
    VISTREL_BIND("SPD_Mode#SD", SPD_Mode),
    VISTREL_BIND("IO_Split#SDC", IO_Split),
    VISTREL_BIND("IO_Seq#SDC", IO_Seq),
    VISTREL_BIND("IO_Menu#SDC", IO_Menu),
    VISTREL_BIND("IO_FW#SDC", IO_FW),
    VISTREL_BIND("IO_PB#SDC", IO_PB),
    VISTREL_BIND("IO_FF#SDC", IO_FF),
    VISTREL_BIND("IO_List#SDC", IO_List),
    VISTREL_BIND("IO_Delete#SDC", IO_Delete),
    VISTREL_BIND("IO_OSD#SDC", IO_OSD),
    VISTREL_BIND("IO_SPreset#SDC", IO_SPreset),
    VISTREL_BIND("IO_GPreset#SDC", IO_GPreset),
    VISTREL_BIND("IO_Help#SDC", IO_Help),
    VISTREL_BIND("IO_Freeze#SDC", IO_Freeze),
    VISTREL_BIND("IO_Capture#SDC", IO_Capture),
    VISTREL_BIND("IO_F5#SDC", IO_F5),
    VISTREL_BIND("IO_SPD_UI#SDC", IO_SPD_UI),
    VISTREL_BIND("ItemIndex#SD", ItemIndex),
    VISTREL_BIND("VS_CH#ADN", VS_CH),
    VISTREL_BIND("VS_CH_Pos#SD", VS_CH_Pos),
};

#undef VISTREL_BIND

// The length has to be worked out beside the definition, since the header declares the array
// without a size and sizeof would not compile elsewhere.
const int kUiMainDoingLinks =
    static_cast<int>(sizeof UI_Main_Doing_Link / sizeof UI_Main_Doing_Link[0]);

// The comparison covers the suffix too, so "IE_CH#ADN" gives the 16 integers of IE_CH_A while
// "IE_CH#SD" gives the single IE_CH. Two names may share a field, as "MOD#SDZ" and "MOD#SD" do.
UI_Var_Ref Get_Var_Binding(Skin_State& e, const char* name) {
    for (const UI_Main_Doing_Link_Entry& link : UI_Main_Doing_Link) {
        if (std::strcmp(link.name, name) == 0) return link.bind(e.UI_Main_Doing);
    }
    // An unknown name still gets a usable address, but all such names share this integer, so a
    // value written through one is read back through another.
    return {&e.UI_Main_Doing.Get_Var_Address_Err, 1};
}

// The length is dropped here, so a caller that indexes an array must keep to its size itself.
int32_t* Get_Var_Address(Skin_State& e, const char* name) {
    return Get_Var_Binding(e, name).address;
}

// Run this before a skin is registered. Registration sets these four fields to 0, and its
// duplicate check looks for a spare of 0, so a registered slot reset to -1 would no longer be
// recognised.
void Init_UI_Main_Doing(Skin_State& e) {
    for (Add_YUV2_list_STRUCT_H& slot : e.yuv2.Ctrl_YUV2.list) {
        slot.owner = -1;
        slot.spare = -1;
        slot.match_a = -1;
        slot.match_b = -1;
    }
    Init_UI_Main_Speed_Dome(e);
    Init_UI_Main_Month(e);
    Init_UI_Main_IE(e);
}

}  // namespace vistrel
