/*
 * A state machine that Step moves on by one look at the connection status and the picture watch.
 * Open makes the first attempt; after that Step closes a stalled connection, and Loss decides
 * between giving up and trying again when the backoff says so. The causes outlive a new attempt,
 * so a front end can still tell why the last one failed.
 */
#include "engine/connection_follow.h"

#include "engine/connection_status.h"
#include "engine/engine.h"
#include "media/play_service.h"

namespace vistrel {

Connection_Follow::Connection_Follow(TimeSource& time) : backoff_(time) {}

void Connection_Follow::Open(Engine& e, const Recorder_Address& target) {
    target_ = target;
    backoff_.Stop();
    Picture_Watch_Reset(watch_);
    stalled_ = false;
    working_ = false;
    cause_.clear();
    cause_message_.clear();
    last_failure_.clear();
    Attempt(e);
}

void Connection_Follow::Drop() {
    target_.reset();
    backoff_.Stop();
    Picture_Watch_Reset(watch_);
    state_ = Follow_State::Idle;
    stalled_ = false;
    working_ = false;
    cause_.clear();
    cause_message_.clear();
    last_failure_.clear();
}

void Connection_Follow::Attempt(Engine& e) {
    // The result is dropped because the next Step reads how the connect went from the connection
    // status. `target_` must be set here.
    static_cast<void>(Connect(e, *target_));
    stalled_ = false;
    state_ = Follow_State::Connecting;
}

uint32_t Connection_Follow::Seconds_Until_Attempt() {
    // Rounded up, so a wait not yet over never reads 0: 1 ms gives 1 and 1001 ms gives 2.
    return (backoff_.Ms_Until_Due() + 999) / 1000;
}

Follow_Step Connection_Follow::Step(Engine& e) {
    // Stepped before the early returns, so the watch sees each look whatever the state.
    Picture_Watch_Step(e, watch_);
    working_ = false;
    if (!target_ || state_ == Follow_State::Idle) return Follow_Step::Nothing;
    if (state_ == Follow_State::Refused) return Follow_Step::Refused;
    const Connection_Status status = Read_Connection_Status(e);
    // Once Lost, an open socket is not looked at; only a new attempt leads back to this branch.
    if (state_ != Follow_State::Lost && status.socket_open) {
        if (!status.logged_in) {
            state_ = Follow_State::Logging_In;
            return Follow_Step::Logging_In;
        }
        if (watch_.stalled) {
            // Logged in, but no picture for a while: the recorder stopped answering, or answers
            // with what the transport drops. Closed, and tried again as after a loss.
            std::string why = "no picture for " + std::to_string(kPictureStallMs / 1000) + " s";
            if (watch_.cause[0] != '\0') why += std::string(" (") + watch_.cause + ")";
            cause_ = cause_message_ = last_failure_ = why;
            stalled_ = true;
            Close_Connection(e);
            state_ = Follow_State::Lost;
            backoff_.Failed();
            // When an attempt is due at once the state is Connecting again on return, and `cause_`
            // still holds the stall.
            return backoff_.Due() ? (Attempt(e), Follow_Step::Attempted) : Follow_Step::Waiting;
        }
        // Being logged in is not enough in live mode. Otherwise a recorder that accepts logins but
        // sends no pictures would reset the pauses each time and be tried at the shortest one
        // forever.
        working_ = watch_.delivered ||
                   (status.session_up && e.icmd.icmd_pivot[0].use_mode != kUseModeLive);
        if (working_) {
            backoff_.Succeeded();
            last_failure_.clear();
        }
        state_ = Follow_State::Logged_In;
        return Follow_Step::Logged_In;
    }
    if (state_ != Follow_State::Lost) {
        if (status.phase == Connection_Phase::Looking_Up ||
            status.phase == Connection_Phase::Connecting)
            return Follow_Step::Nothing;  // the connect is under way
        stalled_ = false;
        if (status.fault != Connection_Fault::None) {
            cause_ = status.fault_text;
            cause_message_ = status.fault_message;
        } else {
            cause_ = cause_message_ = "the connection ended";
        }
        // An end without a fault is always tried again; a fault only if Worth_Retrying says so.
        return Loss(e, status.fault == Connection_Fault::None || Worth_Retrying(status.fault));
    }
    return Loss(e, true);
}

// A loss: shown from the step that found it; tried again once its pause is over, unless it
// would only be refused again.
Follow_Step Connection_Follow::Loss(Engine& e, bool retry) {
    if (!retry) {
        // Later steps keep returning Refused until Open or Drop changes the state.
        state_ = Follow_State::Refused;
        backoff_.Stop();
        return Follow_Step::Refused;
    }
    if (!stalled_) last_failure_ = cause_;
    state_ = Follow_State::Lost;
    backoff_.Failed();
    if (backoff_.Due()) {
        Attempt(e);
        return Follow_Step::Attempted;
    }
    return Follow_Step::Waiting;
}

}  // namespace vistrel
