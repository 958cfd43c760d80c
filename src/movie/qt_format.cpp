#include "movie/qt_format.h"

namespace vistrel {

QT_Writer::QT_Writer() {}
void INet_BackUp_Init(QT_Writer&, const char*, uint32_t, uint32_t) {}
void INet_Backup_Time_Adject(QT_Writer&, uint32_t) {}
int32_t check_file_size_one(QT_Writer&, const H_File_Head_rec_H&) {
    return 0;
}
void Make_QT_Data_Header(QT_Writer&, const H_File_Head_rec_H&) {}
uint32_t Get_QT_Data_Lens(QT_Writer&) {
    return 0;
}
int32_t QT_Finish_File(QT_Writer&) {
    return -1;
}
void add_QTSB(QT_Writer&, const uint8_t*, uint32_t) {}
void add_QTSB_two(QT_Writer&, const uint8_t*, uint32_t) {}
int32_t INet_BackUp_File_Write(QT_Writer&, uint64_t, const uint8_t*, uint32_t) {
    return -1;
}
std::string Get_Backup_FileName(uint32_t, uint32_t, uint32_t) {
    return {};
}
std::string Backup_Partial_Name(const std::string& f) {
    return f;
}

}  // namespace vistrel
