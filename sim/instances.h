// Several simulated recorders in one process (--instances N), for tests and
// demonstrations of clients that watch many recorders: each is a Recorder of
// its own with its own port, serial number and camera titles.
#pragma once

#include <string>
#include <vector>

#include "sim/recorder.h"

namespace vistrel::sim {

constexpr int kMaxInstances = 64;

// Takes "--instances N" out of `args` (1 when absent). False with `error`
// when N is missing or outside 1 .. kMaxInstances.
bool Take_Instances_Option(std::vector<std::string>& args, int* instances, std::string* error);

// What stops `instances` recorders sharing `base`: a settings file, which
// every one of them would write. Empty when they can.
std::string Instances_Problem(const RecorderOptions& base, int instances);

// The options of recorder `index` (0-based) of `instances`: a fixed port P
// becomes P + index (port 0 stays 0, a free port each); with more than one
// recorder, the serial number and the camera titles name the recorder
// ("SIM-R2", "R2 CAM 5") unless they were given.
RecorderOptions Instance_Options(const RecorderOptions& base, int index, int instances);

}  // namespace vistrel::sim
