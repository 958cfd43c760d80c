#include "movie/qt_format.h"

namespace vistrel {

void Make_QT_moov_Header(QT_Writer&) {}
void QT_Build_moov(const QT_Writer&, std::vector<uint8_t>&) {}

}  // namespace vistrel
