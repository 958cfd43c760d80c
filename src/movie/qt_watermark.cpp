#include "movie/qt_watermark.h"

namespace vistrel {

void RSA_init(RSA_Var_STRUCT_H&) {}
uint32_t RSA_encode(const RSA_Var_STRUCT_H&, uint32_t) {
    return 0;
}
void Watermark_Get_data_Cmd(Services_State&, uint32_t, uint32_t) {}
void Watermark_Checksum(uint8_t*, int32_t) {}

}  // namespace vistrel
