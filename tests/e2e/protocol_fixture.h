// The engine and the simulated recorder in one process over loopback TCP;
// the test ticks the engine on its manual clock while the recorder answers on
// its own thread.
#pragma once

#include <gtest/gtest.h>
#include <time.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/inet_main.h"
#include "engine_fixture.h"
#include "protocol_errors.h"
#include "services/ictl_command_service.h"
#include "sim/recorder.h"

namespace vistrel::testing {

class ProtocolTest : public ::testing::Test {
protected:
    // Options of the recorder; a test may change them before Start_Recorder.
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
        return o;
    }();

    void Start_Recorder() {
        options.log = [this](const std::string& line) {
            protocol_errors.Add(line);
            std::lock_guard<std::mutex> lock(log_mutex);
            recorder_log.push_back(line);
        };
        recorder = std::make_unique<sim::Recorder>(options);
        std::string error;
        ASSERT_TRUE(recorder->Start(&error)) << error;
    }

    // The recorder logs into this fixture's members: stop it before they go.
    void TearDown() override {
        if (recorder) protocol_errors.Expect_None(*recorder);
        recorder.reset();
    }

    // Starts the engine and connects it with the given credentials.
    void Connect(const char* user = "ad", const char* password = "7") {
        f.e.diagnostic_sink = [](void* context, const char* line) {
            static_cast<std::vector<std::string>*>(context)->push_back(line);
        };
        f.e.diagnostic_context = &diagnostics;
        EXPECT_EQ(INET_FormCreate(f.e), 0);
        std::snprintf(rec.address, sizeof rec.address, "127.0.0.1");
        rec.port = recorder->Port();
        std::snprintf(rec.user_id, sizeof rec.user_id, "%s", user);
        std::snprintf(rec.password, sizeof rec.password, "%s", password);
        Connect_Ctrl(f.e, 0, 0);
        ASSERT_EQ(rec.sub_state, 1u);
    }

    // One service tick, 30 ms on the engine's clock, and a moment for the
    // recorder's thread.
    void Tick() {
        Timer10ms_Loop(f.e);
        f.time.advance_ms(30);
        timespec t{0, 2'000'000};
        nanosleep(&t, nullptr);
    }

    // Ticks until `done` holds; false after `limit` ticks.
    bool Tick_Until(const std::function<bool()>& done, int limit = 1500) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Tick();
        }
        return done();
    }

    bool Session_Complete() {
        const CTRL_NAME_PIVOT_STRUCT_H* mach = Find_Ctrl_Name_Pivot(f.e, "INet_Mach_Type_Data_W");
        const CTRL_NAME_PIVOT_STRUCT_H* mach_r = Find_Ctrl_Name_Pivot(f.e, "INet_Mach_Type_Data_R");
        return rec.connected == 1 && (mach->stored != 0 || mach_r->stored != 0);
    }

    void Connect_And_Complete() {
        Start_Recorder();
        Connect();
        ASSERT_TRUE(Tick_Until([this] { return Session_Complete(); }));
    }

    EngineFixture f;
    ILAN_PIVOT_STRUCT_H& rec = f.e.ilan_pivot[0];
    ICMD_PIVOT_STRUCT_H& icmd = f.e.icmd.icmd_pivot[0];
    std::unique_ptr<sim::Recorder> recorder;
    std::vector<std::string> diagnostics;
    std::mutex log_mutex;
    std::vector<std::string> recorder_log;
    ProtocolErrorLog protocol_errors;
};

}  // namespace vistrel::testing
