/*
 * Binds an engine to its clock and window, kept as references that must outlive it, and formats
 * diagnostic lines of up to 511 characters for the sink or standard output.
 */
#include "core/engine.h"

#include <cstdarg>
#include <cstdio>

namespace vistrel {

Engine::Engine(TimeSource& time_source, Window& window_in) : time(time_source), window(window_in) {}

void Diagnostic(Engine& e, const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (e.diagnostic_sink != nullptr) {
        e.diagnostic_sink(e.diagnostic_context, line);
    } else {
        std::printf("%s\n", line);
        std::fflush(stdout);
    }
}

}  // namespace vistrel
