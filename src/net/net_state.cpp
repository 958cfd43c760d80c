/*
 * Passes the transport's diagnostics and events to callbacks stored in the state, each called
 * directly on the caller's thread before the function returns.
 */
#include "net/net_state.h"

#include <cstdarg>
#include <cstdio>

namespace vistrel {

void Diagnostic(Net_State& e, const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    // A longer message is cut to 511 characters and still ends in a NUL.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (e.diagnostic_sink != nullptr) {
        e.diagnostic_sink(e.diagnostic_context, line);
    } else {
        std::printf("%s\n", line);
        // Flushed per line so that output sent to a pipe or file appears at once.
        std::fflush(stdout);
    }
}

void Net_Logged_In(Net_State& e, uint32_t session) {
    if (e.net_hooks.logged_in != nullptr) e.net_hooks.logged_in(e.net_hooks.context, session);
}

void Net_About_To_Poll(Net_State& e, ILAN_PIVOT_STRUCT_H& record) {
    if (e.net_hooks.about_to_poll != nullptr) {
        e.net_hooks.about_to_poll(e.net_hooks.context, record);
    }
}

void Net_Stream_In(Net_State& e, const uint8_t* bytes, uint32_t length) {
    if (e.net_hooks.stream_in != nullptr) e.net_hooks.stream_in(e.net_hooks.context, bytes, length);
}

}  // namespace vistrel
