#include "cli/cli_session.h"

#include <poll.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "cli/cli_help.h"
#include "core/text_escape.h"
#include "engine/engine_face.h"
#include "engine/inet_main.h"

namespace vistrel::cli {

namespace {

constexpr long kTickNs = 10'000'000;  // ticks run faster than the window's 30 ms

bool Read_Password_From(const Recorder_Login& login, std::string& password) {
    if (login.password_stdin) {
        if (!std::getline(std::cin, password)) password.clear();
        if (!password.empty() && password.back() == '\r') password.pop_back();
        return true;
    }
    const char* env = std::getenv("VISTREL_PASSWORD");
    if (env == nullptr) return false;
    password = env;
    return true;
}

void Keep_Last_Line(void* context, const char* line) {
    static_cast<std::string*>(context)->assign(line);
}

Recorder_Address Address_Of(const Cli_Client& client) {
    return Recorder_Address{client.login.host, client.login.port, client.login.user,
                            client.password};
}

bool Connect_Under_Way(const Connection_Status& status) {
    return status.phase == Connection_Phase::Looking_Up ||
           status.phase == Connection_Phase::Connecting;
}

// Ticks while the connect is under way (the host name being looked up, or a
// recorder slow to answer): the tick completes it or gives it up in 20 s.
void Wait_For_Connect(Cli_Client& client) {
    Engine& e = *client.engine;
    while (Connect_Under_Way(Read_Connection_Status(e))) {
        Timer10ms_Loop(e);
        Pause_Tick();
    }
}

// While the session is being set up the next tick runs as soon as the
// answer it waits for has arrived (at most a tick's pause later), and at once
// when none is awaited: each step of the exchange then costs its round trip,
// not a tick. Only the set-up runs this way; afterwards the ticks keep their
// pace.
void Pause_For_Answer(const Engine& e) {
    const Connection_Status status = Read_Connection_Status(e);
    if (!status.answer_awaited) return;
    if (status.socket <= 0) {
        Pause_Tick();
        return;
    }
    pollfd p{status.socket, POLLIN, 0};
    (void)poll(&p, 1, static_cast<int>(kTickNs / 1'000'000));
}

// One attempt: true once the session is set up again; false when the
// connection failed or the deadline passed.
bool Attempt(Cli_Client& client, uint64_t deadline_us) {
    Engine& e = *client.engine;
    static_cast<void>(Connect(e, Address_Of(client)));
    Wait_For_Connect(client);
    while (client.time.wall_us() < deadline_us) {
        if (!Read_Connection_Status(e).socket_open) return false;
        Timer10ms_Loop(e);
        const Connection_Status status = Read_Connection_Status(e);
        if (status.fault != Connection_Fault::None) return false;
        if (status.phase == Connection_Phase::Connected) return true;
        Pause_For_Answer(e);
    }
    return false;
}

}  // namespace

int Command_Fail(const char* command, const std::string& message, int status) {
    // A message may quote what a recorder sent (a status line, a text).
    std::fprintf(stderr, "vistrel-cli %s: %s\n", command, Escape_Text(message).c_str());
    return status;
}

int Command_Usage(const char* command, const std::string& problem) {
    if (!problem.empty()) Command_Fail(command, problem);
    const help::Program& program = Cli_Help();
    if (const help::Command* c = help::Find_Command(program, command)) {
        std::fputs(help::Usage_Text(program, *c).c_str(), stderr);
    }
    return 2;
}

bool Parse_Int(const char* text, int low, int high, int& out) {
    char* end = nullptr;
    // end stays at text when no digit was read, and stops short of the terminator on trailing
    // characters, so both "" and "12x" are refused. out is written only on success.
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < low || v > high) return false;
    out = static_cast<int>(v);
    return true;
}

bool Parse_Host_Port(const char* text, Recorder_Login& login) {
    const char* colon = std::strrchr(text, ':');
    if (colon == nullptr || colon == text || colon[1] == '\0') return false;
    // The port is plain decimal digits, no sign, blank or leading zero, that
    // strtoul would let through.
    const char* digits = colon + 1;
    const size_t count = std::strlen(digits);
    if (count > 5 || digits[0] == '0') return false;
    for (size_t i = 0; i < count; ++i) {
        if (digits[i] < '0' || digits[i] > '9') return false;
    }
    const unsigned long port = std::strtoul(digits, nullptr, 10);
    if (port > 65535) return false;
    login.host.assign(text, static_cast<size_t>(colon - text));
    login.port = static_cast<uint32_t>(port);
    return true;
}

std::string Argument_Problem(const std::string& arg,
                             std::initializer_list<std::string_view> value_options) {
    if (arg == "--user") return "--user needs a value";
    // These are compared before the test for a leading dash, which would otherwise report a known
    // option lacking its value as unknown.
    for (std::string_view option : value_options) {
        if (arg == option) return arg + " needs a value";
    }
    if (!arg.empty() && arg[0] == '-') return "unknown option: " + arg;
    return "unexpected argument: " + arg;
}

std::string Read_Password(const Recorder_Login& login, std::string& password) {
    if (!Read_Password_From(login, password)) {
        return "no password: set VISTREL_PASSWORD or use --password-stdin";
    }
    // An empty line (or none) is a slip of the script that feeds it, not an
    // account without a password: say so rather than try to log in with it.
    if (login.password_stdin && password.empty()) {
        return "the password read from standard input is empty";
    }
    return "";
}

std::string Open_Recorder(Cli_Client& client, const Recorder_Login& login) {
    std::string password;
    if (std::string problem = Read_Password(login, password); !problem.empty()) return problem;
    return Open_Recorder(client, login, password);
}

std::string Open_Recorder(Cli_Client& client, const Recorder_Login& login,
                          const std::string& password) {
    if (!Recorder_Fields_Fit(Recorder_Address{login.host, login.port, login.user, password})) {
        return "user id, password and host name are limited to 31, 31 and 63 characters";
    }
    Engine& e = *client.engine;
    const Start_Options options{client.sound, Keep_Last_Line, &client.last_diagnostic};
    if (Start_Engine(e, options) != Start_Result::Started) return "the engine was already started";

    client.login = login;
    client.password = password;
    client.target = login.host + ":" + std::to_string(login.port);
    static_cast<void>(Connect(e, Address_Of(client)));
    Wait_For_Connect(client);
    if (!Read_Connection_Status(e).socket_open) {
        const std::string fault = Fault_Message(e);
        return "cannot reach the recorder at " + client.target +
               (fault.empty() ? "" : ": " + fault);
    }
    return "";
}

std::string Wait_For_Session(Cli_Client& client, int limit_ms) {
    Engine& e = *client.engine;
    const uint64_t deadline_us = client.time.wall_us() + uint64_t(limit_ms) * 1000u;
    while (Read_Connection_Status(e).phase != Connection_Phase::Connected) {
        if (client.time.wall_us() >= deadline_us) {
            const std::string seconds = std::to_string(limit_ms / 1000);
            if (!Read_Connection_Status(e).logged_in) {
                return "no valid answer to the login from " + client.target + " in " + seconds +
                       " s: " + Receive_Detail(e);
            }
            return "the recorder at " + client.target + " did not complete the session in " +
                   seconds + " s: " + Receive_Detail(e);
        }
        Timer10ms_Loop(e);
        if (std::string fault = Fault_Message(e); !fault.empty()) return fault;
        Pause_For_Answer(e);
    }
    return "";
}

std::string Reconnect(Cli_Client& client, uint64_t deadline_us) {
    Engine& e = *client.engine;
    // What ended the connection first stays in the message: the attempts
    // after it may fail for another reason (a recorder restarting refuses
    // connections), which is said too.
    const std::string first = Fault_Message(e);
    std::string last = first;
    auto cause_text = [&]() -> std::string {
        if (last.empty() || last == first) return first;
        if (first.empty()) return last;
        return first + "; then, trying again: " + last;
    };
    for (;;) {
        const Connection_Fault fault = Read_Connection_Status(e).fault;
        if (fault != Connection_Fault::None && !Worth_Retrying(fault)) {
            last = Fault_Message(e);
            return cause_text();
        }
        if (std::string now = Fault_Message(e); !now.empty()) last = now;
        const std::string cause = cause_text();
        std::fprintf(stderr, "Disconnect !\n");
        client.backoff.Failed();
        while (!client.backoff.Due()) {
            if (client.time.wall_us() >= deadline_us) return cause;
            Pause_Tick();
        }
        if (client.time.wall_us() >= deadline_us) return cause;
        std::fprintf(stderr, "Connecting ...\n");
        if (Attempt(client, deadline_us)) {
            client.backoff.Succeeded();
            return "";
        }
        if (client.time.wall_us() >= deadline_us) {
            if (std::string now = Fault_Message(e); !now.empty()) last = now;
            const std::string text = cause_text();
            return text.empty() ? "cannot reach the recorder at " + client.target : text;
        }
    }
}

void Send_Queued(Cli_Client& client, int limit_ms) {
    Engine& e = *client.engine;
    const uint64_t deadline_us = client.time.wall_us() + uint64_t(limit_ms) * 1000u;
    while (client.time.wall_us() < deadline_us) {
        const Connection_Status status = Read_Connection_Status(e);
        if (status.fault != Connection_Fault::None || !status.sends_pending) return;
        Timer10ms_Loop(e);
        Pause_Tick();
    }
}

std::string Fault_Message(const Engine& e) {
    return Read_Connection_Status(e).fault_message;
}

std::string Receive_Detail(const Engine& e) {
    return Read_Connection_Status(e).receive_detail;
}

void Pause_Tick() {
    // 10,000,000 ns is 10 ms. A signal may end the sleep early; the remainder is dropped, which
    // only brings the next tick forward.
    timespec pause{0, kTickNs};
    nanosleep(&pause, nullptr);
}

void Wait_For_Recorder(const Engine& e, bool units_came) {
    const Connection_Status status = Read_Connection_Status(e);
    pollfd fds[2] = {};
    nfds_t n = 0;
    for (int32_t fd : {status.socket, status.secondary_socket}) {
        if (fd > 0) fds[n++] = pollfd{fd, POLLIN, 0};
    }
    if (n == 0) return Pause_Tick();
    // No answer awaited: after one that brought units the next tick asks
    // for more at once; an idle recorder is polled at the tick's pace.
    if (!status.session_up || !status.answer_awaited) {
        if (!units_came) Pause_Tick();
        return;
    }
    // Bytes the engine leaves unread (its buffers are full) keep the socket
    // readable: a run of wake-ups without a wait gets a short pause, so the
    // loop never spins.
    static thread_local int immediate = 0;
    timespec before{}, after{};
    clock_gettime(CLOCK_MONOTONIC, &before);
    poll(fds, n, static_cast<int>(kTickNs / 1'000'000));
    clock_gettime(CLOCK_MONOTONIC, &after);
    const long waited_ns =
        (after.tv_sec - before.tv_sec) * 1'000'000'000L + (after.tv_nsec - before.tv_nsec);
    immediate = waited_ns < 100'000 ? immediate + 1 : 0;
    if (immediate >= 50) {
        immediate = 0;
        timespec pause{0, 1'000'000};
        nanosleep(&pause, nullptr);
    }
}

}  // namespace vistrel::cli
