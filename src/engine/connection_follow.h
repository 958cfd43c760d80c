// Keeps one recorder connected for a front end that shows it (the main window, a wall tile):
// after each tick it watches the connection and its pictures, tells a loss from progress, and
// tries a lost recorder again with growing pauses (Reconnect_Backoff) until it answers or the
// front end lets it go. A connection that is logged in but delivers no picture for
// kPictureStallMs (Picture_Watch) is closed and tried again like a lost one. A refused login is
// not tried again.
//
// The front end ticks the engine, steps the follower and shows what the step says in its own
// words; the follower holds no text of its own beyond the causes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/reconnect_backoff.h"
#include "core/time_source.h"
#include "engine/picture_watch.h"
#include "engine/session_verbs.h"

namespace vistrel {

struct Engine;

// Where the followed connection is.
enum class Follow_State {
    Idle,        // no recorder wanted
    Connecting,  // an attempt's connect (or its host name's lookup) is under way
    Logging_In,  // connected, the login not answered yet
    Logged_In,   // the session is up (pictures may not have come yet)
    Lost,        // lost; the next attempt waits for its pause
    Refused,     // lost for good: the recorder refused the login
};

// What one step found, for the front end to show.
enum class Follow_Step {
    Nothing,     // no recorder wanted, or the connect is still under way
    Logging_In,  // the socket is up, the login not answered
    Logged_In,   // logged in and not stalled
    Waiting,     // lost; the next attempt waits for its pause
    Refused,     // lost for good; nothing is tried again
    Attempted,   // lost, and the next attempt has just been made
};

class Connection_Follow {
public:
    explicit Connection_Follow(TimeSource& time);

    // The recorder to keep connected: the pauses start again from the shortest, the picture
    // watch from nothing, and the first attempt is made now.
    void Open(Engine& e, const Recorder_Address& target);
    // No recorder is wanted any more: nothing is tried again. The connection itself is the
    // caller's to close (Disconnect).
    void Drop();

    // One look after a tick (or, for a front end that rests a lost engine, instead of one).
    Follow_Step Step(Engine& e);

    bool Has_Target() const { return target_.has_value(); }
    Follow_State State() const { return state_; }
    // The last step found the session working: pictures came, or the session is up on a page
    // that shows none. The pauses start again from the shortest then.
    bool Working() const { return working_; }
    // The loss's cause: the fault's line, or "no picture for 5 s (what came meanwhile)".
    const std::string& Cause() const { return cause_; }
    // The same with the fault's detail, as a line of its own shows it.
    const std::string& Cause_Message() const { return cause_message_; }
    // The last loss was for want of pictures.
    bool Stalled() const { return stalled_; }
    // Why the last attempt failed, kept through the attempts after it until one works.
    const std::string& Last_Failure() const { return last_failure_; }
    // Whole seconds until the next attempt (0 when due or none waits).
    uint32_t Seconds_Until_Attempt();

    const Picture_Watch& Watch() const { return watch_; }
    const Reconnect_Backoff& Backoff() const { return backoff_; }

private:
    void Attempt(Engine& e);
    Follow_Step Loss(Engine& e, bool retry);

    Reconnect_Backoff backoff_;
    Picture_Watch watch_;
    std::optional<Recorder_Address> target_;
    Follow_State state_ = Follow_State::Idle;
    bool working_ = false;
    bool stalled_ = false;
    std::string cause_;
    std::string cause_message_;
    std::string last_failure_;
};

}  // namespace vistrel
