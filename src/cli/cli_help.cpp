/*
 * Builds the help text of the command line program as one data structure: its usage, its commands
 * with their options, and closing sections on the environment, JSON output, exit status and
 * examples. Nothing is parsed or printed here; callers get the finished structure by reference
 * from Cli_Help, which has Make fill it on the first call and hands out the same object
 * afterwards. Make puts the command tables together from a few shared options and from Login_And,
 * which places the login options ahead of a command's own. The text is written by hand and nothing
 * here checks it against the commands, so a changed option, limit or JSON key has to be changed
 * here as well.
 */
#include "cli/cli_help.h"

namespace vistrel::cli {

namespace {

using help::Command;
using help::Option;
using help::Program;
using help::Section;

// The options of every command that logs in to a recorder. A command's own
// options follow them in its table below.
std::vector<Option> Login_And(std::vector<Option> own) {
    // An option is three strings: the name as typed, a placeholder for its value, and the
    // explanation. An empty placeholder marks a switch that takes no value, so --user carries "ID"
    // while --password-stdin carries "". For check this has to agree with the table in
    // Parse_Options, where --list is declared with true and a placeholder here, and --json with
    // false and none.
    std::vector<Option> all = {
        {"--user", "ID", "the user id of the recorder's account"},
        {"--password-stdin", "",
         "read the password from the first line of standard input instead of the "
         "environment's VISTREL_PASSWORD"},
    };
    // Appending keeps the caller's order behind the two login options. For info,
    // Login_And({kJson}) gives --user, --password-stdin, --json; for check, which passes --list
    // and kJson, the result has four entries in the order --user, --password-stdin, --list,
    // --json. Duplicates are not filtered, so a command that passed --user itself would list it
    // twice.
    all.insert(all.end(), own.begin(), own.end());
    return all;
}

// Shared by info, check, settings, recordings and titles, the same five commands whose objects the
// JSON OUTPUT section describes. The text names that section by its title, so renaming the section
// means changing this string too, and a further command that takes kJson needs its own paragraph
// there.
const Option kJson{"--json", "",
                   "print JSON instead of text: one object a line, described under JSON OUTPUT"};
// Used by the commands that work on one camera: snapshot, recordings, backup and listen. The
// number is the one the user sees, counted from 1 as the program's description says, so 16 is
// valid and 0 is not.
const Option kChannel{"--channel", "N", "the camera, from 1 to 16"};
// The placeholder includes the quotation marks because the value contains a space: unquoted, a
// shell would pass the date and the time as two arguments. Of the commands below only snapshot
// uses this entry. The --at of render-skin has a text of its own, since there it sets the time on
// the panel's clock and no recording is involved.
const Option kAt{"--at", "\"YYYY-MM-DD HH:MM:SS\"",
                 "play the camera's recording back from that time (the recorder's local time) "
                 "and take the first picture at or after it"};

// Returns the whole program description by value; Cli_Help is its one caller and keeps the result.
// It copies the option constants above, so it must not run before they are initialised, which
// holds for any call made from main onwards. Commands, options and sections stay in the order they
// are written here.
Program Make() {
    Program p;
    p.name = "vistrel-cli";
    // Summaries, here and in the commands below, are short phrases without a capital or a full
    // stop, whereas descriptions are full sentences. A new command should keep the two apart in
    // the same way.
    p.summary = "the Vistrel Client engine without a window, for scripts";
    // A usage string holds just what follows the name: here what comes after vistrel-cli, and in a
    // command's entry what comes after the command's own name, as in "FILE..." for repair. Whoever
    // shows the line has to put the name in front.
    p.usage = {"COMMAND [ARGS]"};
    // The text is made of adjacent literals that the compiler joins with nothing in between, so
    // each piece has to end with its own space or two words run together. A "\n\n" inside the text
    // separates paragraphs. The rule that a password never comes from the command line holds for
    // the tables below too: none of them offers an option that takes a password as its value.
    p.description =
        "vistrel-cli logs in to a networked digital video recorder as the desktop client "
        "vistrel-client does and does one thing a command asks: prints what the recorder says "
        "about itself, writes a camera's picture or sound to a file, lists and downloads "
        "recordings, and reads and changes the recorder's settings and channel titles.\n\n"
        "HOST:PORT is the recorder's address and port. The password comes from the environment "
        "variable VISTREL_PASSWORD or, with --password-stdin, from the first line of standard "
        "input; never from the command line, where every user of the machine could read it. "
        "Cameras count from 1. Dates and times are the recorder's local time.\n\n"
        "listen, snapshot, recordings and the uploads of titles outlive a recorder that goes "
        "away: they say \"Disconnect !\" and then \"Connecting ...\" before each new attempt "
        "(pauses of 1, 2, 4 ... 30 seconds) on standard error, and go on once it is back, "
        "until their own time limit.\n\n"
        "Every command's --help (or -h), wherever it stands among the arguments, prints its "
        "usage and connects to nothing.";
    // These are the program's own options, given without a command. No command's table below lists
    // --help, because the last paragraph of the description covers it for all of them, so a new
    // command need not add it.
    p.options = {
        {"--help", "", "print the usage and the commands"},
        {"--version", "", "print the version"},
    };
    // Each entry gives name, usage strings, summary, description and options; settings and titles
    // add a sixth list with the words that choose what they do. Several usage strings in one entry
    // continue a single command line and are not alternatives: snapshot's three make one call.
    // version, repair and render-skin log in to nothing and so do without Login_And. The figures
    // are plain text: for check, "eight at a time", "3 seconds" and "20 seconds" repeat kAtOnce
    // (8), kPictureLimitMs (3000) and kKeyringLimitMs (20000) in cli_check.cpp and must change
    // with them.
    p.commands = {
        {"version", {}, "print the version", "Prints the program's name and version.", {}},
        {"info",
         {"HOST:PORT --user ID [--password-stdin]"},
         "what the recorder says about itself",
         "Logs in and prints what the recorder says about itself, one \"key: value\" line "
         "each: channels, logo, os, serial, board, model, video-standard and the machine-type "
         "words.",
         Login_And({kJson})},
        {"check",
         {"(--list Dvr.ini | HOST:PORT...) [--user ID] [--password-stdin] [--json]"},
         "log in to many recorders and say how each answered",
         "Logs in to every recorder named, eight at a time, and prints one row each, in the "
         "order named: whether it was reached, the login's result (ok, refused, failed), its "
         "channels and model, the recorder's clock (the time of its first live picture, when "
         "one comes within 3 seconds) and its offset in seconds from this machine's clock, and "
         "the time the check took. --list takes the recorders of a DVR list file with their "
         "user ids (--user overrides them), each logging in with the password the window keeps "
         "for its entry in the Secret Service; one without (or every one, when the Secret "
         "Service cannot be used or does not answer in 20 seconds, which is said once on "
         "standard error) takes the password "
         "from VISTREL_PASSWORD or standard input, and with neither its row says \"no "
         "password\". The problem of a recorder that did not answer goes "
         "to standard error (with --json, into its row). Exit status 0 only when every "
         "recorder answered.",
         Login_And({{"--list", "Dvr.ini", "the recorders of this DVR list file"}, kJson})},
        {"snapshot",
         {"HOST:PORT --user ID [--password-stdin]", "(--channel N | --split 4|9|16 [--first N])",
          "[--at \"YYYY-MM-DD HH:MM:SS\"] --out FILE.png"},
         "a camera's picture as a PNG file",
         "Shows one camera (or a split page the recorder composes), waits for the first "
         "picture decoded after the change and writes it, cropped to the picture, as a PNG.",
         Login_And({kChannel,
                    {"--split", "4|9|16", "a split page of 4, 9 or 16 cameras instead"},
                    {"--first", "N", "the first camera of the split page (default 1)"},
                    kAt,
                    {"--out", "FILE.png", "the PNG file to write"}})},
        {"settings",
         {"HOST:PORT --user ID [--password-stdin] [--show-passwords]",
          "(get [bitrate|pppoe|ddns|email|all] [--json] | set bitrate LEVEL",
          "| set pppoe --mode on|off [--name NAME] [--keep-password]",
          "| set ddns --provider off|first|second [--name NAME] [--host HOST] [--keep-password]",
          "| set email [--mode off|on|default] [--server S] [--port P] [--name U] [--sender A]",
          "[--to A]... [--subject S] [--location L] [--check 0|1] [--interval 0..60]",
          "[--keep-password] | email-test)"},
         "read and change the recorder's settings",
         "get prints the settings of one page (or all) as \"key: value\" lines. set first reads "
         "the page, so what is not given keeps the recorder's value, and exits 0 only when the "
         "recorder confirmed the change. The page's own password is read from standard input "
         "(the line after the login password with --password-stdin) unless --keep-password is "
         "given. email-test asks the recorder to send a test mail with its stored settings. "
         "Bitrate levels are 1 to 10, as the window's list names them. As in the window, only "
         "the recorder's setup account (\"9\") may read or change settings.",
         Login_And({
             {"--show-passwords", "", "print passwords as they are, not as ********"},
             kJson,
             {"--keep-password", "", "set: keep the page's password; nothing is read for it"},
             {"--mode", "MODE", "pppoe: on or off; email: off, on or default"},
             {"--name", "NAME", "pppoe, ddns and email: the account's user name"},
             {"--provider", "PROVIDER", "ddns: off, first or second"},
             {"--host", "HOST", "ddns: the host name"},
             {"--server", "S", "email: the mail server"},
             {"--port", "P", "email: the mail server's port"},
             {"--sender", "A", "email: the sender's address"},
             {"--to", "A", "email: a receiver's address (repeatable)"},
             {"--subject", "S", "email: the subject"},
             {"--location", "L", "email: the location named in the mail"},
             {"--check", "0|1", "email: whether the server wants a login"},
             {"--interval", "0..60", "email: the minutes between two mails"},
         }),
         {"get", "set", "email-test"}},
        {"recordings",
         {"HOST:PORT --user ID [--password-stdin] --channel N",
          "(--month YYYY-MM | --day YYYY-MM-DD) [--json]"},
         "the days or half hours that hold recordings",
         "Prints one line per day (YYYY-MM-DD) of the month, or per half hour (HH:MM-HH:MM) of "
         "the day, that holds recordings of the camera.",
         Login_And({kChannel,
                    {"--month", "YYYY-MM", "list the days of this month"},
                    {"--day", "YYYY-MM-DD", "list the half hours of this day"},
                    kJson})},
        {"backup",
         {"HOST:PORT --user ID [--password-stdin] --channel N",
          "--from \"YYYY-MM-DD HH:MM:SS\" --to \"YYYY-MM-DD HH:MM:SS\" [--out-dir DIR]",
          "[--watermark-key P,Q,E]"},
         "download a recording into QuickTime movies",
         "Downloads the camera's recording between two times into QuickTime movie files of at "
         "most 20 minutes each (NAME.mov, NAME(1).mov, ...; a change of picture size starts a "
         "new one too), shows the progress, prints the path of every file written and exits 0 "
         "when every file is complete. Ctrl-C, SIGTERM or SIGHUP completes the file being "
         "written and stops with status 128 + the signal (130 for Ctrl-C). A recorder that "
         "sends nothing for 15 seconds, a folder that cannot be written or a write that fails "
         "end it with a message and status 1; a file whose write failed is repaired where the "
         "disk allows, else left as NAME.partial.mov for vistrel-cli repair.",
         Login_And({kChannel,
                    {"--from", "\"YYYY-MM-DD HH:MM:SS\"", "where the download starts"},
                    {"--to", "\"YYYY-MM-DD HH:MM:SS\"", "where it ends"},
                    {"--out-dir", "DIR", "the folder of the movies (default: the current one)"},
                    {"--watermark-key", "P,Q,E",
                     "the key of the files' marks (default 251,241,7; also "
                     "VISTREL_WATERMARK_KEY)"}})},
        {"repair",
         {"FILE..."},
         "rebuild the header of interrupted backup movies",
         "Rebuilds the movie header of backup movies left without one (a download interrupted "
         "by a crash or a signal, or a NAME.partial.mov whose write failed) from the samples in "
         "their media data, so that what was written plays. A partial file takes its complete "
         "name when that name is free. Prints the path of each file that plays now and exits 0 "
         "when every file does.",
         {}},
        {"listen",
         {"HOST:PORT --user ID [--password-stdin] --channel N --seconds S [--out FILE.wav]"},
         "hear a camera's sound",
         "Shows the camera, switches its sound on and plays it through the sound device for S "
         "seconds; with --out it also writes what arrived as a WAV file (8000 Hz, unsigned "
         "8-bit, mono). A machine without a sound device still writes the file.",
         Login_And({kChannel,
                    {"--seconds", "S", "how long to listen"},
                    {"--out", "FILE.wav", "the WAV file to write"}})},
        {"titles",
         {"HOST:PORT --user ID [--password-stdin]",
          "(get [--json] | set N TEXT [--font NAME] [--ratio 10..100] | save FILE | load FILE)"},
         "read and change the channel titles",
         "get prints the sixteen titles, one \"N: text\" line each; set changes camera N's "
         "title; save writes the recorder's titles into a title file and load uploads a title "
         "file's. set and load draw every title with FreeType (the font found by fontconfig; "
         "\"Arial\" when the title data names none) as the window's title tab does, upload them "
         "with a progress bar on standard error and exit 0 only when the recorder ends the "
         "upload.",
         Login_And({kJson,
                    {"--font", "NAME", "set: draw the titles with this font"},
                    {"--ratio", "10..100", "set: the titles' size ratio"}}),
         {"get", "set", "save", "load"}},
        {"render-skin",
         {"SKIN --out FILE.png [--set NAME=VALUE]... [--hover X,Y]",
          "[--press X,Y | --click X,Y] [--at \"YYYY-MM-DD HH:MM:SS\"]"},
         "paint the control panel of a skin file",
         "Loads a skin file (.YUV2), sets panel variables, hovers or presses a point, paints "
         "the panel and writes it as a PNG, so that the panel can be looked at without the "
         "desktop application. NAME is a binding name (\"IE_Page2#SD\"), NAME[i] one entry of "
         "an array (\"IE_CH#ADN[3]\"); VALUE may be a comma-separated list for an array. Also: "
         "UI_Key_Mode, UI_Repaint_Req, Bar_Pos, Bar_Value, Mon_Rec_Day, Dont_Paint_UI_EN, "
         "YUV2_Base_EN_Mod, A_Num.",
         {{"--out", "FILE.png", "the PNG file to write"},
          {"--set", "NAME=VALUE", "set a panel variable (repeatable)"},
          {"--hover", "X,Y", "the pointer rests at this point of the panel"},
          {"--press", "X,Y", "the pointer is pressed at this point"},
          {"--click", "X,Y", "pressed and released at this point"},
          {"--at", "\"YYYY-MM-DD HH:MM:SS\"", "the time the panel's clock shows"}}},
    };
    // A section has a title, a text and a list of entries; ENVIRONMENT uses the list, the others
    // the text. The keys given for check are those Print_Json writes, in the same order, and
    // scripts are promised that none changes meaning, so add keys rather than rename them. Its
    // offset_s is positive when the recorder is ahead: 10:00:05 there against 10:00:00 here gives
    // 5. Backslashes are doubled for C++, so "\\xNN" reads \xNN, and the "\\\n" in the backup
    // example shows a backslash at the line's end, which lets the shell continue the command.
    p.sections = {
        {"ENVIRONMENT",
         "",
         {{"VISTREL_PASSWORD", "",
           "the password, unless --password-stdin is given (check --list: of the recorders "
           "whose password the Secret Service does not hold)"},
          {"VISTREL_WATERMARK_KEY", "", "the key of the backup files' marks, P,Q,E"}}},
        {"JSON OUTPUT",
         "With --json a command prints JSON, one object a line, in shapes kept from version to "
         "version (keys may be added, none changes meaning). Texts are those of the plain "
         "output: a control character or a byte that is not UTF-8 in a recorder's text is "
         "written as \\xNN and a backslash as \\\\. Errors still go to standard error as "
         "text, with the same exit status.\n\n"
         "info: {\"channels\", \"logo\", \"os\", \"serial\", \"board\", \"model\", "
         "\"video_standard\", \"secondary_channel\", \"numbered_bodies\", "
         "\"audio_output_mode\"}.\n"
         "check: one object per recorder, in the order named: {\"recorder\": \"HOST:PORT\", "
         "\"name\" (of the DVR list, else \"\"), \"reachable\", \"login\" (\"ok\", "
         "\"refused\", \"failed\" or null), \"channels\", \"model\", \"recorder_time\" "
         "(\"YYYY-MM-DD HH:MM:SS\" or null), \"offset_s\" (the recorder's clock less this "
         "machine's, or null), \"took_ms\", \"answered\", \"error\" (null when it "
         "answered)}.\n"
         "recordings: {\"channel\", \"month\": \"YYYY-MM\", \"days\": [\"YYYY-MM-DD\", "
         "...]} or {\"channel\", \"day\": \"YYYY-MM-DD\", \"half_hours\": "
         "[\"HH:MM-HH:MM\", ...]}.\n"
         "settings get: one object of the keys the plain output prints, with _ for - "
         "(\"bitrate\", \"pppoe_mode\", \"email_to_1\", ...); email_port, email_check, "
         "email_interval and bitrate (a level from 1 to 10; a text when the recorder holds "
         "another value) are numbers, the rest texts.\n"
         "titles get: {\"titles\": [16 texts, camera 1 first]}.",
         {}},
        {"EXIT STATUS",
         "0 when the command did what it was asked, 1 when it failed (the recorder refused, "
         "went away or a file could not be written), 2 for a usage mistake.",
         {}},
        {"EXAMPLES",
         "  VISTREL_PASSWORD=... vistrel-cli info 192.168.1.20:9600 --user admin\n"
         "  vistrel-cli snapshot dvr:9600 --user admin --password-stdin --channel 3 --out "
         "cam3.png\n"
         "  vistrel-cli recordings dvr:9600 --user admin --channel 3 --day 2026-12-18\n"
         "  vistrel-cli backup dvr:9600 --user admin --channel 2 \\\n"
         "      --from \"2026-12-18 10:00:00\" --to \"2026-12-18 10:25:00\" --out-dir backups",
         {}},
    };
    // Written the way manual pages are cited, with the section in parentheses; 1 is the section
    // for user commands.
    p.see_also = {"vistrel-client(1)", "vistrel-recorder(1)"};
    return p;
}

}  // namespace

// The reference stays valid until the program's static objects are destroyed at exit, so callers
// may keep it and need not copy the structure. It is const because every caller shares the one
// object.
const help::Program& Cli_Help() {
    // A static local is built when control first reaches it, so a run that never asks for help
    // does not pay for building the tables. The language makes this initialisation happen once
    // even if several threads arrive together; should Make throw, the object counts as not built
    // and the next call tries again.
    static const Program program = Make();
    return program;
}

}  // namespace vistrel::cli
