// vistrel-cli info HOST:PORT --user ID [--password-stdin] [--json]: logs in to a
// recorder, completes the session exchange and prints what the recorder says
// about itself, one "key: value" line each (or one JSON object). The password comes from the
// environment (VISTREL_PASSWORD) or the first line of standard input, never
// from the command line, where other users of the machine could read it.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/cli_json.h"
#include "cli/cli_options.h"
#include "cli/cli_session.h"
#include "cli/commands.h"
#include "core/text_escape.h"
#include "engine/engine_face.h"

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
std::string Shown(const std::string& text) {
    return Escape_Text(text);
}

void Print_Identity(const Recorder_Identity& id) {
    std::printf("channels: %d\n", id.channels);
    std::printf("logo: %u\n", id.logo);
    std::printf("os: %s\n", Shown(id.os).c_str());
    std::printf("serial: %s\n", Shown(id.serial).c_str());
    std::printf("board: %s\n", Shown(id.board).c_str());
    std::printf("model: %s\n", Shown(id.model).c_str());
    std::printf("video-standard: %d\n", id.video_standard);
    std::printf("secondary-channel: %u\n", id.secondary_channel);
    std::printf("numbered-bodies: %u\n", id.numbered_bodies);
    std::printf("audio-output-mode: %u\n", id.audio_output_mode);
}

// The same as one JSON object on one line.
void Print_Identity_Json(const Recorder_Identity& id) {
    Json_Object o;
    o.Add("channels", int64_t{id.channels})
        .Add("logo", int64_t{id.logo})
        .Add("os", id.os)
        .Add("serial", id.serial)
        .Add("board", id.board)
        .Add("model", id.model)
        .Add("video_standard", int64_t{id.video_standard})
        .Add("secondary_channel", int64_t{id.secondary_channel})
        .Add("numbered_bodies", int64_t{id.numbered_bodies})
        .Add("audio_output_mode", int64_t{id.audio_output_mode});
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
    const Connection_Status status = Read_Connection_Status(*client.engine);
    if (json) {
        Print_Identity_Json(status.identity);
    } else {
        Print_Identity(status.identity);
    }
    return 0;
}

}  // namespace vistrel::cli
