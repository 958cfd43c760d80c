#include "cli/cli_identity.h"

#include <cstring>

#include "services/inet_command_service.h"

namespace vistrel::cli {

std::string Identity_Text(const Engine& e, uint32_t offset) {
    const INET_PIVOT_STRUCT_H& session = e.inet.inet_pivot[0];
    char text[kInetTextSize] = {};
    std::memcpy(text, session.second_reply + offset, kInetTextSize - 1);
    const char* value = text;
    if (value[0] == '[') {
        const char* close = std::strstr(value, "] ");
        if (close != nullptr) value = close + 2;
    }
    return value;
}

}  // namespace vistrel::cli
