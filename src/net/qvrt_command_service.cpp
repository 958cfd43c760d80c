#include "net/qvrt_command_service.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/A_Function.h"
#include "net/host_lookup.h"
#include "net/inet_lan.h"
#include "net/lan_service.h"
#include "net/net_state.h"
#include "net/socket_connect.h"

namespace vistrel {

namespace {

// The main connection never carries packets of this type that the client
// acts on: the slot only keeps the tag known.
void QVRT_Packet_Read(Net_State& /*e*/, std::span<const uint8_t> /*body*/) {}
int32_t QVRT_Packet_Write(Net_State& /*e*/, LAN_ENTRY_STRUCT_H* /*request*/) {
    return 0;
}

// The connect is complete: back to blocking mode (done by the helper) and
// the line that names the local port.
void Connected(Net_State& e, ILAN_PIVOT_STRUCT_H& connection) {
    QVRT_STATE_STRUCT_H& q = e.qvrt;
    q.connecting = 0;
    q.connected = 1;
    sockaddr_in local{};
    socklen_t size = sizeof local;
    if (getsockname(connection.qvrt_socket, reinterpret_cast<sockaddr*>(&local), &size) == 0) {
        Diagnostic(e, "qvrt_socket %d : port %d", connection.qvrt_socket, ntohs(local.sin_port));
    } else {
        Diagnostic(e, "error");
    }
}

// A socket that never connected, or that the recorder closed, is released
// so that nothing is sent on it or read from it until the next connection;
// the state stays as it is.
void Release(ILAN_PIVOT_STRUCT_H& connection, QVRT_STATE_STRUCT_H& q) {
    if (connection.qvrt_socket != 0) {
        shutdown(connection.qvrt_socket, SHUT_RDWR);
        close(connection.qvrt_socket);
    }
    connection.qvrt_socket = 0;
    q.connecting = 0;
    q.connected = 0;
    q.lookup.reset();
}

// Creates the socket and starts connecting it to the channel's target.
void Start_Connect(Net_State& e, ILAN_PIVOT_STRUCT_H& connection) {
    QVRT_STATE_STRUCT_H& q = e.qvrt;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        Release(connection, q);
        return;
    }
    connection.qvrt_socket = fd;
    const int r = Socket_Connect_Start(fd, q.connect_target, kConnectStartWaitMs);
    if (r == kConnectDone) {
        Connected(e, connection);
    } else if (r == kConnectPending) {
        q.connecting = 1;
    } else {
        Release(connection, q);
    }
}

// The host name's lookup: its answer starts the connect; without one by the
// deadline the channel stays without a socket, as after a failed connect.
void Lookup_Progress(Net_State& e, ILAN_PIVOT_STRUCT_H& connection) {
    QVRT_STATE_STRUCT_H& q = e.qvrt;
    if (!q.lookup->Done()) {
        if (e.time.wall_us() >= q.connect_deadline_us) Release(connection, q);
        return;
    }
    const bool found = q.lookup->Outcome() == Host_Lookup_Outcome::Found;
    q.connect_target.sin_addr = q.lookup->Address();
    q.lookup.reset();
    if (found) {
        Start_Connect(e, connection);
    } else {
        Release(connection, q);
    }
}

// Finishes a pending connect, or gives it up after 10 s.
void Connect_Progress(Net_State& e, ILAN_PIVOT_STRUCT_H& connection) {
    QVRT_STATE_STRUCT_H& q = e.qvrt;
    if (q.lookup) {
        Lookup_Progress(e, connection);
        return;
    }
    const int r = Socket_Connect_Check(connection.qvrt_socket, 0);
    if (r == kConnectDone) {
        Connected(e, connection);
    } else if (r == kConnectFailed || e.time.wall_us() >= q.connect_deadline_us) {
        Release(connection, q);
    }
}

}  // namespace

void QVRT_Init(Net_State& e) {
    QVRT_STATE_STRUCT_H& q = e.qvrt;
    // Not zeroed: each is read only as far as a request was built or an
    // answer received into it, and 3 MiB of pages stay untouched on a
    // recorder without the secondary channel.
    if (!q.qvrt_vss.send_buf) {
        q.qvrt_vss.send_buf = std::make_unique_for_overwrite<uint8_t[]>(kQvrtBufSize);
    }
    if (!q.qvrt_vss.registry_buf) {
        q.qvrt_vss.registry_buf = std::make_unique_for_overwrite<uint8_t[]>(kQvrtBufSize);
    }
    if (!q.qvrt_buf) q.qvrt_buf = std::make_unique_for_overwrite<uint8_t[]>(kQvrtBufSize);
    Add_Lan_Pivot_Point(e, kQvrtTag, QVRT_Packet_Read, QVRT_Packet_Write,
                        q.qvrt_vss.registry_buf.get(), kQvrtBufSize);
}

void qvrt_socket_connect(Net_State& e, ILAN_PIVOT_STRUCT_H& connection, const char* host,
                         uint32_t port) {
    QVRT_STATE_STRUCT_H& q = e.qvrt;
    if (q.qvrt_vss.state == kQvrtOpened) return;
    Diagnostic(e, "qvrt_socket_connect");
    q.qvrt_vss.state = kQvrtOpened;
    // A socket of an earlier connection is not left open behind the new one.
    Release(connection, q);

    if (host == nullptr || port > 0xFFFF) return;
    q.connect_target = sockaddr_in{};
    q.connect_target.sin_family = AF_INET;
    q.connect_target.sin_port = htons(static_cast<uint16_t>(port));
    q.connect_deadline_us = e.time.wall_us() + uint64_t(kQvrtConnectWaitSeconds) * 1000000u;
    if (Numeric_Address(host, q.connect_target.sin_addr)) {
        Start_Connect(e, connection);
        return;
    }
    // A host name: the tick takes the answer and starts the connect then.
    q.lookup = Start_Host_Lookup(e, host);
    q.connecting = 1;
}

void qvrt_socket_close(Net_State& e, ILAN_PIVOT_STRUCT_H& connection) {
    e.qvrt.qvrt_vss.state = kQvrtClosed;
    Release(connection, e.qvrt);
}

int32_t make_QVRT_packet_head(uint8_t* buffer, uint32_t capacity, uint32_t code) {
    if (buffer == nullptr || capacity < kQvrtInnerHeadSize) return -1;
    std::memset(buffer, 0, kQvrtInnerHeadSize);
    put_u32le(buffer + kQvrtLengthAt, kQvrtInnerHeadSize);
    put_u32le(buffer + kQvrtTagAt, kQvrtTag);
    put_u32le(buffer + kQvrtCodeAt, code);
    put_u32le(buffer + kQvrtCheckSumAt,
              Check_Sum_Process(buffer + kQvrtCheckedFrom, kQvrtInnerHeadSize - kQvrtCheckedFrom));
    return static_cast<int32_t>(kQvrtInnerHeadSize);
}

int32_t make_QNLP_packet_head(Net_State& e, ILAN_PIVOT_STRUCT_H& connection, uint8_t* buffer,
                              uint32_t capacity, const uint8_t* body, uint32_t body_length) {
    if (buffer == nullptr || uint64_t(capacity) < uint64_t(body_length) + kPacketHeadSize) {
        return -1;
    }
    ILAN_PACKET_HEAD_STRUCT_H head;
    // A cut key would not be accepted: such a head is not sent at all.
    if (Refresh_UK_Value(e, head.user_key, connection.user_id, connection.password) < 0) {
        return -1;
    }
    head.total_length = kPacketHeadSize + body_length;
    head.magic = kPacketMagic;
    head.kind = kKindRecords;
    head.session_number = 0;
    head.connection_index = 0;
    head.sub_index = 1;
    // The body may already lie behind the head in the same buffer.
    if (body != nullptr && body != buffer + kPacketHeadSize) {
        std::memmove(buffer + kPacketHeadSize, body, body_length);
    }
    Write_Packet_Head(head, fixed_bytes<kPacketHeadSize>(buffer));
    return static_cast<int32_t>(head.total_length);
}

void QVRT_Command(Net_State& e, uint32_t code) {
    uint8_t* buf = e.qvrt.qvrt_vss.send_buf.get();
    if (buf == nullptr) return;
    ILAN_PIVOT_STRUCT_H& connection = e.ilan_pivot[0];
    uint8_t* body = buf + kPacketHeadSize;
    const int32_t body_len = make_QVRT_packet_head(body, kQvrtBufSize - kPacketHeadSize, code);
    if (body_len < 0) return;
    const int32_t total = make_QNLP_packet_head(e, connection, buf, kQvrtBufSize, body,
                                                static_cast<uint32_t>(body_len));
    if (total < 0) return;
    qvrt_socket_send(e, connection, buf, static_cast<uint32_t>(total));
}

void qvrt_socket_send(Net_State& /*e*/, ILAN_PIVOT_STRUCT_H& connection, const uint8_t* bytes,
                      uint32_t length) {
    // Never on descriptor 0 (standard input) when no socket is open.
    if (connection.qvrt_socket == 0) return;
    (void)::send(connection.qvrt_socket, bytes, length, MSG_NOSIGNAL);
}

int32_t chk_qvrt_recv(Net_State& e) {
    QVRT_STATE_STRUCT_H& q = e.qvrt;
    ILAN_PIVOT_STRUCT_H& connection = e.ilan_pivot[0];
    if (connection.qvrt_socket == 0 && q.connecting == 0) return 0;
    if (q.connecting == 1) {
        Connect_Progress(e, connection);
        if (q.connected == 0) return 0;
    }
    pollfd p{connection.qvrt_socket, POLLIN, 0};
    if (poll(&p, 1, 0) != 1 || (p.revents & (POLLIN | POLLHUP | POLLERR)) == 0) return 0;
    const ssize_t n = ::recv(connection.qvrt_socket, q.qvrt_buf.get(), kQvrtBufSize, 0);
    if (n > 0) {
        Net_Stream_In(e, q.qvrt_buf.get(), static_cast<uint32_t>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        // The recorder closed the channel (or it failed): it is not read
        // again until the next connection opens a new one.
        Release(connection, q);
    }
    return 1;
}

}  // namespace vistrel
