// vistrel-cli recordings HOST:PORT --user ID [--password-stdin] --channel N
//     (--month YYYY-MM | --day YYYY-MM-DD)
// Asks the recorder which days of a month (one line YYYY-MM-DD per day) or
// which half hours of a day (one line HH:MM-HH:MM per half hour) hold
// recordings of one camera. Times are the recorder's local time.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli/cli_json.h"
#include "cli/cli_options.h"
#include "cli/cli_playback.h"
#include "cli/cli_session.h"
#include "cli/commands.h"
#include "engine/engine_face.h"

namespace vistrel::cli {

namespace {

// Counts from an open connection: Open_Recorder has already waited out the connect, so a slow host
// name lookup takes nothing from these 15 seconds.
constexpr int kSessionLimitMs = 15000;

// Once Parse_Options has returned 0, exactly one of month and day is true and channel is 1 to 16.
// A channel of 0 means the option was not given.
struct Recordings_Options {
    Recorder_Login login;
    int channel = 0;  // 1-based
    bool month = false;
    bool day = false;
    Time_Struct_HEADER when{0, 0, 0, 0, 0, 0};
    bool json = false;
};

constexpr const char* kCommand = "recordings";

int Fail(const std::string& message) {
    return Command_Fail(kCommand, message);
}

int Usage(const std::string& problem) {
    return Command_Usage(kCommand, problem);
}

// Returns 0 to go on, otherwise the exit status that Run_Recordings hands back unchanged. The
// table's entries write through references into `o` and `have_address`, so both have to live as
// long as the table does.
int Parse_Options(int argc, char** argv, Recordings_Options& o) {
    bool have_address = false;
    Cli_Options table{Login_Options(o.login), Address_Word(o.login, have_address)};
    table.options.insert(
        table.options.end(),
        {
            {"--json", false, Set_Flag(o.json)},
            {"--channel", true, Int_Value(o.channel, 1, 16, "--channel takes 1 to 16")},
            {"--month", true,
             [&o](const char* value) {
                 o.month = true;
                 return Parse_Month(value, o.when)
                            ? std::string()
                            : "not a month YYYY-MM (2000 to 2099): " + std::string(value);
             }},
            {"--day", true,
             [&o](const char* value) {
                 o.day = true;
                 return Parse_Day(value, o.when)
                            ? std::string()
                            : "not a date YYYY-MM-DD (2000 to 2099): " + std::string(value);
             }},
        });
    if (Parsed_Options parsed = Parse_Option_Table(argc, argv, table); !parsed.Ok())
        return Usage(parsed.text);
    // The empty problem prints the usage lines alone. The password is not looked at here;
    // Open_Recorder reads it and reports when there is none.
    if (!have_address || o.login.user.empty() || o.channel == 0) return Usage("");
    // Equal flags cover two cases at once: neither option given, or both. Both cannot be allowed,
    // since they write the same `when`.
    if (o.month == o.day) return Usage("give either --month or --day");
    return 0;
}

// The days of `month` that hold recordings, as "YYYY-MM-DD".
std::vector<std::string> Recorded_Days(const Recordings_Answer& answer,
                                       const Time_Struct_HEADER& month) {
    std::vector<std::string> days;
    for (size_t i = 0; i < answer.flags.size(); ++i) {
        // Cell i starts i * cell_s seconds after answer.first. With a cell_s of 86400, for
        // example, cell 2 is the day two days after the first.
        const Time_Struct_HEADER t =
            Stamp_To_Time(answer.first + static_cast<uint32_t>(i) * answer.cell_s);
        // The answer's cells may start before the month or run past its end; days of a
        // neighbouring month are dropped even when their flag is set.
        if (t.year != month.year || t.month != month.month) continue;
        if (answer.flags[i] == 0) continue;
        char text[48];
        std::snprintf(text, sizeof text, "%04u-%02u-%02u", t.year, t.month, t.day);
        days.push_back(text);
    }
    return days;
}

// The half hours of the day asked for that hold recordings, as "HH:MM-HH:MM".
std::vector<std::string> Recorded_Half_Hours(const Recordings_Answer& answer) {
    std::vector<std::string> spans;
    for (size_t i = 0; i < answer.flags.size(); ++i) {
        if (answer.flags[i] == 0) continue;
        // The cell's index alone gives the time, in minutes since midnight, so cell 0 has to be
        // 00:00. Cell 17 gives 510 and 540, printed as 08:30-09:00; cell 47 ends the day as
        // 23:30-24:00, not 00:00.
        const int from = static_cast<int>(i) * 30;
        const int to = from + 30;
        char text[32];
        std::snprintf(text, sizeof text, "%02d:%02d-%02d:%02d", from / 60, from % 60, to / 60,
                      to % 60);
        spans.push_back(text);
    }
    return spans;
}

// {"channel":N,"month":"YYYY-MM","days":[...]} or
// {"channel":N,"day":"YYYY-MM-DD","half_hours":[...]}.
void Print_Json(const Recordings_Options& o, const std::vector<std::string>& items) {
    char asked[48];
    if (o.month) {
        std::snprintf(asked, sizeof asked, "%04u-%02u", o.when.year, o.when.month);
    } else {
        std::snprintf(asked, sizeof asked, "%04u-%02u-%02u", o.when.year, o.when.month, o.when.day);
    }
    std::vector<std::string> quoted;
    for (const std::string& item : items) quoted.push_back(Json_String(item));
    Json_Object json;
    json.Add("channel", int64_t{o.channel})
        .Add(o.month ? "month" : "day", std::string_view(asked))
        .Add_Raw(o.month ? "days" : "half_hours", Json_Array(quoted));
    std::printf("%s\n", json.Text().c_str());
}

}  // namespace

int Run_Recordings(int argc, char** argv) {
    Recordings_Options o;
    if (int status = Parse_Options(argc, argv, o); status != 0) return status;
    Cli_Client client;
    if (std::string problem = Open_Recorder(client, o.login); !problem.empty())
        return Fail(problem);
    if (std::string problem = Wait_For_Session(client, kSessionLimitMs); !problem.empty())
        return Fail(problem);
    Picture_Status picture;
    Read_Picture_Status(*client.engine, picture);
    // The parser's limit of 16 is the same for every recorder; the real number of cameras is known
    // only after Wait_For_Session. On a recorder with 8 cameras, --channel 9 gets through the
    // parser and is refused here.
    if (o.channel > picture.cameras) {
        return Fail("the recorder has " + std::to_string(picture.cameras) + " cameras");
    }
    const Recordings_Kind kind =
        o.month ? Recordings_Kind::Month_Days : Recordings_Kind::Day_Half_Hours;
    Recordings_Answer answer;
    // The request counts channels from 0, so --channel 1 is sent as 0. Parse_Options has refused
    // 0, so the subtraction cannot wrap.
    if (std::string problem =
            Ask_Recordings(client, kind, static_cast<uint32_t>(o.channel - 1), o.when, answer);
        !problem.empty()) {
        return Fail(problem);
    }
    const std::vector<std::string> items =
        o.month ? Recorded_Days(answer, o.when) : Recorded_Half_Hours(answer);
    if (o.json) {
        Print_Json(o, items);
        return 0;
    }
    for (const std::string& item : items) std::printf("%s\n", item.c_str());
    // Finding nothing is not a failure: the note goes to standard error, standard output stays
    // empty and the status is still 0. With --json this note is not printed.
    if (items.empty()) std::fprintf(stderr, "vistrel-cli recordings: no recordings\n");
    return 0;
}

}  // namespace vistrel::cli
