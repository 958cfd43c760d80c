#include "movie/qt_samples.h"

namespace vistrel {

int32_t Frame_Data_Adjust(QT_Writer&, uint8_t*, uint32_t) {
    return -1;
}
int32_t insert_Skip_Frame(QT_Writer&, uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                          uint32_t) {
    return -1;
}
int32_t add_Audio_Size_Buf(QT_Writer&, uint32_t) {
    return -1;
}
int32_t Make_QT_Text_Data(QT_Writer&, uint32_t, uint32_t) {
    return -1;
}
void Make_Time_Data(uint32_t, uint8_t*) {}
void Make_Skip_Sample(uint32_t, uint32_t, uint32_t, uint8_t*) {}
void add_checksum(QT_Writer&, const uint8_t*, uint32_t) {}

}  // namespace vistrel
