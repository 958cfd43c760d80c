// The user-key text of every packet head, from the recorder's side: the
// client's calendar time T in hexadecimal, then the user id and the password
// each mixed digit by digit with T. The recorder reads T from the text itself
// and recomputes the rest for each account it knows.
#pragma once

#include <cstdint>
#include <string>

namespace vistrel::sim {

// Digit value: 0-9, A-F and a-f count, every other character 0.
int Key_Digit(char c);
// The text for calendar time t (seconds since 1970) and the credentials.
std::string Make_User_Key(uint32_t t, const std::string& user, const std::string& password);
// Reads T from the front of a received text ("%X" then "."); false when the
// text has no such prefix.
bool Read_Key_Time(const std::string& text, uint32_t* t);
// True when the received text is exactly the one these credentials give.
bool Check_User_Key(const std::string& text, const std::string& user, const std::string& password);

}  // namespace vistrel::sim
