#include "shell/wall_tile.h"

#include <cstdio>

#include "core/A_Function.h"
#include "engine/engine.h"
#include "engine/inet_main.h"
#include "net/inet_lan.h"
#include "skin/IE_COM.h"

namespace vistrel {

namespace {

void Copy_Text(char* field, size_t size, const std::string& text) {
    std::snprintf(field, size, "%s", text.c_str());
}

// A refused login or a key too long would only be refused again.
bool Worth_Retrying(uint32_t fault) {
    return fault != kIlanFaultLoginRefused && fault != kIlanFaultUserKeyTooLong;
}

}  // namespace

Wall_Tile::Wall_Tile(TimeSource& time, DVR_Entry recorder)
    : time_(time),
      recorder_(std::move(recorder)),
      engine_(std::make_unique<Engine>(time_, window_)),
      backoff_(time_) {}

Wall_Tile::~Wall_Tile() {
    Stop();
}

bool Wall_Tile::Start() {
    engine_->sound_output = 0;  // the wall is silent: one recorder's sound is the main window's
    if (INET_FormCreate(*engine_) != 0) {
        state_ = State::Refused;
        cause_ = "the engine did not start";
        return false;
    }
    Attempt();
    return true;
}

void Wall_Tile::Attempt() {
    Engine& e = *engine_;
    ILAN_PIVOT_STRUCT_H& record = e.ilan_pivot[0];
    ILAN_Disconnect(e, record);
    Copy_Text(record.address, sizeof record.address, recorder_.address);
    record.port = recorder_.port;
    Copy_Text(record.user_id, sizeof record.user_id, recorder_.user_id);
    Copy_Text(record.password, sizeof record.password, recorder_.password);
    Picture_Watch_Reset(watch_);
    Connect_Ctrl(e, 0, 0);
    state_ = State::Connecting;
}

void Wall_Tile::Lost(const std::string& cause, bool retry) {
    Engine& e = *engine_;
    ILAN_PIVOT_STRUCT_H& record = e.ilan_pivot[0];
    ILAN_Disconnect(e, record);
    cause_ = cause;
    if (!retry) {
        state_ = State::Refused;
        backoff_.Stop();
        return;
    }
    state_ = State::Lost;
    backoff_.Failed();
}

void Wall_Tile::Tick() {
    if (state_ == State::Idle || state_ == State::Refused) return;
    if (state_ == State::Lost) {
        if (backoff_.Due()) Attempt();
        return;
    }
    Engine& e = *engine_;
    Timer10ms_Loop(e);
    Picture_Watch_Step(e, watch_);
    const ILAN_PIVOT_STRUCT_H& record = e.ilan_pivot[0];
    if (record.connect_pending == 1) return;  // the connect is under way
    if (record.fault != kIlanFaultNone || record.sub_state != 1) {
        char text[kIlanFaultDetailSize + 160] = "the connection ended";
        if (record.fault != kIlanFaultNone) ILAN_Fault_Message(record, text, sizeof text);
        return Lost(text, record.fault == kIlanFaultNone || Worth_Retrying(record.fault));
    }
    if (watch_.stalled) {
        std::string why = "no picture for " + std::to_string(kPictureStallMs / 1000) + " s";
        if (watch_.cause[0] != '\0') why += std::string(" (") + watch_.cause + ")";
        return Lost(why, true);
    }
    if (record.login_state != kLoggedIn) {
        state_ = State::Logging_In;
    } else if (watch_.delivered) {
        if (state_ != State::Live) backoff_.Succeeded();
        state_ = State::Live;
    }
}

void Wall_Tile::Stop() {
    if (state_ == State::Idle) return;
    backoff_.Stop();
    ILAN_Disconnect(*engine_, engine_->ilan_pivot[0]);
    state_ = State::Idle;
}

bool Wall_Tile::Show_View(int32_t layout) {
    return state_ == State::Live && IE_Choose_Live_View(*engine_, layout);
}

std::string Wall_Tile::Picture_Time() const {
    const Time_Struct_HEADER& t = engine_->nowPlay_Time_Stamp;
    if (t.year == 0) return "";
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
            return Picture_Time();
        case State::Refused:
            return "Disconnect ! " + cause_;
        case State::Lost: {
            const uint32_t seconds = (backoff_.Ms_Until_Due() + 999) / 1000;
            return "Disconnect ! " + cause_ + ". Trying again in " + std::to_string(seconds) + " s";
        }
    }
    return "";
}

const uint8_t* Wall_Tile::Live_Pixels() {
    return state_ == State::Live ? window_.Video_Pixels() : nullptr;
}

}  // namespace vistrel
