/*
 * Builds the complete help text of the recorder program as one in-memory Program value: summary,
 * usage, description, option table, extra sections and related pages. Nothing here parses
 * arguments or prints; the code only hands out data. Recorder_Help is the one way in from outside:
 * its first call runs Make, and later calls return a reference to the same object. The texts are
 * hand-written literals, so defaults, limits and fault names stated here do not follow a change in
 * RecorderOptions or in the fault modes and have to be edited along with them.
 */
#include "sim/recorder_help.h"

namespace vistrel::sim {

namespace {

using help::Option;
using help::Program;
using help::Section;

// Fills a fresh Program field by field and returns it by value. The assignments don't depend on
// each other, so their order is free; the order of entries inside the lists is not, because some
// texts refer to their neighbours. Adjacent string literals join with nothing between them, so a
// piece that continues a sentence must carry its own space, and a comma lost between two literals
// would silently merge two fields into one.
Program Make() {
    Program p;
    p.name = "vistrel-recorder";
    p.summary = "a simulated networked video recorder, for trying a client";
    // A list with a single form of the command line. The program's name is left out of it and
    // stands only in the name field.
    p.usage = {"[--listen ADDRESS:PORT] [--account-file FILE] [options]"};
    // Two \n\n breaks split this into three paragraphs. The login wait described in the last one,
    // read literally, runs 1, 2, 4, 8, 16, 32 seconds and then stays at 60, since the next
    // doubling would pass a minute.
    p.description =
        "vistrel-recorder speaks the recorder side of the protocol of the networked digital "
        "video recorders that vistrel-client and vistrel-cli talk to, and streams synthetic "
        "H.264 cameras (each picture carries a machine-readable strip with its time), so that "
        "a client can be tried without a recorder at hand.\n\n"
        "It prints \"listening on ADDRESS:PORT\" as its first line (port 0 takes a free port), "
        "logs one line per event to standard error and stops on SIGINT or SIGTERM.\n\n"
        "Its disk holds 30 days of recordings up to now (--recording-days): every camera "
        "records all day, except 02:00-04:00 on odd days of the month, and camera 16 on "
        "weekdays only. Three wrong logins from one address make its next ones wait (1 second, "
        "doubling up to a minute).";
    // Each entry is the option, its argument's form and its explanation, in that order; a switch
    // without an argument keeps an empty second string so that the explanation stays third. Keep
    // related entries together: "recordings instead" leans on --recording-days before it, and
    // "that stream" in --secondary-drop on --secondary-channel. For --instances, port 9600 with N
    // = 3 means ports 9600, 9601 and 9602. Channels in --title count from 1, while Put_Title
    // counts from 0, so channel 1 here is channel 0 there.
    p.options = {
        {"--listen", "ADDRESS:PORT", "where to listen (default 127.0.0.1:9600; port 0 = free)"},
        {"--instances", "N",
         "run N recorders (1..64) in one process, each on its own port (PORT, PORT+1, ...; port "
         "0: a free one each) with one \"listening on\" line, its serial number SIM-R1, SIM-R2 "
         "... and camera titles \"R1 CAM 1\" ... unless given, its log lines led by [R1] ..."},
        {"--account-file", "FILE", "accounts, one ID:PASSWORD a line"},
        {"--account", "ID:PASSWORD",
         "an account (repeatable); other users of the machine can read it in the process list: "
         "prefer --account-file"},
        {"--channels", "4|8|16", "camera channels (default 16)"},
        {"--video-standard", "25|30", "704x576 at 25 or 704x480 at 30 frames/s (default 25)"},
        {"--size", "WxH", "picture size (for example 352x288), in multiples of 16"},
        {"--size-change", "HH:MM:SS=WxH",
         "from that time of every day to midnight the pictures are WxH instead"},
        {"--logo", "N", "logo word (default 0; 1 the brand variant)"},
        {"--settings", "FILE", "keep the setup records and titles in FILE across restarts"},
        {"--title", "N=TEXT", "channel N's (1..16) title to start with (repeatable)"},
        {"--model", "TEXT", "model number text, sent as \"[N] TEXT\" (default 7104)"},
        {"--os", "TEXT", "the operating-system text"},
        {"--serial", "TEXT", "the serial-number text"},
        {"--board", "TEXT", "the board text"},
        {"--role", "N", "session role of the first connect reply (default 1)"},
        {"--mach-secondary", "N", "machine-type word: secondary channel (default: derived)"},
        {"--mach-video-standard", "N", "machine-type word: video standard (default: derived)"},
        {"--mach-numbered", "N", "machine-type word: numbered bodies (default: derived)"},
        {"--mach-audio-mode", "N", "machine-type word: audio output mode (default: derived)"},
        {"--unnumbered", "", "do not number the video bodies"},
        {"--key-interval", "N", "frames between key frames (default one second)"},
        {"--no-video", "", "do not stream live video"},
        {"--recording-days", "N", "days of recordings up to now (default 30; 0 = none)"},
        {"--recordings", "FILE",
         "recordings instead, one a line: CAMERA YYYY/MM/DD hh:mm:ss YYYY/MM/DD hh:mm:ss "
         "[KINDS]"},
        {"--no-audio", "", "send no sound (cameras 1 and 2 have a tone otherwise)"},
        {"--max-clients", "N", "clients served at once (default 16)"},
        {"--restart-numbering", "", "number the video bodies from 1 after every client command"},
        {"--kind-3", "", "answers with records go out as packet heads of kind 3"},
        {"--slot-16", "", "the live view travels in channel slot 16"},
        {"--stamp-correction", "N",
         "frame stamps N s before the recorder's own times, N their time correction (stamp + "
         "correction: its time)"},
        {"--answer-pieces", "BYTES:MS", "write every answer in pieces, MS milliseconds apart"},
        {"--end-session-after", "N", "end each session after N video units"},
        {"--late-bodies", "N", "every N-th video body goes out after the next one"},
        {"--body-number-holes", "N", "every N-th video body number is never sent"},
        {"--secondary-channel", "",
         "stream video and sound over the client's second connection (machine-type word 4 = "
         "1)"},
        {"--secondary-drop", "N", "leave every N-th video unit out of that stream"},
        {"--withhold-mark", "", "never answer a backup download's mark data request"},
        {"--max-key-skew", "SECONDS",
         "refuse logins whose user key's time is further from this machine's clock, or "
         "whose key another connection used within that time (a captured login replayed)"},
        {"--fault", "NAME[:VALUE]", "a failure in every answer, one of the fault modes below"},
        {"--fault-after", "N", "answers served well before the fault starts"},
        {"--help", "", "print the usage"},
        {"--version", "", "print the version"},
    };
    // Each section has a title, a body text and a list of entries. The fault modes leave the body
    // empty and use entries; the other two do the reverse. A fault's value is written into its
    // name, as in status[:CODE], because it is joined by a colon (--fault status:503) and is no
    // separate argument. The --fault text says "below", so this section has to come after the
    // options. Only this section sets the trailing true; the others leave that member at its
    // default. In the example, \\n reaches the reader as a backslash and an n, for the shell's
    // printf to turn into a line break.
    p.sections = {
        {"FAULT MODES",
         "",
         {{"close-mid-answer", "", "half an answer, then the connection closes"},
          {"stall", "", "requests are taken but never answered"},
          {"garbage", "", "bytes that are not an HTTP answer"},
          {"oversize-length", "", "a Content-Length larger than any client buffer"},
          {"malformed-length", "", "a Content-Length without digits"},
          {"status[:CODE]", "", "another status than 200 OK (default 503)"},
          {"drip", "", "every answer one byte at a time, a millisecond apart"},
          {"bad-checksum", "", "every record's check sum off by one"},
          {"wrong-session", "", "answers for another session number"},
          {"new-peer", "", "login requests where answers belong"},
          {"oversize-body", "", "an answer of 400,000 bytes, Content-Length and all"},
          {"channels:N", "", "the recorder says it has N channels"},
          {"backup-silence:N", "", "N units of a backup download, then none, the connection kept"},
          {"backup-stamp-jump:N", "", "a backup download's Nth picture stamped 400 days on"},
          {"backup-huge-picture", "", "a backup download's frame heads claim 4080 x 4080 pictures"},
          {"backup-sound-length", "",
           "a backup download's sound units claim four times their length"}},
         true},
        {"FILES",
         "The account file holds one ID:PASSWORD a line; empty lines and lines that start with "
         "# are skipped. The recordings file (--recordings) holds one recording a line: the "
         "camera, its start and its end, and optionally its kinds.",
         {}},
        {"EXAMPLES",
         "  printf 'admin:secret\\n' >accounts\n"
         "  vistrel-recorder --listen 127.0.0.1:0 --account-file accounts --fault drip",
         {}},
    };
    // The (1) is the manual's section for user commands.
    p.see_also = {"vistrel-client(1)", "vistrel-cli(1)"};
    return p;
}

}  // namespace

// Returns a reference to shared, read-only data, so callers need not copy or free it. It stays
// valid until static objects are destroyed at exit, and code running that late should not use it.
const help::Program& Recorder_Help() {
    // Built on the first call, not at program start. C++ makes this initialization run once even
    // when several threads arrive together; if Make throws, for example when memory runs out, the
    // next call tries again. Without static, the function would return a reference to a destroyed
    // local.
    static const Program program = Make();
    return program;
}

}  // namespace vistrel::sim
