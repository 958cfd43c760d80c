// The connection record: everything of the one connection to a recorder, its
// login state, buffers and the links to the services' states.
#pragma once

#include <cstdint>

namespace vistrel {

struct Engine;
struct VDTT_PIVOT_STRUCT_H;

constexpr int kConnectionRecords = 1;

struct ILAN_PIVOT_STRUCT_H {
    uint32_t index = 0;
    uint32_t connected = 0;       // 1 once the session's second connect reply arrived
    uint32_t session_number = 0;  // given by the recorder's kind-1 head; 0 before login
    uint32_t login_state = 0;     // 0 not logged in, 3 login head sent, 4 logged in
    char user_id[32] = {};
    char password[32] = {};
    uint32_t sub_state = 0;        // 0 no socket connected, 1 socket connected
    uint32_t reply_pending = 0;    // 0 none, 1 awaiting the answer, 2 answer bytes arriving
    uint32_t send_time = 0;        // slot-1 reading in hundredths of a ms
    uint32_t pictures_registered = 0;
    char address[64] = {};
    uint32_t port = 0;
    int32_t socket = 0;  // main socket descriptor, 0 when none
    // Link to the video-title state; the tick's send step skips a record without it.
    VDTT_PIVOT_STRUCT_H* vdtt_pivot = nullptr;
};

// Index of the record holding `session_number`, or -1.
int32_t Search_ILAN_User(Engine& e, uint32_t session_number);

}  // namespace vistrel
