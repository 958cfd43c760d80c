#include "sim/cli_options.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "sim/recorder_help.h"

namespace vistrel::sim {
namespace {

// Base 0 lets strtol choose the base by prefix: "16" and "0x10" both give 16, while "010" is octal
// and gives 8. *out is written only on success, and both lo and hi are allowed values.
bool Number(const std::string& s, long lo, long hi, long* out) {
    // Without this test an empty string would pass as 0, since strtol stops at once and *end is
    // the terminator.
    if (s.empty()) return false;
    // strtol sets errno on overflow but never clears it, so an old error would otherwise be taken
    // for one of this call.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// Splits at the first colon, so a password may hold colons or be empty: "cam:a:b" gives the ID
// "cam" and the password "a:b". An empty ID is refused.
bool Parse_Account(const std::string& s, Account* a) {
    size_t colon = s.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    a->id = s.substr(0, colon);
    a->password = s.substr(colon + 1);
    return true;
}

// Adds to the accounts already in *o, so a file and --account options can be combined. Accounts
// above a bad line have been added by the time it returns false.
bool Read_Account_File(const std::string& path, RecorderOptions* o, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read the account file " + path;
        return false;
    }
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so that the number in the message matches the line in
        // the file.
        ++n;
        // getline leaves the '\r' of a CRLF file in place, and it would become the last character
        // of the password. Removing it first also lets a blank CRLF line pass as empty below.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        Account a;
        if (!Parse_Account(line, &a)) {
            *error = path + ":" + std::to_string(n) + ": expected ID:PASSWORD";
            return false;
        }
        o->accounts.push_back(a);
    }
    return true;
}

// "WxH" in multiples of 16, at most 960 x 576.
bool Parse_Size(const std::string& s, int* width, int* height) {
    // The first 'x' is the separator, so the width can't be written in hex: "0x160x288" is split
    // into "0" and "160x288" and fails. "352x288" passes as 22 by 18 blocks of 16. The outputs are
    // written only when both numbers are good.
    const size_t x = s.find('x');
    long w = 0, h = 0;
    if (x == std::string::npos || !Number(s.substr(0, x), 16, 960, &w) ||
        !Number(s.substr(x + 1), 16, 576, &h) || w % 16 != 0 || h % 16 != 0)
        return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

// Two decimal digits at s[at] from 0 to hi.
bool Two_Digits(const std::string& s, size_t at, long hi, long* out) {
    // The length is checked before either character is read. The casts matter because isdigit is
    // undefined for a negative char.
    if (at + 2 > s.size() || !std::isdigit(static_cast<unsigned char>(s[at])) ||
        !std::isdigit(static_cast<unsigned char>(s[at + 1])))
        return false;
    *out = (s[at] - '0') * 10 + (s[at + 1] - '0');
    // *out is already written when the value is above hi, so callers may use it only after a true
    // result.
    return *out <= hi;
}

// "HH:MM:SS=WxH".
bool Parse_Size_Change(const std::string& s, RecorderOptions* o) {
    // Number would not do for these fields: in base 0, "08" is read as octal, stops at the 8 and
    // is refused.
    long hh = 0, mm = 0, ss = 0;
    // Nine characters make the fixed positions up to s[8] readable and s.substr(9) valid; with
    // nothing behind the '=', Parse_Size gets an empty string and fails. Parse_Size comes last, so
    // a bad time leaves the stored size alone.
    if (s.size() < 9 || s[2] != ':' || s[5] != ':' || s[8] != '=' || !Two_Digits(s, 0, 23, &hh) ||
        !Two_Digits(s, 3, 59, &mm) || !Two_Digits(s, 6, 59, &ss) ||
        !Parse_Size(s.substr(9), &o->size_change_width, &o->size_change_height))
        return false;
    // Seconds since midnight: "06:30:00" gives 6 * 3600 + 30 * 60 = 23400. Make_Live_Source reads
    // a negative value as no change, which this can't produce.
    o->size_change_at = static_cast<int>(hh * 3600 + mm * 60 + ss);
    return true;
}

// The options that take a value; every other word is unknown.
bool Takes_Value(const std::string& a) {
    // An option with a value needs an entry here and a branch in Parse_Recorder_Args. Without the
    // entry it is refused as unknown before its branch is reached; without the branch it ends in
    // the last else there. Words are compared whole, so "--size=352x288" doesn't match.
    static const char* const kValueOptions[] = {
        "--listen",
        "--account",
        "--settings",
        "--title",
        "--account-file",
        "--channels",
        "--video-standard",
        "--size",
        "--size-change",
        "--logo",
        "--model",
        "--os",
        "--serial",
        "--board",
        "--role",
        "--mach-secondary",
        "--mach-video-standard",
        "--mach-numbered",
        "--mach-audio-mode",
        "--secondary-drop",
        "--key-interval",
        "--max-key-skew",
        "--fault",
        "--fault-after",
        "--recording-days",
        "--recordings",
        "--max-clients",
        "--stamp-correction",
        "--answer-pieces",
        "--end-session-after",
        "--late-bodies",
        "--body-number-holes",
    };
    for (const char* option : kValueOptions) {
        if (a == option) return true;
    }
    return false;
}

}  // namespace

const char* Recorder_Usage() {
    static const std::string text = help::Help_Text(Recorder_Help());
    return text.c_str();
}

// When an option is repeated, the last value wins, except that accounts add up and titles are kept
// per channel. Callers should look at *help before using the options, because help also returns
// true.
bool Parse_Recorder_Args(const std::vector<std::string>& args, RecorderOptions* o, bool* help,
                         std::string* error) {
    *help = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            *help = true;
            // Stops here, so words behind --help are not checked, while a bad word before it has
            // already failed.
            return true;
        }
        if (a == "--unnumbered") {
            o->numbered_bodies = false;
            continue;
        }
        if (a == "--no-video") {
            o->live_video = false;
            continue;
        }
        if (a == "--secondary-channel") {
            o->secondary_channel = true;
            continue;
        }
        if (a == "--withhold-mark") {
            o->withhold_watermark = true;
            continue;
        }
        if (a == "--no-audio") {
            o->audio = false;
            continue;
        }
        if (a == "--restart-numbering" || a == "--kind-3" || a == "--slot-16") {
            // The three switches share one branch; the last arm of the choice stands for
            // --slot-16, so a fourth name in the condition needs an arm of its own.
            bool* flag = a == "--restart-numbering" ? &o->restart_numbering
                         : a == "--kind-3"          ? &o->answer_kind_3
                                                    : &o->live_slot_16;
            *flag = true;
            continue;
        }
        // Tested before the check for a missing value, so an unknown option at the end of the line
        // is called unknown and not short of a value.
        if (!Takes_Value(a)) {
            *error = (a.rfind("-", 0) == 0 ? "unknown option: " : "unexpected argument: ") + a;
            return false;
        }
        if (i + 1 >= args.size()) {
            *error = a + " needs a value";
            return false;
        }
        // Takes the next word whatever it looks like: "--model --no-audio" sets the model to
        // "--no-audio" and leaves the sound on. Moving i here keeps the loop from reading the
        // value as an option.
        const std::string& v = args[++i];
        long n = 0;
        // Returns false so that a branch can report and leave in one statement. It refers to this
        // round's a and v, which is why it is made inside the loop.
        auto bad = [&](const char* what) {
            *error = a + ": " + what + ", not \"" + v + "\"";
            return false;
        };
        if (a == "--listen") {
            // The last colon separates the port, so an address with colons works: "::1:9600" gives
            // "::1" and 9600. The address text itself is not checked here, and a missing port
            // fails because Number refuses an empty string.
            size_t colon = v.rfind(':');
            if (colon == std::string::npos || colon == 0 ||
                !Number(v.substr(colon + 1), 0, 65535, &n))
                return bad("expected ADDRESS:PORT");
            o->listen_address = v.substr(0, colon);
            o->port = static_cast<uint16_t>(n);
        } else if (a == "--account") {
            Account acc;
            if (!Parse_Account(v, &acc)) return bad("expected ID:PASSWORD");
            o->accounts.push_back(acc);
        } else if (a == "--settings") {
            o->settings_file = v;
        } else if (a == "--title") {
            // Only the first '=' separates, so the title may contain more: "3=Door=North" names
            // channel 3 "Door=North". The limit is 16 whatever --channels says, as that option may
            // still follow.
            const size_t eq = v.find('=');
            if (eq == std::string::npos || !Number(v.substr(0, eq), 1, 16, &n))
                return bad("expected N=TEXT with N from 1 to 16");
            // Only ever grows the list, so titles may come in any order. With an empty list,
            // "3=Yard" makes three entries and fills index 2; a later "1=Gate" fills index 0
            // without cutting the list back.
            if (o->titles.size() < static_cast<size_t>(n)) o->titles.resize(static_cast<size_t>(n));
            o->titles[static_cast<size_t>(n - 1)] = v.substr(eq + 1);
        } else if (a == "--account-file") {
            // Doesn't go through bad(), which would overwrite the reader's message and its line
            // number.
            if (!Read_Account_File(v, o, error)) return false;
        } else if (a == "--channels") {
            // The range alone would let 5 or 12 through, hence the three values tested behind it.
            if (!Number(v, 4, 16, &n) || (n != 4 && n != 8 && n != 16))
                return bad("expected 4, 8 or 16");
            o->channels = static_cast<int>(n);
        } else if (a == "--video-standard") {
            if (!Number(v, 25, 30, &n) || (n != 25 && n != 30)) return bad("expected 25 or 30");
            o->video_standard = static_cast<int>(n);
        } else if (a == "--size") {
            if (!Parse_Size(v, &o->width, &o->height))
                return bad("expected WxH in multiples of 16, at most 960x576");
        } else if (a == "--size-change") {
            if (!Parse_Size_Change(v, o)) return bad("expected HH:MM:SS=WxH");
        } else if (a == "--logo") {
            if (!Number(v, 0, 0xFFFFFFFFL, &n)) return bad("expected a number");
            o->logo = static_cast<uint32_t>(n);
        } else if (a == "--model") {
            o->model = v;
        } else if (a == "--os") {
            o->os_version = v;
        } else if (a == "--serial") {
            o->serial = v;
        } else if (a == "--board") {
            o->board = v;
        } else if (a == "--role") {
            if (!Number(v, 0, 0xFFFFFFFFL, &n)) return bad("expected a number");
            o->session_role = static_cast<uint32_t>(n);
        } else if (a == "--mach-secondary" || a == "--mach-video-standard" ||
                   a == "--mach-numbered" || a == "--mach-audio-mode") {
            // One check serves all four words, and only the target differs; the last arm stands
            // for --mach-audio-mode.
            if (!Number(v, 0, 0xFFFFFFFFL, &n)) return bad("expected a number");
            int64_t* w = a == "--mach-secondary"        ? &o->mach.secondary_channel
                         : a == "--mach-video-standard" ? &o->mach.video_standard
                         : a == "--mach-numbered"       ? &o->mach.numbered_bodies
                                                        : &o->mach.audio_output_mode;
            *w = n;
        } else if (a == "--secondary-drop") {
            // Starts at 2 because leaving out every first unit would leave nothing to stream.
            if (!Number(v, 2, 1000000, &n)) return bad("expected 2 to 1000000");
            o->secondary_drop = static_cast<uint32_t>(n);
        } else if (a == "--key-interval") {
            if (!Number(v, 1, 1000, &n)) return bad("expected 1 to 1000");
            o->key_interval = static_cast<int>(n);
        } else if (a == "--max-key-skew") {
            if (!Number(v, 1, 86400, &n)) return bad("expected 1 to 86400 seconds");
            o->max_key_skew_s = n;
        } else if (a == "--fault") {
            // Parse_Fault replaces the whole FaultMode, which sets `after` back to 0. Saving it
            // lets --fault-after stand before or after --fault.
            const uint32_t after = o->fault.after;
            if (!Parse_Fault(v, &o->fault)) return bad("expected a fault name (see --help)");
            o->fault.after = after;
        } else if (a == "--fault-after") {
            if (!Number(v, 0, 1000000, &n)) return bad("expected 0 to 1000000");
            o->fault.after = static_cast<uint32_t>(n);
        } else if (a == "--recording-days") {
            if (!Number(v, 0, 3650, &n)) return bad("expected 0 to 3650");
            o->recordings.days = static_cast<int>(n);
        } else if (a == "--recordings") {
            if (!Read_Recording_File(v, &o->recordings.ranges, error)) return false;
            // A file without entries is taken for a mistake; a recorder without recordings is
            // asked for with --recording-days 0.
            if (o->recordings.ranges.empty()) {
                *error = v + ": no recordings listed";
                return false;
            }
        } else if (a == "--max-clients") {
            if (!Number(v, 1, 256, &n)) return bad("expected 1 to 256");
            o->max_clients = static_cast<int>(n);
        } else if (a == "--stamp-correction") {
            if (!Number(v, 0, 0xFFFFFFFFL, &n)) return bad("expected a number of seconds");
            o->stamp_correction = static_cast<uint32_t>(n);
        } else if (a == "--answer-pieces") {
            size_t colon = v.find(':');
            // A second number is needed because n already holds the piece size: "512:20" gives n =
            // 512 and gap = 20. A gap of 0 is allowed, a piece of 0 bytes is not.
            long gap = 0;
            if (colon == std::string::npos || !Number(v.substr(0, colon), 1, 1 << 20, &n) ||
                !Number(v.substr(colon + 1), 0, 10000, &gap))
                return bad("expected BYTES:MS");
            o->answer_piece_bytes = static_cast<size_t>(n);
            o->answer_piece_gap_ms = static_cast<int>(gap);
        } else if (a == "--end-session-after") {
            if (!Number(v, 1, 0x7FFFFFFFL, &n)) return bad("expected a number of units");
            o->end_session_after_units = static_cast<uint64_t>(n);
        } else if (a == "--late-bodies" || a == "--body-number-holes") {
            // Numbering with a hole at every 2nd number gives 1, 3, 5; a value of 1 would give 2,
            // 4, 6, so it is refused.
            if (!Number(v, 2, 1000000, &n)) return bad("expected 2 to 1000000");
            (a == "--late-bodies" ? o->late_bodies : o->body_number_holes) =
                static_cast<uint32_t>(n);
        } else {
            *error = "unknown option: " + a;  // listed as taking a value, handled nowhere
            return false;
        }
    }
    return true;
}

}  // namespace vistrel::sim
