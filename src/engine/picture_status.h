// What a front end reads of the picture: what is shown (live or playback, camera or split page) and
// the time of the picture on screen.
#pragma once

namespace vistrel {

struct Engine;

struct Picture_Status {};

// Fills `status` from the engine's records.
void Read_Picture_Status(const Engine& e, Picture_Status& status);

}  // namespace vistrel
