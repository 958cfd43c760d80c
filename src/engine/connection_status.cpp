#include "engine/connection_status.h"

#include "engine/engine.h"

namespace vistrel {

void Read_Connection_Status(const Engine& e, Connection_Status& status) {
    (void)e;
    status = Connection_Status{};
}

}  // namespace vistrel
