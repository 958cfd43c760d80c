// vistrel-cli info HOST:PORT --user ID [--password-stdin]: logs in to a
// recorder, completes the session exchange and prints what the recorder says
// about itself, one "key: value" line each. The password comes from the
// environment (VISTREL_PASSWORD) or the first line of standard input, never
// from the command line, where other users of the machine could read it.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/cli_session.h"
#include "cli/commands.h"
#include "core/text_escape.h"
#include "engine/engine.h"
#include "services/inet_command_service.h"

namespace vistrel::cli {

namespace {

constexpr int kExchangeLimitMs = 15000;

constexpr const char* kCommand = "info";

int Fail(const std::string& message) {
    return Command_Fail(kCommand, message);
}

// 0 on success, else the exit status of a usage error (already reported).
int Parse_Options(int argc, char** argv, Recorder_Login& login) {
    bool have_address = false;
    for (int i = 1; i < argc; ++i) {
        if (Parse_Login_Option(argc, argv, i, login)) continue;
        if (!have_address && argv[i][0] != '-') {
            if (!Parse_Host_Port(argv[i], login)) {
                Fail(std::string("not HOST:PORT: ") + argv[i]);
                return 2;
            }
            have_address = true;
        } else {
            Fail(Argument_Problem(argv[i]));
            return 2;
        }
    }
    if (!have_address || login.user.empty()) {
        return Command_Usage(kCommand, "");
    }
    return 0;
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
    // The recorder's text goes to a terminal: nothing in it may steer it.
    return Escape_Text(value);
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

}  // namespace

int Run_Info(int argc, char** argv) {
    Recorder_Login login;
    if (int status = Parse_Options(argc, argv, login); status != 0) return status;
    Cli_Client client;
    if (std::string problem = Open_Recorder(client, login); !problem.empty()) return Fail(problem);
    if (std::string problem = Wait_For_Session(client, kExchangeLimitMs); !problem.empty()) {
        return Fail(problem);
    }
    Print_Identity(*client.engine);
    return 0;
}

}  // namespace vistrel::cli
