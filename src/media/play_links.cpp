#include "media/play_links.h"

#include "media/media_state.h"
#include "media/play_service.h"
#include "net/inet_lan.h"
#include "services/icmd_command_service.h"
#include "services/inet_command_service.h"

namespace vistrel {

namespace {

const ICMD_PIVOT_STRUCT_H* Command_State(Media_State& e) {
    return e.ilan_pivot[0].icmd_pivot;
}

}  // namespace

PLAY_COMMAND_VIEW_STRUCT_H Play_Command_View(Media_State& e) {
    PLAY_COMMAND_VIEW_STRUCT_H view;
    const ICMD_PIVOT_STRUCT_H* icmd = Command_State(e);
    if (icmd == nullptr) return view;
    view.use_mode = icmd->use_mode;
    view.link_tag = icmd->send_sequence;
    view.playback_channel = icmd->playback_block.channel;
    view.backup_channel = icmd->backup_block.channel;
    // Every command sent while playing back is a new playback request (play,
    // pause, direction, a new time), after which the channels' timing restarts.
    view.play_id = icmd->send_sequence;
    return view;
}

uint32_t Play_Use_Mode(Media_State& e) {
    const ICMD_PIVOT_STRUCT_H* icmd = Command_State(e);
    return icmd == nullptr ? 0 : icmd->use_mode;
}

uint32_t Play_Mach_Alt(Media_State& e) {
    return e.icmd.mach_alt_flag;
}

void Play_Set_Audio_Offset(Media_State& e, uint32_t offset) {
    e.icmd.Audio_Offset = offset;
}

bool Play_Bodies_Numbered(Media_State& e) {
    return INET_Mach_Type_Word(e, kMachNumberedBodiesAt) >= 2;
}

uint32_t Play_Fps(Media_State& e) {
    return INET_Mach_Type_Word(e, kMachVideoStdAt) == 0 ? 30 : 25;
}

bool Play_Qvrt_Streaming(Media_State& e) {
    // The secondary channel streams only for recorders whose machine-type
    // record says so, and only once bytes arrived after the stream request.
    if (INET_Mach_Type_Word(e, kMachSecondaryChannelAt) != 1) return false;
    return e.qvrt.qvrt_vss.state == kQvrtStreaming;
}

void Play_Qvrt_Stream_Arrived(Media_State& e) {
    // Bytes before the request (state 1) leave the state as it is.
    if (e.qvrt.qvrt_vss.state == kQvrtRequested) e.qvrt.qvrt_vss.state = kQvrtStreaming;
}

bool Play_Qvrt_Poll(Media_State& e, ILAN_PIVOT_STRUCT_H& connection) {
    if (connection.login_state != kLoggedIn || connection.connected == 0) return false;
    if (connection.icmd_pivot == nullptr || Play_Use_Mode(e) == kUseModePlayer) return false;
    if (INET_Mach_Type_Word(e, kMachSecondaryChannelAt) != 1) return false;
    QVRT_STATE_STRUCT_H& q = e.qvrt;
    // Asked once per connection, and only on a socket that is connected (a
    // connect still under way is completed by the tick first).
    if (q.qvrt_vss.state != kQvrtOpened || q.connecting != 0) return false;
    q.qvrt_vss.state = kQvrtRequested;
    QVRT_Command(e, kQvrtCodeGVDO);
    return true;
}

}  // namespace vistrel
