// A TCP connect that never holds the main thread for long: it is started
// without blocking, given a short moment to complete (a recorder on the local
// network answers within it), and otherwise completed later from the tick.
#pragma once

#include <netinet/in.h>

namespace vistrel {

// The first IPv4 address of a host name, else the text read as dotted decimal.
[[nodiscard]] bool Resolve_Address(const char* address, in_addr& out);

constexpr int kConnectDone = 1;
constexpr int kConnectPending = 0;
constexpr int kConnectFailed = -1;

// How long starting a connect may wait for it before leaving it to the tick.
constexpr int kConnectStartWaitMs = 50;

// Starts connecting `fd` to `target`, waiting at most `wait_ms`. A completed
// connect leaves the socket in blocking mode; a pending one non-blocking.
int Socket_Connect_Start(int fd, const sockaddr_in& target, int wait_ms);
// Looks whether a pending connect has completed, waiting at most `wait_ms`.
int Socket_Connect_Check(int fd, int wait_ms);

}  // namespace vistrel
