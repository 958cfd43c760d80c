#include "engine/backup_status.h"

#include "engine/engine.h"

namespace vistrel {

void Read_Backup_Status(const Engine& e, Backup_Status& status) {
    (void)e;
    status = Backup_Status{};
}

}  // namespace vistrel
