// One tile of the wall: a recorder of the DVR list with an engine of its own
// (its own connection, login, pictures and reconnection with growing pauses),
// ticked by the wall. Qt-free, so that its states are tested against the
// simulated recorder without a screen.
//
// The tile's picture is shown only while it is live: once the connection is
// lost, or no picture came for kPictureStallMs, the tile says so in words
// and its last picture is no longer offered as live.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/dvr_list_file.h"
#include "core/time_source.h"
#include "engine/connection_follow.h"
#include "engine/engine_handle.h"
#include "engine/headless_window.h"

namespace vistrel {

struct Engine;

class Wall_Tile {
public:
    enum class State { Idle, Connecting, Logging_In, Live, Lost, Refused };

    Wall_Tile(TimeSource& time, DVR_Entry recorder);
    ~Wall_Tile();
    Wall_Tile(const Wall_Tile&) = delete;
    Wall_Tile& operator=(const Wall_Tile&) = delete;

    // Starts the engine and the first attempt; false when the engine would
    // not start (the tile then says so).
    bool Start();
    // One service tick of the tile's engine, then what it means for the tile:
    // a loss schedules the next attempt, a due attempt is made.
    void Tick();
    // Stops trying and closes the connection.
    void Stop();
    // Asks the recorder for camera `layout` (0-based) or a split page
    // (kLayoutFirstSplit ...), as the panel's key would; false while the tile
    // is not live or for a camera the recorder does not have.
    bool Show_View(int32_t layout);

    State state() const { return state_; }
    // What the tile says: "Connecting ...", "Logging in ...", the picture's
    // time while live, "Disconnect !: CAUSE. Trying again in N s" when lost.
    std::string State_Text();
    // The picture's time ("2027/01/05 02:08:22"), empty before one came.
    std::string Picture_Time() const;
    // The 960 x 576 RGB24 video frame (stride 2,880) while live, else null:
    // a lost recorder's last picture is never handed out as live.
    const uint8_t* Live_Pixels();
    const DVR_Entry& recorder() const { return recorder_; }
    Engine& engine() { return *engine_; }
    const Reconnect_Backoff& backoff() const { return follow_.Backoff(); }

private:
    TimeSource& time_;
    DVR_Entry recorder_;
    HeadlessWindow window_;
    Engine_Handle engine_;
    Connection_Follow follow_;
    State state_ = State::Idle;
    std::string cause_;
};

}  // namespace vistrel
