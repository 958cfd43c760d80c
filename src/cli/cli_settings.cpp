// vistrel-cli settings HOST:PORT --user ID [--password-stdin] ...: reads and
// changes the recorder's setup records the way the setup pages do.
//
//   get [bitrate|pppoe|ddns|email|all]   prints "key: value" lines
//   set bitrate LEVEL (1 to 10)
//   set pppoe --mode on|off [--name NAME]
//   set ddns --provider off|first|second [--name NAME] [--host HOST]
//   set email [--mode off|on|default] [--server S] [--port P] [--name U]
//             [--sender A] [--to A]... [--subject S] [--location L]
//             [--check 0|1] [--interval 0..60]
//   email-test                           a test mail with the stored settings
//
// A set first reads the page's records, so options not given keep the
// recorder's values. The record's password is read from standard input (the
// line after the login password with --password-stdin) unless
// --keep-password is given. Passwords print as ******** unless
// --show-passwords. A set exits 0 only when the recorder confirmed it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "cli/cli_json.h"
#include "cli/cli_options.h"
#include "cli/cli_session.h"
#include "cli/commands.h"
#include "core/text_escape.h"
#include "engine/engine_face.h"
#include "engine/inet_main.h"

namespace vistrel::cli {

namespace {

// Applies to each wait separately: "get all" may spend up to 15 s on the session and then up to 15
// s on each of the four pages.
constexpr int kExchangeLimitMs = 15000;
constexpr const char* kMask = "********";

constexpr const char* kCommand = "settings";

int Fail(const std::string& message, int status = 1) {
    return Command_Fail(kCommand, message, status);
}

int Usage() {
    return Command_Usage(kCommand, "");
}

struct Settings_Request {
    Recorder_Login login;
    bool show_passwords = false;
    bool keep_password = false;
    bool json = false;
    std::string verb;               // get, set, email-test
    std::string what;               // bitrate, pppoe, ddns, email, all
    std::vector<std::string> args;  // after `what`
};

int Parse(int argc, char** argv, Settings_Request& r) {
    // Up to the verb: the login, the address and the flags.
    bool have_address = false;
    Cli_Options before{Login_Options(r.login),
                       [&r, address = Address_Word(r.login, have_address)](const char* word) {
                           if (Word_Answer answer = address(word); answer.taken) return answer;
                           if (word[0] == '-') return Word_Answer{};
                           r.verb = word;
                           return Word_Answer{true, ""};
                       },
                       [&r] { return !r.verb.empty(); }};
    before.options.insert(before.options.end(),
                          {
                              {"--show-passwords", false, Set_Flag(r.show_passwords)},
                              {"--json", false, Set_Flag(r.json)},
                          });
    const Parsed_Options parsed = Parse_Option_Table(argc, argv, before);
    if (!parsed.Ok()) return Fail(parsed.text, 2);
    if (!have_address || r.login.user.empty() || r.verb.empty()) return Usage();
    if (r.verb != "get" && r.verb != "set" && r.verb != "email-test") return Usage();
    // After the verb: the page first ("get email --json"; a flag in its place
    // leaves it to its default, "get --json": all), then the flags and the
    // page's arguments, which may start with '-'.
    Cli_Options after{{
                          {"--keep-password", false, Set_Flag(r.keep_password)},
                          {"--show-passwords", false, Set_Flag(r.show_passwords)},
                          {"--json", false, Set_Flag(r.json)},
                      },
                      [&r](const char* word) {
                          r.args.emplace_back(word);
                          return Word_Answer{true, ""};
                      }};
    int i = parsed.next;
    const bool flag_next = i < argc && std::any_of(after.options.begin(), after.options.end(),
                                                   [&](const Cli_Option& o) {
                                                       return std::strcmp(o.name, argv[i]) == 0;
                                                   });
    if (i < argc && !flag_next) r.what = argv[i++];
    Parse_Option_Table(argc - i + 1, argv + i - 1, after);
    if (r.verb == "get" && r.what.empty()) r.what = "all";
    return 0;
}

// Ticks until every type of `types` arrived and the recorder answered each
// applied type of `confirm`, then only when every such answer held the
// values sent; a problem text or empty.
std::string Wait_For(Cli_Client& client, uint32_t types, uint32_t confirm = 0) {
    Engine& e = *client.engine;
    const uint64_t deadline_us = client.time.wall_us() + uint64_t(kExchangeLimitMs) * 1000u;
    uint32_t arrived = 0;
    auto answered = [&] {
        return Apply_Outcome_Of(Read_Setup_Status(e), confirm) != Setup_Apply_Outcome::Waiting;
    };
    while (!(answered() && (arrived & types) == types)) {
        if (client.time.wall_us() >= deadline_us) {
            return confirm ? "the recorder did not confirm the settings"
                           : "the recorder did not send its settings";
        }
        Timer10ms_Loop(e);
        arrived |= Take_Setup_Notice(e).records;
        if (std::string fault = Read_Connection_Status(e).fault_text; !fault.empty()) return fault;
        Pause_Tick();
    }
    if (Apply_Outcome_Of(Read_Setup_Status(e), confirm) == Setup_Apply_Outcome::Not_Confirmed)
        return "the recorder answered with settings other than those sent: not confirmed";
    return "";
}

std::string Read_Page(Cli_Client& client, const Setup_Page_Info& p) {
    Read_Settings(*client.engine, p.page);
    return Wait_For(client, p.types);
}

// One setting as `get` prints it: "key: value", or "key": value in JSON.
struct Setting {
    std::string key;
    std::string text;     // as the recorder has it (escaped where printed)
    bool number = false;  // a number in JSON, not a text
};

// The settings of page `p`, passwords masked unless `show`.
std::vector<Setting> Page_Settings(const Setup_Status& s, const Setup_Page_Info& p, bool show) {
    std::vector<Setting> out;
    auto text = [&out](std::string key, std::string value) {
        out.push_back({std::move(key), std::move(value), false});
    };
    auto number = [&out](std::string key, long value) {
        out.push_back({std::move(key), std::to_string(value), true});
    };
    auto secret = [show](const std::string& v) { return show ? v : std::string(kMask); };
    if (p.page == kSetupPageBitrate) {
        // The level as the window's list names it: stored 0 to 9, "Level 1" to 10.
        const uint32_t stored = s.records.bitrate_level;
        if (stored < static_cast<uint32_t>(kBitrateLevels)) {
            number("bitrate", long{stored} + 1);
        } else {
            text("bitrate", "other (stored " + std::to_string(stored) + ")");
        }
    } else if (p.page == kSetupPagePppoe) {
        const Setup_PPPoE& r = s.records.pppoe;
        text("pppoe-mode", r.mode == 1 ? "on" : r.mode == 0 ? "off" : "other");
        text("pppoe-name", r.user_name);
        text("pppoe-password", secret(r.password));
    } else if (p.page == kSetupPageDdns) {
        const Setup_DDNS& r = s.records.ddns;
        static const char* kEntries[] = {"off", "first", "second"};
        text("ddns-provider", kEntries[Ddns_Index_Shown(r.provider)]);
        text("ddns-name", r.user_name);
        text("ddns-password", secret(r.password));
        text("ddns-host", r.host_name);
    } else {
        const Setup_SMTP& r = s.records.smtp;
        static const char* kModes[] = {"off", "on", "default"};
        const std::array<std::string, kSmtpFields>& f = r.fields;
        text("email-mode", kModes[r.valid ? Smtp_Mode_Shown(f[kSmtpMode], s.logo) : 0]);
        text("email-server", f[kSmtpServer]);
        number("email-port", long{Smtp_Port_Shown(f[kSmtpPort])});
        text("email-name", f[kSmtpUser]);
        text("email-password", secret(f[kSmtpPassword]));
        number("email-check", long{f[kSmtpCheck] == "1" ? 1 : 0});
        text("email-sender", f[kSmtpSender]);
        for (int i = 0; i < 3; ++i) {
            text("email-to-" + std::to_string(i + 1), f[static_cast<size_t>(kSmtpReceiver1 + i)]);
        }
        text("email-subject", f[kSmtpSubject]);
        text("email-location", f[kSmtpLocation]);
        number("email-interval", long{s.records.smtp_interval});
    }
    return out;
}

// Every text is the recorder's: escaped, so it cannot drive the terminal or
// start a line of its own.
void Print_Settings(const std::vector<Setting>& settings) {
    for (const Setting& s : settings) {
        std::printf("%s: %s\n", s.key.c_str(), (s.number ? s.text : Escape_Text(s.text)).c_str());
    }
}

// One JSON object; the keys with "_" for "-" ("email_to_1").
void Print_Settings_Json(const std::vector<Setting>& settings) {
    Json_Object o;
    for (const Setting& s : settings) {
        std::string key = s.key;
        for (char& c : key) c = c == '-' ? '_' : c;
        if (s.number) {
            o.Add_Raw(key, s.text);
        } else {
            o.Add(key, s.text);
        }
    }
    std::printf("%s\n", o.Text().c_str());
}

void Print(const std::vector<Setting>& settings, bool json) {
    if (json) {
        Print_Settings_Json(settings);
    } else {
        Print_Settings(settings);
    }
}

// Option values of a set: "--key value" pairs (--to may repeat).
struct Set_Options {
    std::map<std::string, std::string> one;
    std::vector<std::string> to;
};

// Only the pairing is checked here; whether a key suits the page is left to Build_Set. {"--mode",
// "on", "--to", "a", "--to", "b"} gives one = {mode: on} and to = {a, b}. An option at the very
// end without a value is reported as a problem.
bool Parse_Set(const std::vector<std::string>& args, Set_Options& o, std::string& problem) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i].rfind("--", 0) != 0 || i + 1 >= args.size()) {
            problem = "expected --OPTION VALUE, not " + args[i];
            return false;
        }
        const std::string key = args[i].substr(2);
        const std::string& value = args[++i];
        if (key == "to") {
            o.to.push_back(value);
        } else {
            o.one[key] = value;
        }
    }
    return true;
}

// Must run after Open_Recorder, which takes the first line of standard input when --password-stdin
// is given; this reads the next one. Unlike the login password, an empty line is accepted here.
// With --keep-password nothing is read and password stays empty, because Build_Set then uses the
// stored one.
bool Read_Record_Password(const Settings_Request& r, std::string& password) {
    if (r.keep_password) return true;
    if (!std::getline(std::cin, password)) return false;
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return true;
}

// An index from a list of names (position), or -1.
int Index_Of(const std::string& v, std::initializer_list<const char*> names) {
    int i = 0;
    for (const char* n : names) {
        if (v == n) return i;
        ++i;
    }
    return -1;
}

// Fills values, count and strings of a set from the current records and the
// options; a problem text or empty.
std::string Build_Set(const Setup_Status& s, const Settings_Request& r, const Setup_Page_Info& p,
                      const Set_Options& o, const std::string& password,
                      std::vector<int32_t>& values, int32_t& count,
                      std::vector<std::string>& strings) {
    auto take = [&o](const char* key, std::string& into) {
        auto it = o.one.find(key);
        if (it != o.one.end()) into = it->second;
    };
    auto allowed = [&o](std::initializer_list<const char*> keys, bool to) -> std::string {
        for (const auto& [k, v] : o.one) {
            bool known = false;
            for (const char* key : keys) known = known || k == key;
            if (!known) return "unknown option --" + k;
        }
        if (!to && !o.to.empty()) return "unknown option --to";
        return "";
    };
    if (p.page == kSetupPageBitrate) {
        if (o.one.size() != 0 || o.to.size() != 0) return "set bitrate takes one number";
        return "";
    }
    if (p.page == kSetupPagePppoe) {
        if (std::string bad = allowed({"mode", "name"}, false); !bad.empty()) return bad;
        Setup_PPPoE cur = s.records.pppoe;
        std::string mode = cur.mode == 1 ? "on" : "off";
        take("mode", mode);
        take("name", cur.user_name);
        const int m = Index_Of(mode, {"off", "on"});
        if (m < 0) return "--mode is on or off";
        values = {m};
        strings = {cur.user_name, r.keep_password ? cur.password : password};
        return "";
    }
    if (p.page == kSetupPageDdns) {
        if (std::string bad = allowed({"provider", "name", "host"}, false); !bad.empty())
            return bad;
        Setup_DDNS cur = s.records.ddns;
        static const char* kEntries[] = {"off", "first", "second"};
        std::string provider = kEntries[Ddns_Index_Shown(cur.provider)];
        take("provider", provider);
        take("name", cur.user_name);
        take("host", cur.host_name);
        const int m = Index_Of(provider, {"off", "first", "second"});
        if (m < 0) return "--provider is off, first or second";
        values = {m};
        strings = {cur.user_name, r.keep_password ? cur.password : password, cur.host_name};
        return "";
    }
    if (std::string bad = allowed({"mode", "server", "port", "name", "sender", "subject",
                                   "location", "check", "interval"},
                                  true);
        !bad.empty()) {
        return bad;
    }
    const Setup_SMTP& cur = s.records.smtp;
    std::array<std::string, kSmtpFields> f = cur.fields;
    static const char* kModes[] = {"off", "on", "default"};
    std::string mode = kModes[cur.valid ? Smtp_Mode_Shown(f[kSmtpMode], s.logo) : 0];
    std::string check = f[kSmtpCheck] == "1" ? "1" : "0";
    std::string interval = std::to_string(s.records.smtp_interval);
    take("mode", mode);
    take("server", f[kSmtpServer]);
    take("port", f[kSmtpPort]);
    take("name", f[kSmtpUser]);
    take("sender", f[kSmtpSender]);
    take("subject", f[kSmtpSubject]);
    take("location", f[kSmtpLocation]);
    take("check", check);
    take("interval", interval);
    if (o.to.size() > 3) return "at most three --to";
    if (!o.to.empty()) {
        for (size_t i = 0; i < 3; ++i) f[kSmtpReceiver1 + i] = i < o.to.size() ? o.to[i] : "";
    }
    const int m = Index_Of(mode, {"off", "on", "default"});
    if (m < 0 || (m == 2 && !s.brand)) {
        return s.brand ? "--mode is off, on or default" : "--mode is off or on";
    }
    if (check != "0" && check != "1") return "--check is 0 or 1";
    char* end = nullptr;
    const long n = std::strtol(interval.c_str(), &end, 10);
    if (interval.empty() || *end != '\0' || n < 0 || n > kSmtp2Max) return "--interval is 0 to 60";
    if (!r.keep_password) f[kSmtpPassword] = password;
    values = {m, static_cast<int32_t>(n)};
    count = check == "1" ? 1 : 0;
    strings = {f[kSmtpServer],  f[kSmtpPort],      f[kSmtpUser],      f[kSmtpPassword],
               f[kSmtpSender],  f[kSmtpReceiver1], f[kSmtpReceiver2], f[kSmtpReceiver3],
               f[kSmtpSubject], f[kSmtpLocation]};
    return "";
}

// The setup pages cut a 32-character text silently; a script is told instead.
std::string Check_Lengths(const Setup_Page_Info& p, const std::vector<std::string>& strings) {
    if (p.page != kSetupPagePppoe && p.page != kSetupPageDdns) return "";
    static const char* kNames[] = {"user name", "password", "host name"};
    for (size_t i = 0; i < strings.size(); ++i) {
        const size_t limit = i == 2 ? kDdnsHostSize - 1 : kPppoeTextSize - 1;
        if (strings[i].size() > limit) {
            return std::string("the ") + kNames[i] + " takes at most " + std::to_string(limit) +
                   " characters";
        }
    }
    return "";
}

int Apply(Cli_Client& client, int32_t page, std::vector<int32_t>& values, int32_t count,
          const std::vector<std::string>& strings) {
    Engine& e = *client.engine;
    values.resize(2, 0);
    const Setup_Applied sent = Apply_Setup(e, {page, values, count, strings});
    if (sent.result == Setup_Apply_Result::Refused)
        return Fail("not sent: the " + sent.refused_field + " does not fit");
    // The types this apply sent, each to be answered with the values sent.
    // The second e-mail record is not held back from the recorder's answer,
    // so its value is compared once that answer is in.
    const uint32_t second = page == kSetupPageSmtp ? kSetupTypeSmtp2 : 0;
    if (std::string problem = Wait_For(client, second, sent.types); !problem.empty())
        return Fail(problem);
    if (second != 0 &&
        Read_Setup_Status(e).records.smtp_interval != std::clamp(values[1], 0, kSmtp2Max))
        return Fail("the recorder answered with settings other than those sent: not confirmed");
    std::printf("confirmed\n");
    return 0;
}

}  // namespace

int Run_Settings(int argc, char** argv) {
    Settings_Request r;
    if (int status = Parse(argc, argv, r); status != 0) return status;
    const bool all = r.verb == "get" && r.what == "all";
    const Setup_Page_Info* page =
        r.verb == "email-test" ? Find_Setup_Page("email") : Find_Setup_Page(r.what);
    if (!all && page == nullptr) return Usage();
    if (r.verb == "get" && !r.args.empty()) return Usage();
    Set_Options options;
    std::vector<int32_t> values;
    if (r.verb == "set") {
        std::vector<std::string> rest = r.args;
        if (page->page == kSetupPageBitrate) {
            char* end = nullptr;
            const long n = rest.size() == 1 ? std::strtol(rest[0].c_str(), &end, 10) : -1;
            if (rest.size() != 1 || rest[0].empty() || *end != '\0')
                return Fail("set bitrate takes one number", 2);
            // The level as the window's list names it; beyond the list it is
            // refused, never sent cut to 32 bits.
            if (n < 1 || n > kBitrateLevels)
                return Fail(
                    "the recorder offers bitrate levels 1 to " + std::to_string(kBitrateLevels), 2);
            values = {static_cast<int32_t>(n - 1)};
            rest.clear();
        }
        std::string problem;
        if (!Parse_Set(rest, options, problem)) return Fail(problem, 2);
    } else if (r.verb == "email-test" && (!r.what.empty() || !r.args.empty())) {
        return Usage();
    }

    // The window's rule: only the setup account sees the setup pages.
    if (Setup_Access_Of(r.login.user) == Setup_Access::Refused) {
        return Fail("account \"" + r.login.user +
                        "\" may not read or change the recorder's settings (only the setup "
                        "account \"9\" may, as in the window)",
                    2);
    }
    Cli_Client client;
    if (std::string problem = Open_Recorder(client, r.login); !problem.empty())
        return Fail(problem);
    std::string password;
    const bool needs_password = r.verb == "set" && page->page != kSetupPageBitrate;
    if (needs_password && !Read_Record_Password(r, password)) {
        return Fail("no password for the record on standard input (or give --keep-password)", 2);
    }
    if (std::string problem = Wait_For_Session(client, kExchangeLimitMs); !problem.empty()) {
        return Fail(problem);
    }
    if (all) {
        std::vector<Setting> settings;
        for (const Setup_Page_Info& p : kSetupPageRows) {
            if (std::string problem = Read_Page(client, p); !problem.empty()) return Fail(problem);
            const std::vector<Setting> page_settings =
                Page_Settings(Read_Setup_Status(*client.engine), p, r.show_passwords);
            settings.insert(settings.end(), page_settings.begin(), page_settings.end());
        }
        Print(settings, r.json);
        return 0;
    }
    if (std::string problem = Read_Page(client, *page); !problem.empty()) return Fail(problem);
    if (r.verb == "get") {
        Print(Page_Settings(Read_Setup_Status(*client.engine), *page, r.show_passwords), r.json);
        return 0;
    }
    if (r.verb == "email-test") {
        Settings_Request keep = r;
        keep.keep_password = true;
        int32_t count = 0;
        std::vector<std::string> strings;
        if (std::string bad = Build_Set(Read_Setup_Status(*client.engine), keep, *page, {}, "",
                                        values, count, strings);
            !bad.empty()) {
            return Fail(bad, 2);
        }
        // As the page's Test button: only with e-mail notification on.
        if (values[0] == 0) return Fail("e-mail notification is off: set email --mode on first");
        return Apply(client, kSetupPageSmtpTest, values, count, strings);
    }
    int32_t count = 0;
    std::vector<std::string> strings;
    if (page->page != kSetupPageBitrate) {
        if (std::string bad = Build_Set(Read_Setup_Status(*client.engine), r, *page, options,
                                        password, values, count, strings);
            !bad.empty()) {
            return Fail(bad, 2);
        }
        if (std::string bad = Check_Lengths(*page, strings); !bad.empty()) return Fail(bad, 2);
    }
    return Apply(client, page->page, values, count, strings);
}

}  // namespace vistrel::cli
