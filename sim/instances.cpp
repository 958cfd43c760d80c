/*
 * Takes the recorder count out of the arguments and derives each recorder's options from one
 * shared base. Instances_Problem has to pass before Instance_Options is used, because the latter
 * adds the index to the port without a range check.
 */
#include "sim/instances.h"

#include <cstdlib>

namespace vistrel::sim {

bool Take_Instances_Option(std::vector<std::string>& args, int* instances, std::string* error) {
    *instances = 1;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--instances") continue;
        if (i + 1 >= args.size()) {
            *error = "--instances needs a value";
            return false;
        }
        const std::string& v = args[i + 1];
        char* end = nullptr;
        const long n = std::strtol(v.c_str(), &end, 10);
        if (v.empty() || *end != '\0' || n < 1 || n > kMaxInstances) {
            *error = "--instances: expected a number from 1 to " + std::to_string(kMaxInstances);
            return false;
        }
        *instances = static_cast<int>(n);
        // Removing the pair moves the next argument to i, so i steps back to meet the loop's ++i;
        // from 0 it wraps and returns to 0. When the option is repeated, the last one wins.
        args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        --i;
    }
    return true;
}

std::string Instances_Problem(const RecorderOptions& base, int instances) {
    if (instances > 1 && !base.settings_file.empty()) {
        return "--settings cannot be shared by several recorders (--instances)";
    }
    // Port 65530 with 6 recorders ends at 65535 and passes; 7 would need 65536.
    if (instances > 1 && base.port != 0 && int{base.port} + instances - 1 > 65535) {
        return "--instances: the ports would run past 65535";
    }
    return "";
}

RecorderOptions Instance_Options(const RecorderOptions& base, int index, int instances) {
    RecorderOptions o = base;
    if (base.port != 0) o.port = static_cast<uint16_t>(base.port + index);
    if (instances == 1) return o;
    const std::string number = std::to_string(index + 1);
    if (base.serial == RecorderOptions{}.serial) o.serial = "SIM-R" + number;
    if (base.titles.empty()) {
        o.titles.clear();
        for (int c = 1; c <= o.channels; ++c) {
            o.titles.push_back("R" + number + " CAM " + std::to_string(c));
        }
    }
    // Copied so that the new callback does not need `base` to stay alive. An empty log stays
    // empty, since calling one throws.
    const auto log = base.log;
    if (log) {
        o.log = [log, number](const std::string& line) { log("[R" + number + "] " + line); };
    }
    return o;
}

}  // namespace vistrel::sim
