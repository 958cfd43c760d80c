// A TCP connect that never holds the main thread: it is started without
// blocking and, unless it completed at once (as on loopback), completed later
// from the tick.
#pragma once

#include <netinet/in.h>

namespace vistrel {

constexpr int kConnectDone = 1;
constexpr int kConnectPending = 0;
constexpr int kConnectFailed = -1;

// How long starting a connect waits for it before leaving it to the tick: not
// at all. Both connections are started from one user action, and even a short
// wait for each is a pause the window shows; the tick looks again 30 ms later,
// before anything is sent on either.
constexpr int kConnectStartWaitMs = 0;

// Starts connecting `fd` to `target`, waiting at most `wait_ms`. A completed
// connect leaves the socket in blocking mode; a pending one non-blocking.
int Socket_Connect_Start(int fd, const sockaddr_in& target, int wait_ms);
// Looks whether a pending connect has completed, waiting at most `wait_ms`.
int Socket_Connect_Check(int fd, int wait_ms);

}  // namespace vistrel
