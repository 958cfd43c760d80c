// What a front end reads of the backup download: whether one runs, how far it got and how it ended.
#pragma once

namespace vistrel {

struct Engine;

struct Backup_Status {};

// Fills `status` from the engine's records.
void Read_Backup_Status(const Engine& e, Backup_Status& status);

}  // namespace vistrel
