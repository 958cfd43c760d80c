#include "engine/picture_status.h"

#include "engine/engine.h"

namespace vistrel {

void Read_Picture_Status(const Engine& e, Picture_Status& status) {
    (void)e;
    status = Picture_Status{};
}

}  // namespace vistrel
