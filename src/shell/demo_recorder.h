// The built-in demo: the simulated recorder (vistrel-recorder, of the
// vistrel-recorder package) started as a child process on a free loopback
// port, with 16 cameras and an account of its own, so that a new user sees
// live video and a working panel at once. The child goes with the client:
// stopped when the client quits, and killed by the system when the client
// dies.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "core/dvr_list_file.h"

namespace vistrel {

class Demo_Recorder {
public:
    Demo_Recorder() = default;
    ~Demo_Recorder();  // stops the recorder and waits for it
    Demo_Recorder(const Demo_Recorder&) = delete;
    Demo_Recorder& operator=(const Demo_Recorder&) = delete;

    // Starts `program` (Find_Recorder_Program) and waits for the port it listens on. False with
    // `error` when it is missing or does not start.
    bool Start(const std::string& program, std::string& error);
    // The entry the combo box lists: "Demo recorder", 127.0.0.1, its port,
    // its account.
    DVR_Entry Entry() const;

private:
    pid_t pid_ = -1;
    uint32_t port_ = 0;
    std::string password_;
};

}  // namespace vistrel
