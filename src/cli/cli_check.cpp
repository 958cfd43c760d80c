// vistrel-cli check [--list Dvr.ini | HOST:PORT...] [--user ID]
// [--password-stdin] [--json]: logs in to every recorder named, at most
// eight at a time, and says of each whether it was reached, how its login
// went, its channels and model, the recorder's clock (the time of its first
// live picture) and how far that is from this machine's, and how long it all
// took. A table, or one JSON object a line with --json, in the order the
// recorders were named. Exit status 0 only when every recorder answered.
//
// The recorders of a list log in with the password the window keeps for
// their entry in the Secret Service; those without one (or all of them, when
// the Secret Service cannot be asked) with VISTREL_PASSWORD or
// --password-stdin, and with neither their row says "no password".
//
// Each recorder gets an engine of its own on a thread of its own: an engine
// keeps all its state in its owner object, so engines run side by side.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_json.h"
#include "cli/cli_options.h"
#include "cli/cli_session.h"
#include "cli/commands.h"
#include "cli/keyring_password.h"
#include "core/A_Function.h"
#include "core/dvr_list_file.h"
#include "core/text_escape.h"
#include "engine/engine_face.h"
#include "engine/inet_main.h"

namespace vistrel::cli {

namespace {

constexpr const char* kCommand = "check";
constexpr int kAtOnce = 8;
constexpr int kSessionLimitMs = 15000;
// A recorder that logged in but streams no picture in this time is reported
// without its clock; it still answered.
constexpr int kPictureLimitMs = 3000;
// The Secret Service's time for all the list's passwords (an unlock prompt
// included); after it the run goes on without them.
constexpr int kKeyringLimitMs = 20000;

struct Target {
    std::string name;  // from the DVR list; empty for HOST:PORT
    Recorder_Login login;
    std::string key;  // the window's key of the entry's password
    // The entry's own password from the Secret Service, when it has one.
    bool have_password = false;
    std::string password;
};

struct Check_Row {
    bool reachable = false;
    std::string login;  // "ok", "refused", "failed"; empty when not tried
    int channels = 0;
    std::string model;
    bool have_time = false;
    uint32_t recorder_stamp = 0;
    int64_t offset_s = 0;  // recorder's clock less this machine's
    int64_t took_ms = 0;
    std::string problem;
    bool Answered() const { return problem.empty(); }
};

struct Options {
    std::vector<Target> targets;
    std::string list;
    Recorder_Login login;  // --user and --password-stdin
    bool json = false;
};

int Fail(const std::string& message, int status = 1) {
    return Command_Fail(kCommand, message, status);
}

// 0 on success, else the exit status of a usage error (already reported).
int Parse_Options(int argc, char** argv, Options& o) {
    Cli_Options table{Login_Options(o.login), [&o](const char* word) {
                          if (word[0] == '-') return Word_Answer{};
                          Target t;
                          if (!Parse_Host_Port(word, t.login))
                              return Word_Answer{true, "not HOST:PORT: " + std::string(word)};
                          o.targets.push_back(std::move(t));
                          return Word_Answer{true, ""};
                      }};
    table.options.insert(table.options.end(), {
                                                  {"--json", false, Set_Flag(o.json)},
                                                  {"--list", true, Text_Value(o.list)},
                                              });
    const Parsed_Options parsed = Parse_Option_Table(argc, argv, table);
    if (parsed.problem == Option_Problem::word) return Fail(parsed.text, 2);
    if (!parsed.Ok()) return Command_Usage(kCommand, parsed.text);
    if (o.list.empty() == o.targets.empty()) {
        return Command_Usage(kCommand, o.list.empty() ? "" : "--list and HOST:PORT together");
    }
    if (o.list.empty() && o.login.user.empty()) return Command_Usage(kCommand, "");
    return 0;
}

// The recorders of the DVR list; an entry's own user id unless --user says
// otherwise. A usage problem or a list that cannot be read: the exit status.
int Targets_From_List(Options& o) {
    std::string error;
    const std::vector<DVR_Entry> list = Read_Dvr_Entries(o.list, error);
    if (!error.empty()) return Fail(error, 2);
    for (DVR_Entry r : list) {
        Target t;
        t.name = r.name;
        t.login.host = r.address;
        t.login.port = r.port;
        t.login.user = o.login.user.empty() ? r.user_id : o.login.user;
        // The password of the user who logs in: with --user, that of the
        // window's entry for that user, if it has one.
        r.user_id = t.login.user;
        t.key = Credential_Key(r);
        o.targets.push_back(std::move(t));
    }
    if (o.targets.empty()) return Fail(o.list + " lists no recorder", 2);
    return 0;
}

// Each listed recorder's password where the window keeps it. A Secret
// Service that cannot be asked is said once; the run goes on without it.
void Passwords_From_Keyring(std::vector<Target>& targets) {
    const Keyring_Deadline deadline(kKeyringLimitMs);
    for (Target& t : targets) {
        std::string error;
        const Keyring_Answer answer =
            Keyring_Password(kKeyringService, t.key, deadline, t.password, error);
        if (answer == Keyring_Answer::Unavailable) {
            Command_Fail(kCommand, "the Secret Service cannot be used (" + error +
                                       "): using VISTREL_PASSWORD or --password-stdin");
            return;
        }
        // An empty one is none, as the window takes it.
        t.have_password = answer == Keyring_Answer::Found && !t.password.empty();
    }
}

std::string Target_Text(const Target& t) {
    return t.login.host + ":" + std::to_string(t.login.port);
}

std::string Login_Result(const Engine& e) {
    const Connection_Status status = Read_Connection_Status(e);
    if (status.logged_in) return "ok";
    if (status.fault == Connection_Fault::Login_Refused ||
        status.fault == Connection_Fault::Login_Bad_Answer)
        return "refused";
    return "failed";
}

// Ticks until the first live picture is shown; its time is the recorder's
// clock. False when none comes in time or the connection fails.
bool Wait_For_Picture(Cli_Client& client) {
    Engine& e = *client.engine;
    const uint64_t deadline_us = client.time.wall_us() + uint64_t{kPictureLimitMs} * 1000u;
    while (client.time.wall_us() < deadline_us) {
        Timer10ms_Loop(e);
        if (Read_Connection_Status(e).fault != Connection_Fault::None) return false;
        Picture_Status picture;
        Read_Picture_Status(e, picture);
        if (picture.drawn_this_tick >= 1 && picture.has_time) return true;
        Pause_Tick();
    }
    return false;
}

void Check_One(const Target& target, const std::string* fallback, Check_Row& row) {
    const auto start = std::chrono::steady_clock::now();
    Cli_Client client;
    std::string problem;
    const std::string* password = target.have_password ? &target.password : fallback;
    if (password == nullptr) {
        problem = "no password";
    } else if (target.login.user.empty()) {
        problem = "no user id: give --user";
    } else if (target.login.port == 0 || target.login.port > 65535) {
        problem = "no port for " + target.name;
    } else {
        problem = Open_Recorder(client, target.login, *password);
    }
    if (problem.empty()) {
        row.reachable = true;
        problem = Wait_For_Session(client, kSessionLimitMs);
        row.login = Login_Result(*client.engine);
    } else if (Read_Connection_Status(*client.engine).socket_open) {
        row.reachable = true;
    }
    if (problem.empty()) {
        const Engine& e = *client.engine;
        const Recorder_Identity identity = Read_Connection_Status(e).identity;
        row.channels = identity.channels;
        row.model = identity.model;
        if (Wait_For_Picture(client)) {
            row.have_time = true;
            Picture_Status picture;
            Read_Picture_Status(e, picture);
            row.recorder_stamp = picture.stamp;
            row.offset_s = int64_t{row.recorder_stamp} - int64_t{Get_Now_Time_Stamp(client.time)};
        }
    }
    row.problem = problem;
    row.took_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
}

// Every target checked, `kAtOnce` at a time; the rows in the targets' order.
// `fallback`: the password of the targets without their own (none if null).
std::vector<Check_Row> Check_All(const std::vector<Target>& targets, const std::string* fallback) {
    std::vector<Check_Row> rows(targets.size());
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i = next++; i < targets.size(); i = next++)
            Check_One(targets[i], fallback, rows[i]);
    };
    std::vector<std::thread> threads;
    const size_t n = std::min<size_t>(kAtOnce, targets.size());
    for (size_t i = 0; i < n; ++i) threads.emplace_back(worker);
    for (std::thread& t : threads) t.join();
    return rows;
}

std::string Time_Text(uint32_t stamp) {
    const Time_Struct_HEADER t = Stamp_To_Time(stamp);
    char text[48];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

void Print_Json(const std::vector<Target>& targets, const std::vector<Check_Row>& rows) {
    for (size_t i = 0; i < rows.size(); ++i) {
        const Check_Row& r = rows[i];
        Json_Object o;
        o.Add("recorder", Target_Text(targets[i])).Add("name", targets[i].name);
        o.Add("reachable", r.reachable);
        if (r.login.empty()) {
            o.Add_Null("login");
        } else {
            o.Add("login", r.login);
        }
        if (r.Answered()) {
            o.Add("channels", int64_t{r.channels}).Add("model", r.model);
        } else {
            o.Add_Null("channels").Add_Null("model");
        }
        if (r.have_time) {
            o.Add("recorder_time", Time_Text(r.recorder_stamp)).Add("offset_s", r.offset_s);
        } else {
            o.Add_Null("recorder_time").Add_Null("offset_s");
        }
        o.Add("took_ms", r.took_ms).Add("answered", r.Answered());
        if (r.Answered()) {
            o.Add_Null("error");
        } else {
            o.Add("error", r.problem);
        }
        std::printf("%s\n", o.Text().c_str());
    }
}

void Print_Table(const std::vector<Target>& targets, const std::vector<Check_Row>& rows) {
    std::vector<std::vector<std::string>> cells = {
        {"RECORDER", "REACHED", "LOGIN", "CHANNELS", "MODEL", "RECORDER TIME", "OFFSET", "TOOK"}};
    for (size_t i = 0; i < rows.size(); ++i) {
        const Check_Row& r = rows[i];
        const std::string where = Target_Text(targets[i]);
        cells.push_back({
            Escape_Text(targets[i].name.empty() ? where : targets[i].name + " (" + where + ")"),
            r.reachable ? "yes" : "no",
            r.login.empty() ? "-" : r.login,
            r.Answered() ? std::to_string(r.channels) : "-",
            r.Answered() ? Escape_Text(r.model) : "-",
            r.have_time ? Time_Text(r.recorder_stamp) : "-",
            r.have_time ? (r.offset_s >= 0 ? "+" : "") + std::to_string(r.offset_s) + " s" : "-",
            std::to_string(r.took_ms) + " ms",
        });
    }
    std::vector<size_t> width(cells[0].size(), 0);
    for (const auto& line : cells)
        for (size_t c = 0; c < line.size(); ++c) width[c] = std::max(width[c], line[c].size());
    for (const auto& line : cells) {
        std::string text;
        for (size_t c = 0; c < line.size(); ++c) {
            text += line[c];
            if (c + 1 < line.size()) text += std::string(width[c] - line[c].size() + 2, ' ');
        }
        std::printf("%s\n", text.c_str());
    }
}

}  // namespace

int Run_Check(int argc, char** argv) {
    Options o;
    if (int status = Parse_Options(argc, argv, o); status != 0) return status;
    if (!o.list.empty()) {
        if (int status = Targets_From_List(o); status != 0) return status;
        Passwords_From_Keyring(o.targets);
    }
    // The environment or standard input serves the recorders without a
    // password of their own. A list may do without it (its rows without a
    // password say so); an empty line on standard input is always a slip.
    std::string password;
    const std::string problem = Read_Password(o.login, password);
    if (!problem.empty() && (o.list.empty() || o.login.password_stdin)) return Fail(problem);
    for (Target& t : o.targets) {
        if (t.login.user.empty()) t.login.user = o.login.user;
        t.login.password_stdin = o.login.password_stdin;
    }

    const std::vector<Check_Row> rows = Check_All(o.targets, problem.empty() ? &password : nullptr);
    if (o.json) {
        Print_Json(o.targets, rows);
    } else {
        Print_Table(o.targets, rows);
    }
    bool all = true;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].Answered()) continue;
        all = false;
        // The JSON rows carry their error; the table's go to standard error.
        if (!o.json) Fail(Target_Text(o.targets[i]) + ": " + rows[i].problem);
    }
    return all ? 0 : 1;
}

}  // namespace vistrel::cli
