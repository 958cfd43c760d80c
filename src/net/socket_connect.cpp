/*
 * Connects a TCP socket without blocking: Socket_Connect_Start issues the connect, and
 * Socket_Connect_Check, called by it and later by the owner of a pending socket, polls for the
 * result and restores blocking mode on success; neither closes the descriptor.
 */
#include "net/socket_connect.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace vistrel {

namespace {

bool Set_Blocking(int fd, bool blocking) {
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0) return false;
    flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return fcntl(fd, F_SETFL, flags) == 0;
}

}  // namespace

int Socket_Connect_Start(int fd, const sockaddr_in& target, int wait_ms) {
    if (!Set_Blocking(fd, false)) return kConnectFailed;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
        return Set_Blocking(fd, true) ? kConnectDone : kConnectFailed;
    }
    if (errno != EINPROGRESS) return kConnectFailed;
    return Socket_Connect_Check(fd, wait_ms);
}

int Socket_Connect_Check(int fd, int wait_ms) {
    pollfd p{fd, POLLOUT, 0};
    int ready;
    do {
        ready = poll(&p, 1, wait_ms);
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) return kConnectPending;
    if (ready < 0) return kConnectFailed;
    // Writability alone does not mean success: a refused connect also wakes poll, and SO_ERROR
    // then holds the reason, so 0 is required before reporting kConnectDone.
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
        return kConnectFailed;
    }
    if ((p.revents & POLLOUT) == 0) return kConnectFailed;
    return Set_Blocking(fd, true) ? kConnectDone : kConnectFailed;
}

}  // namespace vistrel
