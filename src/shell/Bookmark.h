// One row of the DVR list window's table: the display copy of a list entry.
// The list record is the truth; rows are rebuilt from it after every change.
#pragma once

#include <QString>

namespace vistrel {

struct Bookmark {
    QString no = "1";  // row number from 1
    QString name = "Untitled Device";
    QString ip;
    QString port = "80";
    QString user_id;
    QString pw;
};

}  // namespace vistrel
