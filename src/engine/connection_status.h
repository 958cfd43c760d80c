// What a front end reads of the connection: its phase, the fault that ended it, what the recorder
// is (channels, model).
#pragma once

namespace vistrel {

struct Engine;

struct Connection_Status {};

// Fills `status` from the engine's records.
void Read_Connection_Status(const Engine& e, Connection_Status& status);

}  // namespace vistrel
