// The help of a program kept as data, so that one text gives its --help, its
// manual page and (for vistrel-cli) its shell completion, and the three
// cannot say different things.
//
// Texts are plain: paragraphs are separated by an empty line, and a line
// that starts with two blanks is kept as it stands (an example). Names in
// capitals in a usage line or an option's value (HOST:PORT, FILE) stand for
// what the user fills in.
#pragma once

#include <string>
#include <vector>

namespace vistrel::help {

// An option ("--channel"), the name of its value ("N"; empty for a flag)
// and what it does. Also one entry of a list in a Section (a fault mode).
struct Option {
    std::string name;
    std::string value;
    std::string text;
};

// A subcommand of a program that has them (vistrel-cli).
struct Command {
    std::string name;
    std::vector<std::string> usage;  // what follows "PROGRAM NAME", one line each
    std::string summary;             // a few words, for the command list
    std::string text;                // what it does
    std::vector<Option> options;
    // Words that may follow the command's first argument ("get", "set"), for
    // the shell completion.
    std::vector<std::string> verbs = {};
};

// A part of the manual page after the options ("FILES", "FAULT MODES"): a
// text, then a list of entries.
struct Section {
    std::string title;  // in capitals
    std::string text;
    std::vector<Option> entries;
    bool in_help = false;  // --help prints it too
};

struct Program {
    std::string name;
    std::string summary;             // the NAME line: what the program is, in a few words
    std::vector<std::string> usage;  // what follows the program's name, one line each
    std::string description;
    std::vector<Option> options;
    std::vector<Command> commands;
    std::vector<Section> sections;
    std::vector<std::string> see_also;  // "vistrel-cli(1)"
};

// --help: the usage, the options, the commands' usage and the sections
// marked for it, wrapped to 79 columns.
std::string Help_Text(const Program& p);
// The usage lines of a command and where to read more, for a usage mistake.
std::string Usage_Text(const Program& p, const Command& c);
// PROGRAM COMMAND --help: the command's usage, text and options.
std::string Command_Help_Text(const Program& p, const Command& c);
// The command called `name`, or null.
const Command* Find_Command(const Program& p, const std::string& name);

// The manual page in man(7) markup, section 1. `date` is YYYY-MM-DD.
std::string Manual_Page(const Program& p, const std::string& version, const std::string& date);

// Wraps `text` (paragraphs and kept lines, as above) to `width` columns,
// every line led by `indent` blanks.
std::string Wrap(const std::string& text, size_t indent, size_t width);

// Text as man(7) reads it literally: backslashes, minus signs and a leading
// dot or apostrophe escaped.
std::string Roff_Escape(const std::string& text);

}  // namespace vistrel::help
