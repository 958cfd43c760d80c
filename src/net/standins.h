// Calls into parts of the client that are not built yet. Each stand-in does
// nothing but count its calls and keep its last arguments, so tests can see
// that the call was made. The part's owner replaces a stand-in by the real
// function (declared in the owner's header) and removes it from here.
#pragma once

#include <cstdint>

namespace vistrel {

struct Net_State;

struct Standin_Calls {
    int count = 0;
    int32_t args[4] = {};
};

// One record per stand-in, kept in the lowest layer that calls one
// (Net_State::standins), so that every layer and its tests can see the calls.
struct Standins {
    Standin_Calls qvrt_socket_close;
    Standin_Calls VDTT_Command;
    // The channel-title upload of the setup pages.
    Standin_Calls Video_Title_Apply;
};

struct ILAN_PIVOT_STRUCT_H;
// Closes the secondary channel of the connection.
void qvrt_socket_close(Net_State& e, ILAN_PIVOT_STRUCT_H& connection);
// Queues one video-title packet.
void VDTT_Command(Net_State& e, uint32_t user, uint32_t operation, uint32_t access, uint32_t area,
                  uint32_t offset, uint32_t length);

// Starts the upload of the edited channel titles of `connection`.
void Video_Title_Apply(Net_State& e, int32_t connection);

}  // namespace vistrel
