// The command line of a subcommand as one table: each option's name, whether
// it takes a value and what taking it does, and one handler for the words no
// option took (HOST:PORT, a verb, a file). The parser only walks argv; what a
// mistake says and which exit status it gives stays with the command.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/cli_session.h"

namespace vistrel::cli {

struct Cli_Option {
    const char* name;  // "--channel"
    bool takes_value;
    // Takes the option (`value` is null for a flag); the problem with its
    // value as the user should read it, or empty.
    std::function<std::string(const char* value)> take;
    // Where the command takes the option only at some point of its line;
    // elsewhere the word goes to the word handler like any other.
    std::function<bool()> here = {};
};

// What the word handler says of a word no option took.
struct Word_Answer {
    bool taken = false;
    std::string problem;  // taken, but wrong ("not HOST:PORT: ...")
};

struct Cli_Options {
    std::vector<Cli_Option> options;
    // A word no option took; left empty, every such word is a mistake.
    std::function<Word_Answer(const char* word)> word = {};
    // When it says so, the walk stops before the next argument (a command
    // that reads the rest of its line itself).
    std::function<bool()> stop = {};
};

enum class Option_Problem {
    none,
    value,     // an option's value was refused
    word,      // the word handler refused a word
    argument,  // nothing took the argument: see Argument_Problem
};

struct Parsed_Options {
    Option_Problem problem = Option_Problem::none;
    std::string text;  // what is wrong, as the user should read it
    int next = 0;      // the argument after the last one taken
    bool Ok() const { return problem == Option_Problem::none; }
};

// Walks argv[1..argc) through `table`. An option that takes a value and is
// last on the line is not taken: the word handler sees it, else it is
// reported as needing its value.
Parsed_Options Parse_Option_Table(int argc, char** argv, const Cli_Options& table);

// --user ID and --password-stdin, for a table's options.
std::vector<Cli_Option> Login_Options(Recorder_Login& login);

// The word handler of a command whose one word is HOST:PORT: the first word
// not starting with '-' is the address; any other is not taken.
std::function<Word_Answer(const char* word)> Address_Word(Recorder_Login& login,
                                                          bool& have_address);

// Takes the option's value as a whole number from low to high, else
// `problem`.
std::function<std::string(const char*)> Int_Value(int& out, int low, int high, const char* problem);
// Takes the option's value as it stands.
std::function<std::string(const char*)> Text_Value(std::string& out);
// Sets `flag` when the option is given.
std::function<std::string(const char*)> Set_Flag(bool& flag);

}  // namespace vistrel::cli
