// The login answer and the user-key text that every packet head carries.
#include <cstdio>
#include <cstring>

#include "net/inet_lan.h"
#include "net/net_state.h"

namespace vistrel {

// Builds the user-key text for each packet head and applies a login answer to its connection
// record. The key is the clock's seconds in hex, a dot, the mixed user id, a dot and the mixed
// password; hexa counts a character that is no hex digit as 0. When ILAN_Socket_Write_Event
// returns 1, ILAN_Packet_Decode asks for a new login head.
int32_t hexa(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

char give_me_a_char(int32_t a, int32_t b) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return kDigits[static_cast<uint32_t>(a + b) & 15u];
}

int32_t Refresh_UK_Value(Net_State& e, char (&destination)[kUserKeySize], const char* user_id,
                         const char* password) {
    std::memset(destination, 0, sizeof destination);
    char t[16];
    int t_length = std::snprintf(t, sizeof t, "%X", e.time.calendar_seconds());
    size_t user_length = user_id == nullptr ? 0 : std::strlen(user_id);
    size_t password_length = password == nullptr ? 0 : std::strlen(password);
    size_t total = static_cast<size_t>(t_length) + 1 + user_length + 1 + password_length;
    // The text must end inside its field; a cut key would only be refused.
    if (total >= kUserKeySize) return -1;

    char* out = destination;
    std::memcpy(out, t, static_cast<size_t>(t_length));
    out += t_length;
    *out++ = '.';
    int k = t_length - 1;  // key position: from the last character of T leftwards
    auto mix = [&](const char* text, size_t length) {
        for (size_t i = 0; i < length; ++i) {
            *out++ = give_me_a_char(hexa(text[i]), hexa(t[k]));
            // k runs on from the user id into the password. With T "1A2", user "7F" and password
            // "3": 7+2 gives 9, F+A = 25 wraps to 9, 3+1 gives 4, so the key is "1A2.99.4".
            k = k == 0 ? t_length - 1 : k - 1;
        }
    };
    mix(user_id, user_length);
    *out++ = '.';
    mix(password, password_length);
    return static_cast<int32_t>(total);
}

int32_t ILAN_Socket_Write_Event(Net_State& e, uint32_t session, uint32_t index) {
    if (index >= static_cast<uint32_t>(kConnectionRecords)) return 0;
    // Must come before session_number is stored, or the search could find this very record.
    bool already_held = Search_ILAN_User(e, session) >= 0;
    ILAN_PIVOT_STRUCT_H& record = e.ilan_pivot[index];
    record.session_number = session;
    if (already_held && session != 0) {
        record.connected = 0;
        record.login_state = kLoginNone;
        return 1;
    }
    record.login_state = kLoggedIn;
    record.connected = 0;
    ILAN_Note_Progress(record);
    if (session != 0) Net_Logged_In(e, session);
    return 0;
}

}  // namespace vistrel
