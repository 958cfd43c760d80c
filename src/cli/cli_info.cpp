// vistrel-cli info HOST:PORT --user ID [--password-stdin]: logs in to a
// recorder, completes the session exchange and prints what the recorder says
// about itself, one "key: value" line each. The password comes from the
// environment (VISTREL_PASSWORD) or the first line of standard input, never
// from the command line, where other users of the machine could read it.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "cli/commands.h"
#include "core/engine.h"
#include "core/headless_window.h"
#include "core/inet_main.h"
#include "core/time_source.h"

namespace vistrel::cli {

namespace {

constexpr int kExchangeLimitMs = 15000;
constexpr long kTickNs = 10'000'000;  // ticks run faster than the window's 30 ms

struct Info_Options {
    std::string host;
    uint32_t port = 0;
    std::string user;
    bool password_stdin = false;
};

int Fail(const char* format, const char* detail) {
    std::fprintf(stderr, "vistrel-cli info: ");
    std::fprintf(stderr, format, detail);
    std::fprintf(stderr, "\n");
    return 1;
}

bool Parse_Host_Port(const char* text, Info_Options& options) {
    const char* colon = std::strrchr(text, ':');
    if (colon == nullptr || colon == text || colon[1] == '\0') return false;
    char* end = nullptr;
    unsigned long port = std::strtoul(colon + 1, &end, 10);
    if (*end != '\0' || port == 0 || port > 65535) return false;
    options.host.assign(text, static_cast<size_t>(colon - text));
    options.port = static_cast<uint32_t>(port);
    return true;
}

// 0 on success, else the exit status of a usage error (already reported).
int Parse_Options(int argc, char** argv, Info_Options& options) {
    bool have_address = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--user") == 0 && i + 1 < argc) {
            options.user = argv[++i];
        } else if (std::strcmp(argv[i], "--password-stdin") == 0) {
            options.password_stdin = true;
        } else if (!have_address && argv[i][0] != '-') {
            if (!Parse_Host_Port(argv[i], options)) {
                Fail("not HOST:PORT: %s", argv[i]);
                return 2;
            }
            have_address = true;
        } else {
            Fail("unknown argument: %s", argv[i]);
            return 2;
        }
    }
    if (!have_address || options.user.empty()) {
        std::fprintf(stderr,
                     "usage: vistrel-cli info HOST:PORT --user ID [--password-stdin]\n"
                     "  the password is read from VISTREL_PASSWORD or, with --password-stdin,\n"
                     "  from the first line of standard input\n");
        return 2;
    }
    return 0;
}

bool Read_Password(const Info_Options& options, std::string& password) {
    if (options.password_stdin) {
        if (!std::getline(std::cin, password)) return false;
        if (!password.empty() && password.back() == '\r') password.pop_back();
        return true;
    }
    const char* env = std::getenv("VISTREL_PASSWORD");
    if (env == nullptr) return false;
    password = env;
    return true;
}

// Diagnostic lines would mix with the report on standard output; keep the last.
void Keep_Last_Line(void* context, const char* line) {
    static_cast<std::string*>(context)->assign(line);
}

// A text of the recorder's description without its "[OS] "-style prefix.
std::string Identity_Text(const INET_PIVOT_STRUCT_H& session, uint32_t offset) {
    char text[kInetTextSize] = {};
    std::memcpy(text, session.second_reply + offset, kInetTextSize - 1);
    const char* value = text;
    if (value[0] == '[') {
        const char* close = std::strstr(value, "] ");
        if (close != nullptr) value = close + 2;
    }
    return value;
}

bool Exchange_Complete(const Engine& e) {
    return e.ilan_pivot[0].connected == 1 && INET_Mach_Type_Received(e);
}

void Print_Identity(const Engine& e) {
    const INET_PIVOT_STRUCT_H& session = e.inet.inet_pivot[0];
    const uint8_t* reply = session.second_reply;
    std::printf("channels: %d\n", get_i32le(reply + kInetChannelsAt));
    std::printf("logo: %u\n", get_u32le(reply + kInetLogoAt));
    std::printf("os: %s\n", Identity_Text(session, kInetOsTextAt).c_str());
    std::printf("serial: %s\n", Identity_Text(session, kInetSerialTextAt).c_str());
    std::printf("board: %s\n", Identity_Text(session, kInetBoardTextAt).c_str());
    std::printf("model: %s\n", Identity_Text(session, kInetModelTextAt).c_str());
    std::printf("video-standard: %d\n", get_u32le(reply + kInetVideoStdAt) == 0 ? 30 : 25);
    std::printf("secondary-channel: %u\n", INET_Mach_Type_Word(e, kMachSecondaryChannelAt));
    std::printf("numbered-bodies: %u\n", INET_Mach_Type_Word(e, kMachNumberedBodiesAt));
    std::printf("audio-output-mode: %u\n", INET_Mach_Type_Word(e, kMachAudioOutputAt));
}

// Ticks the engine until the session is complete (the report is printed),
// the connection fails, or 15 seconds pass. Returns the exit status.
int Run_Exchange(Engine& e, SystemTimeSource& time, const std::string& target) {
    const ILAN_PIVOT_STRUCT_H& record = e.ilan_pivot[0];
    const uint64_t deadline_us = time.wall_us() + kExchangeLimitMs * 1000ull;
    while (time.wall_us() < deadline_us) {
        Timer10ms_Loop(e);
        if (Exchange_Complete(e)) {
            Print_Identity(e);
            return 0;
        }
        if (record.fault != kIlanFaultNone) return Fail("%s", ILAN_Fault_Text(record.fault));
        timespec pause{0, kTickNs};
        nanosleep(&pause, nullptr);
    }
    return Fail("the recorder at %s did not complete the session within 15 seconds",
                target.c_str());
}

}  // namespace

int Run_Info(int argc, char** argv) {
    Info_Options options;
    if (int status = Parse_Options(argc, argv, options); status != 0) return status;
    std::string password;
    if (!Read_Password(options, password)) {
        return Fail("%s", "no password: set VISTREL_PASSWORD or use --password-stdin");
    }
    if (options.user.size() >= sizeof ILAN_PIVOT_STRUCT_H{}.user_id ||
        password.size() >= sizeof ILAN_PIVOT_STRUCT_H{}.password ||
        options.host.size() >= sizeof ILAN_PIVOT_STRUCT_H{}.address) {
        return Fail("%s",
                    "user id, password and host name are limited to 31, 31 and 63 characters");
    }

    SystemTimeSource time;
    HeadlessWindow window;
    auto engine = std::make_unique<Engine>(time, window);
    Engine& e = *engine;
    std::string last_diagnostic;
    e.diagnostic_sink = Keep_Last_Line;
    e.diagnostic_context = &last_diagnostic;
    INET_FormCreate(e);

    ILAN_PIVOT_STRUCT_H& record = e.ilan_pivot[0];
    std::snprintf(record.address, sizeof record.address, "%s", options.host.c_str());
    record.port = options.port;
    std::snprintf(record.user_id, sizeof record.user_id, "%s", options.user.c_str());
    std::snprintf(record.password, sizeof record.password, "%s", password.c_str());
    std::string target = options.host + ":" + std::to_string(options.port);
    Connect_Ctrl(e, 0, 0);
    if (record.sub_state != 1) return Fail("cannot reach the recorder at %s", target.c_str());

    return Run_Exchange(e, time, target);
}

}  // namespace vistrel::cli
