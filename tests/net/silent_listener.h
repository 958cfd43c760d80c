// A loopback listener whose accept queue is full: connects to it get no
// answer at all and stay under way, as with a recorder that is switched off
// or behind a firewall that drops them, but without leaving the machine.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace vistrel::testing {

// A loopback socket listening on a free port with an accept queue of one.
inline int Loopback_Listener(uint16_t* port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd, 0);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}

// A blocking connect to a loopback port; -1 when it fails.
inline int Loopback_Connect(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

struct Silent_Listener {
    uint16_t port = 0;
    int listener = Loopback_Listener(&port);
    // Takes the one place in the queue; nobody ever accepts it.
    int filler = Loopback_Connect(port);
    Silent_Listener() = default;
    Silent_Listener(const Silent_Listener&) = delete;
    Silent_Listener& operator=(const Silent_Listener&) = delete;
    ~Silent_Listener() {
        if (filler >= 0) close(filler);
        close(listener);
    }
};

}  // namespace vistrel::testing
