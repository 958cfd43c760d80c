/*
 * Decides whether a key's input or output name is acceptable. Check_Io_Name lets an empty name
 * pass, accepts a numeric constant for inputs, and looks everything else up in a fixed table of
 * exact names. If nothing matches, it writes a message for the caller. The table is constant and
 * no other state is kept, so the functions can be called in any order.
 */
#include "binding_names.h"

#include <cctype>
#include <cstring>
#include <iterator>

namespace vistrel::skinart {

namespace {

// Every name the engine binds, in the order of its binding table.
constexpr const char* kBindingNames[] = {
    "IE_Page#ADN",    "IE_Page2#SD",     "IE_Page3#SD",     "IE_M_CH#SD",    "IE_DOING#SD",
    "IE_CH#ADN",      "IE_CH2#ADN",      "IE_CH#SD",        "IE_CH2#SD",     "IE_Logo#SD",
    "IE_PB_PS#SD",    "IE_PB_PS2#SD",    "IE_PB_BT_En#ADN", "IE_SET_T#SD",   "IE_Month_T#SD",
    "IE_OK#SD",       "IE_CL#SD",        "IE_ST#SD",        "IE_ST2#SD",     "IE_percentage#SD",
    "Mon_P_N_T#SD",   "Mon_B_F_T#SD",    "Mon_B_T_T#SD",    "IE_Data#ADN",   "IE_ST3#SD",
    "Dm_Cmd#SD",      "Dm_Pre#SD",       "Dm_Ch#SD",        "Dm_SCh#AD",     "Dm_SPre#ADN",
    "Dm_SPre#AD",     "MOD#SDZ",         "MOD#SD",          "MOD2#SD",       "MOD3#SD",
    "MOD4#SD",        "Cent_X#SDX",      "Cent_Y#SDY",      "A_Pan#SD",      "A_See#SD",
    "SD_Mouse#SD",    "SD_Bar#SD",       "SD_IO1#SDC",      "SD_IO2#SDC",    "SD_IO3#SDC",
    "SD_IO4#SDC",     "SD_IO5#SDC",      "A_Num#SD",        "Mon_Day#AD",    "Mon_Data#AD",
    "Mon_Y#SD",       "Mon_M#SD",        "Mon_h#SD",        "Mon_m2#SD",     "Mon_s#SD",
    "Mon_Time#SD",    "Mon_Add#SD",      "Mon_Sub#SD",      "Mon_HHMMSS#SD", "Mon_POS#AD",
    "Mon_HMS_C#SD",   "Day_change#SD",   "Mon_Cmd#SD",      "Motion_C#SD",   "Schedule_C#SD",
    "Alarm_En#ADN",   "Alarm_En_Pos#SD", "AlmO_En#AD",      "CH#ADN",        "Record#ADN",
    "Key#ADN",        "Sys_State#SDC",   "Key_Split#SD",    "Key_Seq#SD",    "Key_FW#SD",
    "Key_PB#SD",      "Key_FF#SD",       "Key_List#SD",     "Key_Delete#SD", "Key_OSD#SD",
    "Key_SPreset#SD", "Key_GPreset#SD",  "Key_Help#SD",     "Key_Freeze#SD", "Key_Capture#SD",
    "Key_F5#SD",      "SPD_Mode#SD",     "IO_Split#SDC",    "IO_Seq#SDC",    "IO_Menu#SDC",
    "IO_FW#SDC",      "IO_PB#SDC",       "IO_FF#SDC",       "IO_List#SDC",   "IO_Delete#SDC",
    "IO_OSD#SDC",     "IO_SPreset#SDC",  "IO_GPreset#SDC",  "IO_Help#SDC",   "IO_Freeze#SDC",
    "IO_Capture#SDC", "IO_F5#SDC",       "IO_SPD_UI#SDC",   "ItemIndex#SD",  "VS_CH#ADN",
    "VS_CH_Pos#SD",
};

}  // namespace

// Exact, case-sensitive comparison by linear scan: "IE_CH#ADN" and "IE_CH#SD" are separate
// entries.
bool Is_Binding_Name(const std::string& name) {
    for (const char* n : kBindingNames)
        if (name == n) return true;
    return false;
}

int Binding_Name_Count() {
    // Taken from the array itself, so it follows when entries are added or removed.
    return int(std::size(kBindingNames));
}

bool Is_Constant_Name(const std::string& name) {
    const size_t hash = name.find('#');
    // The length test demands exactly two characters after the first '#', which also keeps the
    // reads at the end in range. "16#CS" has hash = 2 and size 5; "#CS" fails because no digit
    // precedes the sign.
    if (hash == 0 || hash == std::string::npos || name.size() != hash + 3) return false;
    // The cast matters: isdigit is undefined for negative char values.
    for (size_t i = 0; i < hash; ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    return name[hash + 1] == 'C' && std::isalpha(static_cast<unsigned char>(name[hash + 2]));
}

bool Check_Io_Name(const std::string& name, bool input, std::string& error) {
    if (name.empty()) return true;
    // Constants count for inputs only; as an output, "16#CS" goes on to the table and is refused.
    if (input && Is_Constant_Name(name)) return true;
    if (Is_Binding_Name(name)) return true;
    error = std::string(input ? "input" : "output") + " name \"" + name +
            "\" is not in the panel's binding table" +
            (input ? " and is not a constant such as \"16#CS\"" : "");
    return false;
}

}  // namespace vistrel::skinart
