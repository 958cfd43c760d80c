/*
 * Runs a simulated recorder inside the process and describes it as an ordinary list entry: Start
 * gives the recorder a fresh password, and Entry reports that password with the port the running
 * recorder has, so Entry is of use only after Start has succeeded.
 */
#include "shell/demo_recorder.h"

#include <QRandomGenerator>

#include "shell/Client_SoftwareAppDelegate.h"
#include "sim/recorder.h"

namespace vistrel {

namespace {
constexpr const char kDemoUser[] = "demo";
}

Demo_Recorder::Demo_Recorder() = default;

Demo_Recorder::~Demo_Recorder() {
    if (recorder_) recorder_->Stop();
}

bool Demo_Recorder::Start(std::string& error) {
    // A password of its own for every run: the demo account is reachable by
    // anything on this machine while the client runs.
    password_.clear();
    const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int i = 0; i < 16; ++i) {
        // `sizeof digits` counts the closing NUL, so the bound is 37 - 1 = 36 and the highest
        // index drawn is 35, the 'z'.
        password_ +=
            digits[QRandomGenerator::system()->bounded(static_cast<int>(sizeof digits - 1))];
    }
    sim::RecorderOptions options;
    options.listen_address = "127.0.0.1";
    options.port = 0;
    options.channels = 16;
    options.accounts.push_back({kDemoUser, password_});
    recorder_ = std::make_unique<sim::Recorder>(std::move(options));
    if (!recorder_->Start(&error)) {
        // With the failed recorder dropped, Entry gives port 0 instead of asking it.
        recorder_.reset();
        return false;
    }
    return true;
}

DVR_Entry Demo_Recorder::Entry() const {
    DVR_Entry entry;
    entry.name = kDemoRecorderName;
    entry.address = "127.0.0.1";
    entry.port = recorder_ ? recorder_->Port() : 0;
    entry.user_id = kDemoUser;
    entry.password = password_;
    return entry;
}

}  // namespace vistrel
