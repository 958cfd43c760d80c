// vistrel-cli info HOST:PORT --user ID [--password-stdin] [--json]: logs in to a
// recorder, completes the session exchange and prints what the recorder says
// about itself, one "key: value" line each (or one JSON object). The password comes from the
// environment (VISTREL_PASSWORD) or the first line of standard input, never
// from the command line, where other users of the machine could read it.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/cli_identity.h"
#include "cli/cli_json.h"
#include "cli/cli_options.h"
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
int Parse_Options(int argc, char** argv, Recorder_Login& login, bool& json) {
    bool have_address = false;
    Cli_Options table{Login_Options(login), Address_Word(login, have_address)};
    table.options.push_back({"--json", false, Set_Flag(json)});
    if (Parsed_Options parsed = Parse_Option_Table(argc, argv, table); !parsed.Ok()) {
        Fail(parsed.text);
        return 2;
    }
    if (!have_address || login.user.empty()) {
        return Command_Usage(kCommand, "");
    }
    return 0;
}

// The recorder's texts go to a terminal: nothing in them may steer it.
std::string Shown(const Engine& e, uint32_t offset) {
    return Escape_Text(Identity_Text(e, offset));
}

void Print_Identity(const Engine& e) {
    const uint8_t* reply = e.inet.inet_pivot[0].second_reply;
    std::printf("channels: %d\n", get_i32le(reply + kInetChannelsAt));
    std::printf("logo: %u\n", get_u32le(reply + kInetLogoAt));
    std::printf("os: %s\n", Shown(e, kInetOsTextAt).c_str());
    std::printf("serial: %s\n", Shown(e, kInetSerialTextAt).c_str());
    std::printf("board: %s\n", Shown(e, kInetBoardTextAt).c_str());
    std::printf("model: %s\n", Shown(e, kInetModelTextAt).c_str());
    std::printf("video-standard: %d\n", get_u32le(reply + kInetVideoStdAt) == 0 ? 30 : 25);
    std::printf("secondary-channel: %u\n", INET_Mach_Type_Word(e, kMachSecondaryChannelAt));
    std::printf("numbered-bodies: %u\n", INET_Mach_Type_Word(e, kMachNumberedBodiesAt));
    std::printf("audio-output-mode: %u\n", INET_Mach_Type_Word(e, kMachAudioOutputAt));
}

// The same as one JSON object on one line.
void Print_Identity_Json(const Engine& e) {
    const uint8_t* reply = e.inet.inet_pivot[0].second_reply;
    Json_Object o;
    o.Add("channels", int64_t{get_i32le(reply + kInetChannelsAt)})
        .Add("logo", int64_t{get_u32le(reply + kInetLogoAt)})
        .Add("os", Identity_Text(e, kInetOsTextAt))
        .Add("serial", Identity_Text(e, kInetSerialTextAt))
        .Add("board", Identity_Text(e, kInetBoardTextAt))
        .Add("model", Identity_Text(e, kInetModelTextAt))
        .Add("video_standard", int64_t{get_u32le(reply + kInetVideoStdAt) == 0 ? 30 : 25})
        .Add("secondary_channel", int64_t{INET_Mach_Type_Word(e, kMachSecondaryChannelAt)})
        .Add("numbered_bodies", int64_t{INET_Mach_Type_Word(e, kMachNumberedBodiesAt)})
        .Add("audio_output_mode", int64_t{INET_Mach_Type_Word(e, kMachAudioOutputAt)});
    std::printf("%s\n", o.Text().c_str());
}

}  // namespace

int Run_Info(int argc, char** argv) {
    Recorder_Login login;
    bool json = false;
    if (int status = Parse_Options(argc, argv, login, json); status != 0) return status;
    Cli_Client client;
    if (std::string problem = Open_Recorder(client, login); !problem.empty()) return Fail(problem);
    if (std::string problem = Wait_For_Session(client, kExchangeLimitMs); !problem.empty()) {
        return Fail(problem);
    }
    if (json) {
        Print_Identity_Json(*client.engine);
    } else {
        Print_Identity(*client.engine);
    }
    return 0;
}

}  // namespace vistrel::cli
