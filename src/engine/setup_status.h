// What a front end reads of the recorder's settings and channel titles: what has been read, what an
// apply or an upload has reached.
#pragma once

namespace vistrel {

struct Engine;

struct Setup_Status {};

// Fills `status` from the engine's records.
void Read_Setup_Status(const Engine& e, Setup_Status& status);

}  // namespace vistrel
