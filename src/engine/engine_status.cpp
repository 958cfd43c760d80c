/*
 * Fills one fresh record by running the four part readers in turn on the same engine.
 */
#include "engine/engine_status.h"

namespace vistrel {

Engine_Status Read_Engine_Status(const Engine& e) {
    Engine_Status status;
    Read_Connection_Status(e, status.connection);
    Read_Picture_Status(e, status.picture);
    Read_Backup_Status(e, status.backup);
    Read_Setup_Status(e, status.setup);
    return status;
}

}  // namespace vistrel
