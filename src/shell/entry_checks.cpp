/*
 * Checks typed host names and e-mail addresses by their text alone, with no lookup; the e-mail
 * check passes what follows '@' to the host check.
 */
#include "shell/entry_checks.h"

#include <arpa/inet.h>

#include <QStringList>

namespace vistrel {

namespace {

constexpr int kHostMaxChars = 63;

bool All_Digits(const QString& label) {
    for (const QChar c : label) {
        if (!(c >= '0' && c <= '9')) return false;
    }
    return !label.isEmpty();
}

}  // namespace

bool Host_Text_Valid(const QString& text) {
    if (text.isEmpty() || text.size() > kHostMaxChars) return false;
    const QStringList labels = text.split('.');
    // A trailing dot leaves an empty last label, which does not count as digits and is refused in
    // the loop below.
    if (All_Digits(labels.last())) {
        in_addr address{};
        return labels.size() == 4 && inet_pton(AF_INET, text.toLatin1().constData(), &address) == 1;
    }
    for (const QString& label : labels) {
        if (label.isEmpty() || label.startsWith('-') || label.endsWith('-')) return false;
        for (const QChar c : label) {
            // isLetterOrNumber also accepts letters outside ASCII, hence the limit of 128.
            if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != '-') return false;
        }
    }
    return true;
}

bool Email_Text_Valid(const QString& text) {
    const qsizetype at = text.indexOf('@');
    // Refuses both a missing '@' (-1) and an empty local part (0).
    if (at <= 0 || text.indexOf('@', at + 1) >= 0) return false;
    for (const QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control) return false;
    }
    return Host_Text_Valid(text.mid(at + 1));
}

int Utf8_Bytes(const QString& text) {
    return static_cast<int>(text.toUtf8().size());
}

}  // namespace vistrel
