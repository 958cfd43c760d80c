// An engine on a manual clock and the simulated recorder on loopback TCP, for the session verbs
// and the connection follower: the test ticks the engine while the recorder answers on its own
// thread.
#pragma once

#include <gtest/gtest.h>
#include <time.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/engine_face.h"
#include "engine/inet_main.h"
#include "engine_fixture.h"
#include "sim/recorder.h"

namespace vistrel::testing {

class SessionRig : public ::testing::Test {
protected:
    sim::RecorderOptions options = [] {
        sim::RecorderOptions o;
        o.port = 0;
        o.accounts = {{"ad", "7"}};
        o.channels = 8;
        o.logo = 1;
        o.model = "6008";
        o.os_version = "3.1.4_SIM";
        o.serial = "SN0042";
        o.board = "REV:2.0";
        o.mach.secondary_channel = 0;
        o.mach.numbered_bodies = 2;
        o.mach.audio_output_mode = 3;
        o.live_video = false;
        o.audio = false;
        o.log = [](const std::string&) {};
        return o;
    }();

    void Start_Recorder() {
        recorder = std::make_unique<sim::Recorder>(options);
        std::string error;
        ASSERT_TRUE(recorder->Start(&error)) << error;
    }

    void Start_Engine_Quietly() {
        Start_Options quiet;
        quiet.sound = false;
        quiet.diagnostic_sink = [](void*, const char*) {};
        ASSERT_EQ(Start_Engine(f.e, quiet), Start_Result::Started);
    }

    Recorder_Address Here(const std::string& user = "ad", const std::string& password = "7") {
        return Recorder_Address{"127.0.0.1", recorder ? recorder->Port() : 1u, user, password};
    }

    // One service tick, 30 ms on the engine's clock, and a moment for the recorder's thread.
    void Tick() {
        Timer10ms_Loop(f.e);
        f.time.advance_ms(30);
        timespec t{0, 2'000'000};
        nanosleep(&t, nullptr);
    }

    bool Tick_Until(const std::function<bool()>& done, int limit = 1500) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Tick();
        }
        return done();
    }

    Connection_Status Status() { return Read_Connection_Status(f.e); }

    EngineFixture f;
    std::unique_ptr<sim::Recorder> recorder;
};

}  // namespace vistrel::testing
