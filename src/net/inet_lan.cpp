#include "net/inet_lan.h"

#include "core/engine.h"

namespace vistrel {

int32_t Search_ILAN_User(Engine& e, uint32_t session_number) {
    for (int i = 0; i < kConnectionRecords; ++i) {
        if (e.ilan_pivot[i].session_number == session_number) return i;
    }
    return -1;
}

}  // namespace vistrel
