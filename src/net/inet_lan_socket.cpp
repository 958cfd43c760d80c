// Opening and closing the main socket, and dropping a connection.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "net/inet_lan.h"
#include "net/net_state.h"
#include "net/standins.h"

namespace vistrel {

namespace {

// The first IPv4 address of a host name, else the text read as dotted decimal.
bool Resolve_Address(const char* address, in_addr& out) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(address, nullptr, &hints, &result) == 0 && result != nullptr) {
        out = reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr;
        freeaddrinfo(result);
        return true;
    }
    if (result != nullptr) freeaddrinfo(result);
    return inet_pton(AF_INET, address, &out) == 1;
}

bool Set_Blocking(int fd, bool blocking) {
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0) return false;
    flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return fcntl(fd, F_SETFL, flags) == 0;
}

// Starts a non-blocking connect and waits at most 20 s for it to complete.
bool Connect_With_Wait(int fd, const sockaddr_in& target) {
    if (!Set_Blocking(fd, false)) return false;
    bool ok = false;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
        ok = true;
    } else if (errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int ready;
        do {
            ready = poll(&p, 1, kConnectWaitSeconds * 1000);
        } while (ready < 0 && errno == EINTR);
        if (ready == 1 && (p.revents & POLLOUT) != 0) {
            int error = 0;
            socklen_t size = sizeof error;
            ok = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
        }
    }
    return Set_Blocking(fd, true) && ok;
}

}  // namespace

int32_t ILAN_Socket_Connect(Net_State& e, ILAN_PIVOT_STRUCT_H& record, const char* address,
                            uint32_t port, uint32_t /*sub*/) {
    ILAN_Packet_Rcv_Init(e, record);
    if (record.socket != 0) CloseSocket(e, record);
    if (address == nullptr || port > 0xFFFF) {
        ILAN_Set_Fault(record, kIlanFaultConnectFailed, "%s", "");
        return -1;
    }

    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<uint16_t>(port));
    if (!Resolve_Address(address, target.sin_addr)) {
        ILAN_Set_Fault(record, kIlanFaultConnectFailed, "%s", "");
        return -1;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        ILAN_Set_Fault(record, kIlanFaultConnectFailed, "%s", "");
        return -1;
    }
    record.socket = fd;
    if (!Connect_With_Wait(fd, target)) {
        // The record stays unconnected; the descriptor goes with the next
        // connection attempt (or now, so that nothing reads a dead socket).
        CloseSocket(e, record);
        ILAN_Set_Fault(record, kIlanFaultConnectFailed, "%s", "");
        return -1;
    }
    record.reply_pending = 0;
    record.sub_state = 1;
    ILAN_Set_Fault(record, kIlanFaultNone, "%s", "");
    record.rcv_note = ILAN_RCV_NOTE_STRUCT_H{};
    // The receive side holds a whole answer, so one read of a tick takes it.
    int rcv = static_cast<int>(kSocketRcvBufBytes);
    int snd = static_cast<int>(kSocketSndBufBytes);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcv, sizeof rcv);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &snd, sizeof snd);
    return 0;
}

void CloseSocket(Net_State& /*e*/, ILAN_PIVOT_STRUCT_H& record) {
    if (record.socket == 0) return;
    shutdown(record.socket, SHUT_RDWR);
    close(record.socket);
    record.socket = 0;
}

void ILAN_Disconnect(Net_State& e, ILAN_PIVOT_STRUCT_H& record) {
    record.connected = 0;
    record.login_state = kLoginNone;
    record.session_number = 0;
    std::memset(record.address, 0, sizeof record.address);
    record.port = 0;
    record.sub_state = 0;
    ILAN_Packet_Rcv_Init(e, record);
    record.psnd_cache = &e.ilan.ilan_psnd_cache[record.index];
    qvrt_socket_close(e, record);
    // The main socket stays open; the next ILAN_Socket_Connect closes it.
}

void ILAN_Connection_Lost(Net_State& e, ILAN_PIVOT_STRUCT_H& record, uint32_t fault) {
    // What came before the close tells a refused login (a recorder refuses a
    // wrong user id or password by closing instead of answering) from a
    // broken answer to it.
    char detail[kIlanFaultDetailSize];
    ILAN_Receive_Detail(record, detail, sizeof detail);
    if (fault == kIlanFaultConnectionLost && record.login_state == kLoginSent) {
        const bool nothing = record.rcv_note.bytes_since_send == 0 && record.rcv_buf.used == 0;
        fault = nothing ? kIlanFaultLoginRefused : kIlanFaultLoginBadAnswer;
        if (nothing) detail[0] = '\0';
    } else if (record.rcv_note.bytes_read == 0 && record.rcv_buf.used == 0) {
        detail[0] = '\0';  // a clean close says nothing more
    }
    CloseSocket(e, record);
    record.sub_state = 0;
    record.reply_pending = 0;
    record.connected = 0;
    record.login_state = kLoginNone;
    // Answers already in the receive buffer are still parsed.
    ILAN_Set_Fault(record, fault, "%s", detail);
    char message[kIlanFaultDetailSize + 160];
    ILAN_Fault_Message(record, message, sizeof message);
    Diagnostic(e, "Disconnect ! %s", message);
}

}  // namespace vistrel
