// The one read-only record of what an engine is doing, as a front end shows
// it: the connection, the picture, the backup and the settings and titles.
// Each part is read by its own function, so a caller that shows only one of
// them reads only that one.
#pragma once

#include "engine/backup_status.h"
#include "engine/connection_status.h"
#include "engine/picture_status.h"
#include "engine/setup_status.h"

namespace vistrel {

struct Engine;

struct Engine_Status {
    Connection_Status connection;
    Picture_Status picture;
    Backup_Status backup;
    Setup_Status setup;
};

// A copy of the engine's state as the front ends read it, taken between ticks.
[[nodiscard]] Engine_Status Read_Engine_Status(const Engine& e);

}  // namespace vistrel
