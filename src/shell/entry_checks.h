// Checks of what the user types as a recorder's or a mail server's address
// and as an e-mail address, shared by the DVR list and the setup pages.
#pragma once

#include <QString>

namespace vistrel {

// A host name (letters, digits and '-' in dot-separated labels, none
// starting or ending with '-') or a dotted IPv4 address whose four parts are
// 0 to 255. A name whose last label is all digits must be such an address:
// "999.1.1.1" and "10.1.2" are neither.
bool Host_Text_Valid(const QString& text);

// "user@host": a non-empty local part without spaces, '@' once, a valid host.
bool Email_Text_Valid(const QString& text);

// The UTF-8 length of `text` in bytes.
int Utf8_Bytes(const QString& text);

}  // namespace vistrel
