/*
 * Builds and checks a text key made of a time in hex, the user name and the password, joined by
 * dots. Each character of the two names is added to a digit of the time, modulo 16. Check_User_Key
 * reads the time back from the text and builds the key again to compare.
 */
#include "sim/user_key.h"

#include <cstdio>

namespace vistrel::sim {

int Key_Digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    // Other characters count as 0, so mixing accepts any text.
    return 0;
}

std::string Make_User_Key(uint32_t t, const std::string& user, const std::string& password) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", t);
    const std::string key = hex;
    std::string out = key + ".";
    // The position runs on from user to password. For time 0x1A, user "b1" and password "7" the
    // result is "1A.52.1": 11+10 gives 5, 1+1 gives 2, then back at the A 7+10 gives 1.
    size_t k = key.size() - 1;  // key position starts at the last character
    auto mix = [&](const std::string& s) {
        for (char c : s) {
            out += kDigits[(Key_Digit(c) + Key_Digit(key[k])) % 16];
            k = (k == 0) ? key.size() - 1 : k - 1;
        }
    };
    mix(user);
    out += ".";
    mix(password);
    return out;
}

bool Read_Key_Time(const std::string& text, uint32_t* t) {
    size_t dot = text.find('.');
    // Eight hex digits are the most that fit in 32 bits, so v cannot overflow.
    if (dot == 0 || dot == std::string::npos || dot > 8) return false;
    uint32_t v = 0;
    for (size_t i = 0; i < dot; ++i) {
        char c = text[i];
        bool upper_hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
        if (!upper_hex) return false;
        v = v * 16 + static_cast<uint32_t>(Key_Digit(c));
    }
    *t = v;
    return true;
}

bool Check_User_Key(const std::string& text, const std::string& user, const std::string& password) {
    uint32_t t = 0;
    if (!Read_Key_Time(text, &t)) return false;
    // Comparing the whole text also refuses a time with leading zeros, because the rebuilt key has
    // none.
    return Make_User_Key(t, user, password) == text;
}

}  // namespace vistrel::sim
