#include "media/play_pb_clock.h"

#include "media/media_state.h"
#include "media/play_links.h"
#include "services/pbba_command_service.h"

namespace vistrel {

const uint32_t PLAY_PB_Bar_Period[kPbBarControls] = {1,     60,      1440,     3600,
                                                     86400, 2592000, 31536000, 1800};

void PLAY_PB_Image_Service_Routine(Media_State& e) {
    const PLAY_COMMAND_VIEW_STRUCT_H view = Play_Command_View(e);
    // The bar and the calendar belong to the camera the panel plays back, in a
    // backup download too: the panel shows that camera's days and half hours.
    if (view.use_mode == kUseModePlayback || view.use_mode == kUseModeBackup) {
        PLAY_PB_Time_Check(e, e.play_pivot, view.playback_channel, 1);
    }
}

void PLAY_PB_Time_Check(Media_State& e, PLAY_PIVOT_STRUCT_H& player, uint32_t channel,
                        int32_t /*flag*/) {
    // The channel comes from the command service and indexes pb_bar_sent, which has 17 rows, so 17
    // and above must stop here.
    if (channel >= static_cast<uint32_t>(kPlayChannels)) return;
    const ILAN_PIVOT_STRUCT_H& connection = e.ilan_pivot[0];
    // A value is remembered only once it can leave: one taken while logged
    // out would otherwise never be asked for.
    if (connection.login_state != kLoggedIn) return;
    for (const uint32_t control : {kPbBarMonth, kPbBarDay}) {
        if (PLAY_PB_Bar_Period[control] == 0) continue;
        const uint32_t value = Media_Calendar_Request(e, control);
        uint32_t& sent = player.pb_bar_sent[channel][control];
        if (value == sent) continue;
        sent = value;
        PBBA_Command_Write_Ctrl(e, connection.session_number, control, kPbbaRead, channel, value);
    }
}

}  // namespace vistrel
