// What the subcommands that talk to a recorder share: the HOST:PORT and login
// options, the password (from VISTREL_PASSWORD or the first line of standard
// input, never from the command line, where other users could read it), and
// a headless engine ticked until the session with the recorder is set up.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "core/reconnect_backoff.h"
#include "core/time_source.h"
#include "engine/engine_handle.h"
#include "engine/headless_window.h"

namespace vistrel::cli {

struct Recorder_Login {
    std::string host;
    uint32_t port = 0;
    std::string user;
    bool password_stdin = false;
};

// Reads a whole decimal number from low to high.
bool Parse_Int(const char* text, int low, int high, int& out);
// Reads "HOST:PORT" (port 1 to 65535).
bool Parse_Host_Port(const char* text, Recorder_Login& login);
// What is wrong with an argument a command did not take: one of its options
// given last without its value (`value_options`, --user included), an option
// it does not know, or a word it does not expect.
std::string Argument_Problem(const std::string& arg,
                             std::initializer_list<std::string_view> value_options = {});

// Says `message` on standard error under the command's name ("vistrel-cli
// NAME: ..."); returns `status`, the command's exit status.
int Command_Fail(const char* command, const std::string& message, int status = 1);
// Says `problem` (when not empty) as Command_Fail does, then the command's
// usage lines from its help (cli_help.cpp); returns 2, the exit status of a
// usage error.
int Command_Usage(const char* command, const std::string& problem);

// A client engine without a window, on the real clock.
struct Cli_Client {
    SystemTimeSource time;
    HeadlessWindow window;
    Engine_Handle engine = Make_Engine(time, window);
    std::string last_diagnostic;  // diagnostics would mix with the output
    std::string target;           // "HOST:PORT", for messages
    bool sound = false;           // only a command that plays sound opens an audio device
    // What a reconnection needs again: the login's fields are dropped with
    // the connection.
    Recorder_Login login;
    std::string password;
    Reconnect_Backoff backoff{time};
};

// Reads the password as `login` says (standard input or VISTREL_PASSWORD);
// the problem as the user should read it, or an empty text.
std::string Read_Password(const Recorder_Login& login, std::string& password);
// Reads the password, starts the engine and opens the connection. Returns
// the problem as the user should read it, or an empty text.
std::string Open_Recorder(Cli_Client& client, const Recorder_Login& login);
// The same with the password already read (a command that logs in to
// several recorders reads it once).
std::string Open_Recorder(Cli_Client& client, const Recorder_Login& login,
                          const std::string& password);
// Ticks until the recorder is known (channels, identity, machine-type
// record), the connection fails, or `limit_ms` pass; a problem text or empty.
std::string Wait_For_Session(Cli_Client& client, int limit_ms);
// The connection is gone (a fault is set) and the command goes on: says
// "Disconnect !" on standard error, then tries again with growing pauses,
// "Connecting ..." before each attempt, until the session is set up again or
// `deadline_us` (the command's own limit) passes. Returns empty once the
// session is back, and the caller asks again for what it was waiting for;
// else the problem. A refused login is not tried again.
std::string Reconnect(Cli_Client& client, uint64_t deadline_us);
// Ticks until what the engine queued for the recorder has gone out and been
// answered (a command's last word, such as ending a download, before the
// program closes the connection), the connection fails, or `limit_ms` pass.
void Send_Queued(Cli_Client& client, int limit_ms);
// The connection's fault as the user reads it (text and detail), or empty.
std::string Fault_Message(const Engine& e);
// What the recorder last sent, for a time-out message.
std::string Receive_Detail(const Engine& e);
// The time between two ticks of the command-line client.
void Pause_Tick();
// Between two ticks of a command that takes everything the recorder sends
// (a backup download): while an answer is awaited, waits until it arrives or
// a tick's time has passed; otherwise goes on at once when the last tick
// brought units (`units_came`), else pauses a tick. So the command ticks as
// fast as the recorder answers, and polls an idle one at the tick's pace.
void Wait_For_Recorder(const Engine& e, bool units_came);

}  // namespace vistrel::cli
