// Watches that a logged-in connection goes on delivering pictures. A recorder
// can stop answering, or answer with bytes the transport drops (a broken
// header, wrong check sums, another session's packets), while the connection
// stays open: nothing closes and the last picture would stay on screen as if
// it were live. The window steps this watch after each tick and, once it says
// stalled, tells the user and connects again.
//
// Pictures are due while the session is still being set up after the login
// (its connect exchanges) and on the live page; the playback, backup and
// setup pages may rightly go without pictures, so no time runs there.
#pragma once

#include <cstdint>

#include "net/inet_lan.h"

namespace vistrel {

struct Engine;

// How long pictures may be due without one arriving.
constexpr uint32_t kPictureStallMs = 5000;

struct Picture_Watch {
    // Read by the window.
    bool stalled = false;      // pictures are due and none came for kPictureStallMs
    bool delivered = false;    // a picture came since this login
    uint32_t since_stamp = 0;  // local time stamp of the last picture (of the login before one)
    char cause[kIlanFaultDetailSize] = {};  // what the connection received meanwhile, once stalled

    // The step's own.
    bool watching = false;      // a logged-in connection is being watched
    uint32_t session = 0;       // its session number
    uint64_t pictures = 0;      // pictures decoded when last looked
    uint64_t due_since_ms = 0;  // wall-clock ms from which pictures have been due without one
};

// One look after a tick: a new picture (of either decoder) is progress;
// pictures due for kPictureStallMs without one is a stall, its cause the
// receive path's note. A connection that is not logged in ends the watch.
void Picture_Watch_Step(Engine& e, Picture_Watch& watch);

// Forgets the last picture's time (another recorder was chosen).
void Picture_Watch_Reset(Picture_Watch& watch);

}  // namespace vistrel
