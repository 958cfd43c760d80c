// The secondary channel: a second TCP connection to the recorder, opened
// beside the main one to the same address and port. Recorders whose
// machine-type record says so stream their video and audio units over it
// after one stream request; every byte that arrives is handed unchanged to
// the player's stream input. Other recorders get the socket opened and closed
// with each connection but are never asked for anything.
//
// The connect never blocks the window: it is started without waiting (a host
// name looked up on a lookup thread first) and completed from the tick
// (chk_qvrt_recv), within 10 s on the engine's clock.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <memory>

#include "core/bytes.h"

namespace vistrel {

struct Net_State;
struct ILAN_PIVOT_STRUCT_H;
class Host_Lookup;

constexpr uint32_t kQvrtTag = make_tag("QVRT");
constexpr uint32_t kQvrtBufSize = 1048576;  // send, registry and receive buffers
constexpr uint32_t kQvrtInnerHeadSize = 256;
constexpr uint32_t kQvrtRequestSize = 64 + kQvrtInnerHeadSize;
constexpr uint32_t kQvrtCodeGVDO = make_tag("GVDO");  // the stream request
constexpr int kQvrtConnectWaitSeconds = 10;

// Inner head offsets.
constexpr uint32_t kQvrtLengthAt = 0;
constexpr uint32_t kQvrtTagAt = 4;
constexpr uint32_t kQvrtCheckSumAt = 8;  // byte sum of bytes 32..255
constexpr uint32_t kQvrtCodeAt = 32;
constexpr uint32_t kQvrtCheckedFrom = 32;

// Channel states.
constexpr uint32_t kQvrtClosed = 0;
constexpr uint32_t kQvrtOpened = 1;     // a connect was attempted, whether or not it succeeded
constexpr uint32_t kQvrtRequested = 2;  // the stream request was sent
constexpr uint32_t kQvrtStreaming = 3;  // bytes arrived after the request

// The channel state: the state word and the two buffers allocated at
// start-up (the registry's for the "QVRT" slot, and the one the request is
// built in). The other words of the record are never used.
struct QVRT_VSS_STRUCT_H {
    uint32_t state = kQvrtClosed;
    std::unique_ptr<uint8_t[]> send_buf;
    std::unique_ptr<uint8_t[]> registry_buf;
};

struct QVRT_STATE_STRUCT_H {
    QVRT_VSS_STRUCT_H qvrt_vss;
    std::unique_ptr<uint8_t[]> qvrt_buf;  // receive buffer
    // 1 while the connect started by qvrt_socket_connect has not completed;
    // the tick finishes it by the deadline (wall clock, microseconds).
    uint32_t connecting = 0;
    uint64_t connect_deadline_us = 0;
    std::shared_ptr<Host_Lookup> lookup;  // the host name's lookup while it is under way
    sockaddr_in connect_target{};         // the port, and the address once it is known
    uint32_t connected = 0;               // 1 once the socket is connected
};

// Start-up: the two buffers (once) and the "QVRT" registry slot.
void QVRT_Init(Net_State& e);
// Opens the secondary socket to `host`:`port` without waiting; skipped while
// the state is 1.
void qvrt_socket_connect(Net_State& e, ILAN_PIVOT_STRUCT_H& connection, const char* host,
                         uint32_t port);
// State 0, socket shut down and released.
void qvrt_socket_close(Net_State& e, ILAN_PIVOT_STRUCT_H& connection);
// The 256-byte inner head with request `code`; -1 when capacity is below 256.
[[nodiscard]] int32_t make_QVRT_packet_head(uint8_t* buffer, uint32_t capacity, uint32_t code);
// The 64-byte outer head in front of `body`; the total length, or -1 when the
// capacity is below body_length + 64 or the user key does not fit its field.
[[nodiscard]] int32_t make_QNLP_packet_head(Net_State& e, ILAN_PIVOT_STRUCT_H& connection,
                                            uint8_t* buffer, uint32_t capacity, const uint8_t* body,
                                            uint32_t body_length);
// Builds the request with `code` and sends it on the secondary socket.
void QVRT_Command(Net_State& e, uint32_t code);
// One send on the secondary socket; nothing when no socket is open.
void qvrt_socket_send(Net_State& e, ILAN_PIVOT_STRUCT_H& connection, const uint8_t* bytes,
                      uint32_t length);
// Polls the secondary socket once (completing a pending connect first): 1
// when it was readable, else 0. What arrives goes to the player's stream input.
int32_t chk_qvrt_recv(Net_State& e);

}  // namespace vistrel
