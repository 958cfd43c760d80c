// What the subcommands that talk to a recorder share: the HOST:PORT and login
// options, the password (from VISTREL_PASSWORD or the first line of standard
// input, never from the command line, where other users could read it), and
// a headless engine ticked until the session with the recorder is set up.
#pragma once

#include <memory>
#include <string>

#include "core/time_source.h"
#include "engine/engine.h"
#include "engine/headless_window.h"

namespace vistrel::cli {

struct Recorder_Login {
    std::string host;
    uint32_t port = 0;
    std::string user;
    bool password_stdin = false;
};

// Reads "HOST:PORT" (port 1 to 65535).
bool Parse_Host_Port(const char* text, Recorder_Login& login);
// Takes --user ID or --password-stdin at argv[i] (advancing i past a value);
// false when argv[i] is neither.
bool Parse_Login_Option(int argc, char** argv, int& i, Recorder_Login& login);

// A client engine without a window, on the real clock.
struct Cli_Client {
    SystemTimeSource time;
    HeadlessWindow window;
    std::unique_ptr<Engine> engine = std::make_unique<Engine>(time, window);
    std::string last_diagnostic;  // diagnostics would mix with the output
    std::string target;           // "HOST:PORT", for messages
    bool sound = false;           // only a command that plays sound opens an audio device
};

// Reads the password, starts the engine and opens the connection. Returns
// the problem as the user should read it, or an empty text.
std::string Open_Recorder(Cli_Client& client, const Recorder_Login& login);
// Ticks until the recorder is known (channels, identity, machine-type
// record), the connection fails, or `limit_ms` pass; a problem text or empty.
std::string Wait_For_Session(Cli_Client& client, int limit_ms);
// The connection's fault as the user reads it (text and detail), or empty.
std::string Fault_Message(const Engine& e);
// What the recorder last sent, for a time-out message.
std::string Receive_Detail(const Engine& e);
// The time between two ticks of the command-line client.
void Pause_Tick();

}  // namespace vistrel::cli
