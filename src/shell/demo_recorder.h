// The built-in demo: a simulated recorder inside the application, on a free
// loopback port, with 16 cameras and an account of its own, so that a new user
// sees live video and a working panel at once.
#pragma once

#include <memory>
#include <string>

#include "core/dvr_list_file.h"

namespace vistrel {
namespace sim {
class Recorder;
}

class Demo_Recorder {
public:
    Demo_Recorder();
    ~Demo_Recorder();  // stops the recorder
    Demo_Recorder(const Demo_Recorder&) = delete;
    Demo_Recorder& operator=(const Demo_Recorder&) = delete;

    bool Start(std::string& error);
    // The entry the combo box lists: "Demo recorder", 127.0.0.1, its port,
    // its account.
    DVR_Entry Entry() const;

private:
    std::unique_ptr<sim::Recorder> recorder_;
    std::string password_;
};

}  // namespace vistrel
