/*
 * Builds the client's help text once, as plain data, and hands out a read-only reference to it.
 * Run_Client turns that data into the usage text before it creates the QApplication, so nothing
 * here may depend on Qt or a display. The same text goes to standard output for --help and to
 * standard error after a command line that does not parse.
 */
#include "app/client_help.h"

namespace vistrel {

namespace {

using help::Option;
using help::Program;
using help::Section;

// Fills the program by value from literals alone: it reads no setting or file, so the defaults and
// paths quoted in the text must be kept in step with the code by hand.
Program Make() {
    Program p;
    p.name = "vistrel-client";
    p.summary = "desktop client for networked digital video recorders";
    p.usage = {"[--demo] [--config-dir DIR] [--backup-dir DIR]", "[--skin FILE] [--paint-log FILE]",
               "[--connect HOST:PORT:USER] [--watermark-key P,Q,E]"};
    // Adjacent literals join with nothing between them, so each piece needs its own trailing
    // space; "\n\n" divides the two paragraphs.
    p.description =
        "Vistrel Client keeps a list of networked digital video recorders of up to 16 cameras, "
        "logs in to one and shows its live video (one camera or the split pages the recorder "
        "composes), finds recordings by day and half hour and plays them back, downloads a "
        "stretch of one camera into QuickTime movie files, plays the camera's sound and edits "
        "the recorder's settings and channel titles. The control panel beside the video is "
        "drawn from the skin file IE_KeyForm.YUV2.\n\n"
        "The passwords of the DVR list are kept in the desktop's Secret Service, never in the "
        "list file. --demo starts a simulated recorder (vistrel-recorder, of the "
        "vistrel-recorder package) beside the client, so that everything can be tried without "
        "a recorder at hand.";
    // Each entry is the option, the placeholder of its value (empty for a plain switch) and its
    // description. Run_Client splits the value of --connect from the right, so a:b:80:joe gives
    // host a:b, port 80 and user joe: the host may hold colons, the user may not.
    p.options = {
        {"--demo", "", "start a simulated recorder (vistrel-recorder) and connect to it"},
        {"--config-dir", "DIR", "keep the DVR list (Dvr.ini) in DIR"},
        {"--backup-dir", "DIR", "write backup movies into DIR"},
        {"--skin", "FILE", "use FILE as the control panel's skin"},
        {"--paint-log", "FILE",
         "write a line for each new picture painted: the time, and (in the build tree's "
         "vistrel-client-strips) the simulated recorder's strip read from the painted image"},
        {"--connect", "HOST:PORT:USER",
         "connect at start, the password read from standard input; the recorder is not saved "
         "to the list"},
        {"--watermark-key", "P,Q,E",
         "the key of the backup files' marks (default 251,241,7; also VISTREL_WATERMARK_KEY)"},
        {"--help", "", "print the usage"},
        {"--version", "", "print the version"},
    };
    // A section carries either running text with an empty entry list, as KEYS does, or empty text
    // with a list of entries.
    p.sections = {
        {"KEYS",
         "In the window: keys 1-9 and 0 show cameras 1-10, Ctrl+1-Ctrl+6 cameras 11-16; a "
         "double click shows a split page's camera alone (and again, the page); F11 full "
         "screen (Esc leaves), F5 Refresh, Ctrl+L the DVR list, Ctrl+S a snapshot into the "
         "Pictures folder, Ctrl+M sound on or off; in playback Page Down and Page Up play the "
         "next and the previous recording. Tab reaches the recorder box, the buttons and the "
         "panel; on the panel the arrow keys move a ring from key to key and Enter or Space "
         "presses the key in it; in the recorder box Enter connects. Help > Keyboard shortcuts "
         "lists them. Without --demo or --connect the window connects at start to the "
         "recorder chosen last.",
         {},
         true},
        {"FILES",
         "",
         {{"$XDG_CONFIG_HOME/Vistrel Client Software/config/Dvr.ini", "",
           "the DVR list (--config-dir moves it)"},
          {"<Documents>/Vistrel Client Software/DVR_Backup", "", "where backups go (--backup-dir)"},
          {"<Pictures>/Vistrel Client Software", "",
           "snapshots, named RECORDER_CH03_YYYYMMDD-hhmmss.png"},
          {"/usr/share/vistrel-client/IE_KeyForm.YUV2", "", "the control panel's skin"}}},
        {"ENVIRONMENT",
         "",
         {{"VISTREL_WATERMARK_KEY", "", "the key of the backup files' marks, P,Q,E"}}},
    };
    p.see_also = {"vistrel-cli(1)", "vistrel-recorder(1)"};
    return p;
}

}  // namespace

const help::Program& Client_Help() {
    // Made on the first call and kept until the program exits, so callers may hold the reference;
    // C++ makes this initialisation thread-safe.
    static const Program program = Make();
    return program;
}

}  // namespace vistrel
