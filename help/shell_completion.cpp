#include "help/shell_completion.h"

#include <set>

namespace vistrel::help {

namespace {

// The recorders of the DVR list, one ADDRESS:PORT a line. The list file is a
// fixed image: the count word (entries + 2) at byte 8, then entries of 392
// bytes from byte 12 with the address (64 bytes, NUL-terminated) at 68 and
// the port (u32, little-endian) at 132. One od prints each entry as a line
// of byte values and awk picks the two fields out, so that a Tab costs two
// processes however long the list. Entries without a port (the local disk)
// are left out, and so is an address with anything but the characters of a
// host name: the list is the user's file, but what completion offers ends
// up on a command line.
constexpr const char kListRecorders[] =
    R"(    local list="${XDG_CONFIG_HOME:-$HOME/.config}/Vistrel Client Software/config/Dvr.ini"
    [ -r "$list" ] || return 0
    local count
    count=$(od -An -t u4 -j 8 -N 4 -- "$list" 2>/dev/null) || return 0
    count=$((count - 2))
    ((count > 128)) && count=128
    ((count > 0)) || return 0
    od -An -v -t u1 -w392 -j 12 -N $((count * 392)) -- "$list" 2>/dev/null | awk '{
        address = ""
        for (i = 69; i <= 132 && $i != 0; i++) address = address sprintf("%c", $i)
        port = $133 + 256 * $134 + 65536 * $135 + 16777216 * $136
        if (port > 0 && port < 65536 && address ~ /^[A-Za-z0-9._:-]+$/) print address ":" port
    }'
)";

std::string Function_Name(const std::string& program) {
    std::string out = "_";
    for (char c : program) out += c == '-' ? '_' : c;
    return out;
}

std::string Words(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

std::vector<std::string> Option_Names(const std::vector<Option>& options) {
    std::vector<std::string> out;
    for (const Option& o : options) out.push_back(o.name);
    return out;
}

// Options of `c` whose value completes as `kind`, as a case pattern.
std::string Pattern(const Command& c, Value_Completion kind, bool any_value) {
    std::string out;
    for (const Option& o : c.options) {
        if (o.value.empty()) continue;
        if (!any_value && Completion_Of(o.value) != kind) continue;
        out += (out.empty() ? "" : "|") + o.name;
    }
    return out;
}

bool Takes_Recorder(const Command& c) {
    return !c.usage.empty() && c.usage[0].rfind("HOST:PORT", 0) == 0;
}

bool Takes_File(const Command& c) {
    return !c.usage.empty() && !c.usage[0].empty() && c.usage[0][0] != '-' &&
           c.usage[0][0] != '[' && !Takes_Recorder(c);
}

// A single-quoted zsh word: quotes inside become '\''.
std::string Quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

// What means something inside an _arguments spec: brackets in an option's
// description, colons in the name of its value.
std::string Spec_Text(const std::string& s, const std::string& special) {
    std::string out;
    for (char c : s) {
        if (special.find(c) != std::string::npos || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

Value_Completion Completion_Of(const std::string& value) {
    if (value.find("FILE") != std::string::npos) return Value_Completion::file;
    if (value == "DIR") return Value_Completion::folder;
    return Value_Completion::none;
}

std::string Bash_Completion(const Program& p) {
    const std::string f = Function_Name(p.name);
    std::string out;
    out += "# bash completion for " + p.name + ", made from its help text.\n";
    out += "# Recorders (HOST:PORT) come from the desktop client's DVR list.\n\n";
    out += f + "_recorders() {\n" + kListRecorders + "}\n\n";
    out += f + "() {\n";
    out += "    local cur prev words cword\n";
    // -n : keeps HOST:PORT one word.
    out += "    _init_completion -n : || return\n";
    std::vector<std::string> commands;
    for (const Command& c : p.commands) commands.push_back(c.name);
    const std::vector<std::string> top = Option_Names(p.options);
    out += "    if ((cword == 1)); then\n";
    out += "        COMPREPLY=($(compgen -W '" + Words(commands) + " " + Words(top) +
           "' -- \"$cur\"))\n";
    out += "        return\n    fi\n";
    out += "    local command=${words[1]} i positional=0\n";
    out += "    for ((i = 2; i < cword; i++)); do\n";
    out += "        case ${words[i]} in\n";
    out += "            -*) ;;\n";
    out += "            *) case ${words[i - 1]} in\n";
    // Words that are an option's value are not positional.
    std::set<std::string> value_options;
    for (const Command& c : p.commands) {
        for (const Option& o : c.options) {
            if (!o.value.empty()) value_options.insert(o.name);
        }
    }
    std::string all_values;
    for (const std::string& v : value_options) all_values += (all_values.empty() ? "" : "|") + v;
    if (!all_values.empty()) out += "                    " + all_values + ") ;;\n";
    out += "                    *) ((positional++)) ;;\n";
    out += "                esac ;;\n";
    out += "        esac\n    done\n";
    out += "    case $command in\n";
    for (const Command& c : p.commands) {
        out += "        " + c.name + ")\n";
        const std::string files = Pattern(c, Value_Completion::file, false);
        const std::string folders = Pattern(c, Value_Completion::folder, false);
        const std::string values = Pattern(c, Value_Completion::none, true);
        if (!values.empty()) {
            out += "            case $prev in\n";
            if (!files.empty()) out += "                " + files + ") _filedir; return ;;\n";
            if (!folders.empty())
                out += "                " + folders + ") _filedir -d; return ;;\n";
            out += "                " + values + ") return ;;\n";
            out += "            esac\n";
        }
        out += "            if [[ $cur == -* ]]; then\n";
        out += "                COMPREPLY=($(compgen -W '" + Words(Option_Names(c.options)) +
               " --help' -- \"$cur\"))\n";
        if (Takes_Recorder(c)) {
            out += "            elif ((positional == 0)); then\n";
            out += "                local r\n";
            out += "                while IFS= read -r r; do\n";
            out += "                    [[ $r == \"$cur\"* ]] && COMPREPLY+=(\"$r\")\n";
            out += "                done < <(" + f + "_recorders)\n";
            out += "                __ltrim_colon_completions \"$cur\"\n";
            if (!c.verbs.empty()) {
                out += "            elif ((positional == 1)); then\n";
                out += "                COMPREPLY=($(compgen -W '" + Words(c.verbs) +
                       "' -- \"$cur\"))\n";
            }
        } else if (Takes_File(c)) {
            out += "            elif ((positional == 0)); then\n";
            out += "                _filedir\n";
        }
        out += "            fi\n";
        out += "            ;;\n";
    }
    out += "    esac\n";
    out += "} &&\n    complete -F " + f + " " + p.name + "\n";
    return out;
}

std::string Zsh_Completion(const Program& p) {
    const std::string f = Function_Name(p.name);
    std::string out;
    out += "#compdef " + p.name + "\n";
    out += "# zsh completion for " + p.name + ", made from its help text.\n";
    out += "# Recorders (HOST:PORT) come from the desktop client's DVR list.\n\n";
    out += f + "_recorders() {\n" + kListRecorders + "}\n\n";
    out += f + "_recorder() {\n";
    out += "    local -a recorders\n";
    out += "    recorders=(${(f)\"$(" + f + "_recorders)\"})\n";
    // Not _describe: a colon there would start a description.
    out += "    _wanted recorders expl recorder compadd -a recorders\n";
    out += "}\n\n";
    out += f + "() {\n";
    out += "    local -a commands\n";
    out += "    commands=(\n";
    for (const Command& c : p.commands) {
        out += "        " + Quoted(c.name + ":" + c.summary) + "\n";
    }
    out += "    )\n";
    out += "    if ((CURRENT == 2)); then\n";
    out += "        _describe -t commands command commands\n";
    out += "        return\n    fi\n";
    out += "    local command=$words[2]\n";
    out += "    shift words\n    ((CURRENT--))\n";
    out += "    case $command in\n";
    for (const Command& c : p.commands) {
        out += "        " + c.name + ")\n";
        out += "            _arguments";
        for (const Option& o : c.options) {
            std::string spec = o.name;
            // A repeatable option may be given again.
            if (o.text.find("repeatable") != std::string::npos) spec = "*" + spec;
            spec += "[" + Spec_Text(o.text, "[]") + "]";
            if (!o.value.empty()) {
                spec += ":" + Spec_Text(o.value, ":") + ":";
                const Value_Completion k = Completion_Of(o.value);
                if (k == Value_Completion::file) spec += "_files";
                if (k == Value_Completion::folder) spec += "_files -/";
                if (k == Value_Completion::none) spec += " ";
            }
            out += " \\\n                " + Quoted(spec);
        }
        if (Takes_Recorder(c)) {
            out += " \\\n                '1:recorder:" + f + "_recorder'";
            if (!c.verbs.empty()) {
                out += " \\\n                " + Quoted("2:verb:(" + Words(c.verbs) + ")");
            }
            out += " \\\n                '*:argument: '";
        } else if (Takes_File(c)) {
            out += " \\\n                '1:file:_files'";
        }
        out += "\n            ;;\n";
    }
    out += "    esac\n}\n\n";
    out += f + " \"$@\"\n";
    return out;
}

}  // namespace vistrel::help
