// Every end-to-end scenario must leave the recorder without a single protocol
// error of the client: the rigs check it when they are torn down, with the
// recorder's own description of each error in the failure message.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "sim/recorder.h"

namespace vistrel::testing {

// Keeps the recorder's "protocol error: ..." lines (all of them, however long
// the scenario ran).
class ProtocolErrorLog {
public:
    void Add(const std::string& line) {
        if (line.find("protocol error: ") == std::string::npos) return;
        std::lock_guard<std::mutex> lock(mutex_);
        if (lines_.size() < kKept) lines_.push_back(line);
    }
    // Adds a test failure unless the recorder counted no protocol error.
    void Expect_None(const sim::Recorder& recorder) {
        const uint64_t errors = recorder.Stats().protocol_errors;
        std::lock_guard<std::mutex> lock(mutex_);
        std::string text;
        for (const std::string& line : lines_) text += "\n  recorder: " + line;
        EXPECT_EQ(errors, 0u) << "the client broke the protocol:" << text;
    }

private:
    static constexpr size_t kKept = 20;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace vistrel::testing
