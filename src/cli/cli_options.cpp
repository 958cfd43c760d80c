#include "cli/cli_options.h"

#include <cstring>

namespace vistrel::cli {

namespace {

const Cli_Option* Find_Option(const Cli_Options& table, const char* arg) {
    for (const Cli_Option& option : table.options) {
        if (std::strcmp(option.name, arg) == 0 && (!option.here || option.here())) return &option;
    }
    return nullptr;
}

// An argument nothing took: a value option given last without its value, an
// option the command does not know, or a word it does not expect.
std::string Not_Taken(const Cli_Options& table, const char* arg) {
    for (const Cli_Option& option : table.options) {
        if (option.takes_value && std::strcmp(option.name, arg) == 0) {
            return std::string(arg) + " needs a value";
        }
    }
    return Argument_Problem(arg);
}

}  // namespace

Parsed_Options Parse_Option_Table(int argc, char** argv, const Cli_Options& table) {
    Parsed_Options parsed;
    int i = 1;
    for (; i < argc && !(table.stop && table.stop()); ++i) {
        const char* arg = argv[i];
        const Cli_Option* option = Find_Option(table, arg);
        if (option != nullptr && (!option->takes_value || i + 1 < argc)) {
            const char* value = option->takes_value ? argv[++i] : nullptr;
            if (std::string problem = option->take(value); !problem.empty()) {
                return {Option_Problem::value, std::move(problem), i + 1};
            }
            continue;
        }
        const Word_Answer answer = table.word ? table.word(arg) : Word_Answer{};
        if (!answer.taken) return {Option_Problem::argument, Not_Taken(table, arg), i + 1};
        if (!answer.problem.empty()) return {Option_Problem::word, answer.problem, i + 1};
    }
    parsed.next = i;
    return parsed;
}

std::vector<Cli_Option> Login_Options(Recorder_Login& login) {
    return {
        {"--user", true, Text_Value(login.user)},
        {"--password-stdin", false, Set_Flag(login.password_stdin)},
    };
}

std::function<Word_Answer(const char* word)> Address_Word(Recorder_Login& login,
                                                          bool& have_address) {
    return [&login, &have_address](const char* word) {
        if (have_address || word[0] == '-') return Word_Answer{};
        have_address = true;
        if (!Parse_Host_Port(word, login))
            return Word_Answer{true, "not HOST:PORT: " + std::string(word)};
        return Word_Answer{true, ""};
    };
}

std::function<std::string(const char*)> Int_Value(int& out, int low, int high,
                                                  const char* problem) {
    return [&out, low, high, problem](const char* value) {
        return Parse_Int(value, low, high, out) ? std::string() : std::string(problem);
    };
}

std::function<std::string(const char*)> Text_Value(std::string& out) {
    return [&out](const char* value) {
        out = value;
        return std::string();
    };
}

std::function<std::string(const char*)> Set_Flag(bool& flag) {
    return [&flag](const char*) {
        flag = true;
        return std::string();
    };
}

}  // namespace vistrel::cli
