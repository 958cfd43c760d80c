// vistrel-cli titles HOST:PORT --user ID [--password-stdin] ...: reads and
// changes the recorder's channel titles the way the title editor does.
//
//   get                                  prints the sixteen titles, "N: text"
//   set N TEXT [--font NAME] [--ratio R] renders every title and uploads them
//   save FILE                            the recorder's titles into a title file
//   load FILE                            a title file's titles, uploaded
//
// The titles are drawn by the same renderer as the window's, with the title
// data's font (or --font) at the sizes its ratio gives, so the recorder gets
// the bitmaps the window would send. An upload shows its progress on
// standard error and exits 0 only when the recorder reported its end.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "cli/cli_json.h"
#include "cli/cli_options.h"
#include "cli/cli_session.h"
#include "cli/commands.h"
#include "core/text_escape.h"
#include "engine/engine_face.h"
#include "engine/inet_main.h"

namespace vistrel::cli {

namespace {

constexpr int kExchangeLimitMs = 15000;
constexpr int kProgressWidth = 40;

constexpr const char* kCommand = "titles";

int Fail(const std::string& message, int status = 1) {
    return Command_Fail(kCommand, message, status);
}

int Usage() {
    return Command_Usage(kCommand, "");
}

struct Titles_Request {
    Recorder_Login login;
    std::string verb;  // get, set, save, load
    std::vector<std::string> args;
    std::string font;
    int32_t ratio = 0;  // 0: the title data's
    bool json = false;  // get: one JSON object
};

bool Parse_Ratio(const char* text, int32_t& ratio) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || n < kFontRatioMin || n > kFontRatioMax) return false;
    ratio = static_cast<int32_t>(n);
    return true;
}

int Parse(int argc, char** argv, Titles_Request& r) {
    bool have_address = false;
    auto before_verb = [&r] { return r.verb.empty(); };
    Cli_Options table{Login_Options(r.login),
                      [&r, address = Address_Word(r.login, have_address)](const char* word) {
                          if (Word_Answer answer = address(word); answer.taken) return answer;
                          if (r.verb.empty() && word[0] != '-') {
                              r.verb = word;
                          } else if (!r.verb.empty()) {
                              r.args.emplace_back(word);  // a title may start with '-'
                          } else {
                              return Word_Answer{};
                          }
                          return Word_Answer{true, ""};
                      }};
    for (Cli_Option& login : table.options) login.here = before_verb;
    table.options.insert(
        table.options.end(),
        {
            // After set, a title may be "--json" itself.
            {"--json", false, Set_Flag(r.json), [&r] { return r.verb.empty() || r.verb == "get"; }},
            {"--font", true, Text_Value(r.font)},
            {"--ratio", true,
             [&r](const char* value) {
                 return Parse_Ratio(value, r.ratio) ? std::string() : "--ratio is 10 to 100";
             }},
        });
    if (Parsed_Options parsed = Parse_Option_Table(argc, argv, table); !parsed.Ok())
        return Fail(parsed.text, 2);
    if (!have_address || r.login.user.empty()) return Usage();
    const size_t want = r.verb == "get" ? 0 : r.verb == "set" ? 2 : 1;
    if (r.verb != "get" && r.verb != "set" && r.verb != "save" && r.verb != "load") return Usage();
    if (r.args.size() != want) return Usage();
    if ((!r.font.empty() || r.ratio != 0) && r.verb != "set")
        return Fail("--font and --ratio go with set", 2);
    if (r.json && r.verb != "get") return Fail("--json goes with get", 2);
    return 0;
}

// Ticks until `done` or the limit; a problem text or empty.
// With `again`, a recorder that goes away is tried again and `again` starts
// over what was being waited for.
template <class Done>
std::string Tick_Until(Cli_Client& client, int limit_ms, Done done, const char* late,
                       const std::function<void()>& again = {}) {
    Engine& e = *client.engine;
    const uint64_t deadline_us = client.time.wall_us() + uint64_t(limit_ms) * 1000u;
    while (!done()) {
        if (client.time.wall_us() >= deadline_us) return late;
        Timer10ms_Loop(e);
        if (std::string fault = Fault_Message(e); !fault.empty()) {
            if (!again) return fault;
            std::fprintf(stderr, "\n");  // the progress line ends here
            if (std::string problem = Reconnect(client, deadline_us); !problem.empty())
                return problem;
            again();
        }
        Pause_Tick();
    }
    return "";
}

// The titles part of the engine's status.
Title_Status Titles(const Engine& e) {
    return Read_Title_Status(e);
}

std::string Download(Cli_Client& client) {
    const Engine& e = *client.engine;
    const Title_Status before = Titles(e);
    Read_Settings(*client.engine, kSetupPageTitles);
    std::string problem = Tick_Until(
        client, kExchangeLimitMs,
        [&] {
            const Title_Status now = Titles(e);
            return now.received != before.received || now.refused != before.refused;
        },
        "the recorder did not send its titles");
    if (problem.empty() && Titles(e).received == before.received)
        problem = "the recorder ended the transfer before all of its titles had arrived";
    return problem;
}

// A bar redrawn in place on a terminal; one line per tenth elsewhere (a log
// or a pipe gets no carriage returns).
void Show_Progress(uint32_t percent, bool terminal) {
    if (!terminal) {
        if (percent % 10 == 0) std::fprintf(stderr, "upload %u%%\n", percent);
        return;
    }
    const int filled = static_cast<int>(percent) * kProgressWidth / 100;
    std::fprintf(stderr, "\rupload [%.*s%*s] %3u%%", filled,
                 "########################################", kProgressWidth - filled, "", percent);
    std::fflush(stderr);
}

// Uploads the titles and bitmaps and waits for the recorder's end of it.
int Upload(Cli_Client& client) {
    Engine& e = *client.engine;
    if (Upload_Titles(e).result != Setup_Apply_Result::Sent) {
        return Fail("the titles could not be sent");
    }
    uint32_t shown = 101;
    bool reached_all = false;
    const bool terminal = isatty(STDERR_FILENO) != 0;
    // A recorder that went away gets the whole upload again.
    auto again = [&] {
        // The title page has no text of its own to refuse: it always goes out.
        static_cast<void>(Upload_Titles(e));
        shown = 101;
        reached_all = false;
    };
    // The upload's own time-out ends a transfer the recorder stopped asking for.
    const std::string problem = Tick_Until(
        client, static_cast<int>(Title_Upload_Timeout_Ms()) * 4,
        [&] {
            const Title_Status now = Titles(e);
            const uint32_t percent = now.upload_percent;
            if (now.upload_active && percent != shown) {
                shown = percent;
                Show_Progress(percent, terminal);
            }
            // The end can come in the tick that sent the last chunk.
            reached_all = reached_all || percent == 100 || now.upload_complete;
            return !now.upload_active;
        },
        "the upload did not end", again);
    if (terminal) std::fprintf(stderr, "\n");
    if (!problem.empty()) return Fail(problem);
    const Title_Upload_Failure failure = Titles(e).upload_failure;
    if (failure == Title_Upload_Failure::Timed_Out)
        return Fail("the recorder stopped asking for the titles");
    if (failure == Title_Upload_Failure::Incomplete || !reached_all)
        return Fail("the recorder ended the upload before it had every title");
    std::printf("uploaded\n");
    return 0;
}

// Renders every title; `clipped`, when given, says for each channel whether
// its title is drawn wider than the picture's room for it.
std::vector<bool> Render_All(Engine& e, const Titles_Request& r) {
    if (r.ratio != 0) Set_Title_Ratio(e, r.ratio);
    // The sizes the window gives titles from the recorder, in its font or --font.
    return Render_Titles(e, r.font);
}

}  // namespace

int Run_Titles(int argc, char** argv) {
    Titles_Request r;
    if (int status = Parse(argc, argv, r); status != 0) return status;
    int channel = 0;
    if (r.verb == "set") {
        char* end = nullptr;
        const long n = std::strtol(r.args[0].c_str(), &end, 10);
        if (r.args[0].empty() || *end != '\0' || n < 1 || n > kTitleChannels)
            return Fail("N is a channel, 1 to 16", 2);
        channel = static_cast<int>(n) - 1;
    }
    if (!r.font.empty() && !Title_Font_Exists(r.font)) {
        return Fail("no font named \"" + r.font + "\" (fc-list shows the fonts there are)", 2);
    }
    // The titles are edited on the setup pages: the window's account rule.
    if (Setup_Access_Of(r.login.user) == Setup_Access::Refused) {
        return Fail("account \"" + r.login.user +
                        "\" may not read or change the channel titles (only the setup account "
                        "\"9\" may, as in the window)",
                    2);
    }
    Cli_Client client;
    if (std::string problem = Open_Recorder(client, r.login); !problem.empty())
        return Fail(problem);
    if (std::string problem = Wait_For_Session(client, kExchangeLimitMs); !problem.empty())
        return Fail(problem);
    Engine& e = *client.engine;
    if (r.verb == "load") {
        if (const Title_File_Result loaded = Load_Titles(e, r.args[0]); !loaded.ok)
            return Fail(r.args[0] + ": " + loaded.why);
        Render_All(e, r);
        return Upload(client);
    }
    if (std::string problem = Download(client); !problem.empty()) return Fail(problem);
    if (r.verb == "get") {
        const Title_Status titles = Titles(e);
        if (r.json) {
            // {"titles":[16 texts]}, camera 1 first.
            std::vector<std::string> texts;
            for (int c = 0; c < kTitleChannels; ++c)
                texts.push_back(Json_String(titles.texts[static_cast<size_t>(c)]));
            std::printf("%s\n", Json_Object().Add_Raw("titles", Json_Array(texts)).Text().c_str());
            return 0;
        }
        for (int c = 0; c < kTitleChannels; ++c)
            std::printf("%d: %s\n", c + 1,
                        Escape_Text(titles.texts[static_cast<size_t>(c)]).c_str());
        return 0;
    }
    if (r.verb == "save") {
        Render_All(e, r);
        if (const Title_File_Result saved = Save_Titles(e, r.args[0]); !saved.ok)
            return Fail(r.args[0] + ": " + saved.why);
        std::printf("saved\n");
        return 0;
    }
    const int32_t channels = Read_Setup_Status(e).channels;
    if (channel >= channels) {
        return Fail("the recorder has " + std::to_string(channels) + " cameras");
    }
    const Title_Change changed = Set_Title(e, channel, r.args[1]);
    if (changed.cut) {
        std::fprintf(stderr, "vistrel-cli titles: the title is cut to \"%s\" (63 bytes at most)\n",
                     Escape_Text(changed.stored).c_str());
    }
    const std::vector<bool> clipped = Render_All(e, r);
    if (clipped[channel]) {
        std::fprintf(stderr,
                     "vistrel-cli titles: the title of camera %d is wider than the picture's "
                     "room for it: the recorder shows it cut (a shorter title or a smaller "
                     "--ratio fits)\n",
                     channel + 1);
    }
    return Upload(client);
}

}  // namespace vistrel::cli
