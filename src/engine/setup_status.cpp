#include "engine/setup_status.h"

#include "engine/engine.h"

namespace vistrel {

void Read_Setup_Status(const Engine& e, Setup_Status& status) {
    (void)e;
    status = Setup_Status{};
}

}  // namespace vistrel
