/*
 * Runs one recorder of the wall with an engine and window of its own. Start opens the connection,
 * and each Tick runs the engine and then turns the step reported by follow_ into state_, which the
 * text, the pixels and the view requests go by. Stop brings the tile back to Idle.
 */
#include "shell/wall_tile.h"

#include <cstdio>

#include "core/A_Function.h"
#include "engine/engine_face.h"
#include "engine/inet_main.h"

namespace vistrel {

Wall_Tile::Wall_Tile(TimeSource& time, DVR_Entry recorder)
    : time_(time),
      recorder_(std::move(recorder)),
      engine_(Make_Engine(time_, window_)),
      follow_(time_) {}

Wall_Tile::~Wall_Tile() {
    Stop();
}

bool Wall_Tile::Start() {
    Start_Options options;
    options.sound = false;  // the wall is silent: one recorder's sound is the main window's
    if (Start_Engine(*engine_, options) != Start_Result::Started) {
        state_ = State::Refused;
        cause_ = "the engine did not start";
        return false;
    }
    follow_.Open(*engine_, Recorder_Address{recorder_.address, recorder_.port, recorder_.user_id,
                                            recorder_.password});
    state_ = State::Connecting;
    return true;
}

void Wall_Tile::Tick() {
    // Neither state is left by ticking: a refused tile stays so until Start or Stop is called.
    if (state_ == State::Idle || state_ == State::Refused) return;
    Engine& e = *engine_;
    // A lost tile's engine rests until its next attempt.
    if (state_ != State::Lost) Timer10ms_Loop(e);
    switch (follow_.Step(e)) {
        case Follow_Step::Nothing:
            return;  // the connect is under way
        case Follow_Step::Logging_In:
            state_ = State::Logging_In;
            return;
        case Follow_Step::Logged_In:
            // Being logged in is not enough: until `delivered` is set the tile keeps its earlier
            // state, and Live_Pixels returns null.
            if (follow_.Watch().delivered) state_ = State::Live;
            return;
        case Follow_Step::Waiting:
            state_ = State::Lost;
            cause_ = follow_.Cause_Message();
            return;
        case Follow_Step::Refused:
            state_ = State::Refused;
            cause_ = follow_.Cause_Message();
            return;
        case Follow_Step::Attempted:
            // Leaving Lost also lets the engine loop run again from the next tick.
            state_ = State::Connecting;
            return;
    }
}

void Wall_Tile::Stop() {
    // Lets the destructor call Stop after an earlier Stop without disconnecting twice.
    if (state_ == State::Idle) return;
    follow_.Drop();
    Disconnect(*engine_);
    state_ = State::Idle;
}

bool Wall_Tile::Show_View(int32_t layout) {
    // Off Live, the engine is not asked at all and the answer is false.
    return state_ == State::Live && Show_Live_Layout(*engine_, layout);
}

std::string Wall_Tile::Picture_Time() const {
    Picture_Status picture;
    Read_Picture_Status(*engine_, picture);
    if (!picture.has_time) return "";
    const Time_Struct_HEADER& t = picture.time;
    char text[64];
    std::snprintf(text, sizeof text, "%04u/%02u/%02u %02u:%02u:%02u", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

std::string Wall_Tile::State_Text() {
    switch (state_) {
        case State::Idle:
            return "Not connected";
        case State::Connecting:
            return "Connecting ...";
        case State::Logging_In:
            return "Logging in ...";
        case State::Live:
            // Empty while the picture carries no time.
            return Picture_Time();
        case State::Refused:
            return "Disconnect ! " + cause_;
        case State::Lost: {
            // Asked anew on each call, so the text counts down only if the caller keeps fetching
            // it.
            const uint32_t seconds = follow_.Seconds_Until_Attempt();
            return "Disconnect ! " + cause_ + ". Trying again in " + std::to_string(seconds) + " s";
        }
    }
    return "";
}

const uint8_t* Wall_Tile::Live_Pixels() {
    // Points into the tile's own window, so it must not be used after the tile is gone; callers
    // have to expect null.
    return state_ == State::Live ? window_.Video_Pixels() : nullptr;
}

}  // namespace vistrel
