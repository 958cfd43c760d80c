#!/usr/bin/env bash
# The help (and so the manual pages and the completion made from it) names
# the options the programs' parsers take, no fewer and no more: every option
# literal in a parser's sources is in the program's help, every option of the
# help is in its parser's sources, the commands of vistrel-cli's table are
# the commands of its help, and vistrel-recorder takes every option its help
# lists (a flag as a flag, an option with a value as wanting one).
# usage: help_matches_parsers.sh SOURCE_DIR VISTREL_CLI VISTREL_RECORDER VISTREL_CLIENT
set -u
src=$1 cli=$2 recorder=$3 client=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

# The options of a help text: the lines that start with "  --NAME".
help_options() { sed -n 's/^  \(--[a-z0-9-]*\).*/\1/p' | sort -u; }
# The option literals of source files ("--name").
source_options() { grep -ho '"--[a-z0-9][a-z0-9-]*"' "$@" | tr -d '"' | sort -u; }

# compare PROGRAM HELP_OPTIONS_FILE SOURCE_FILES...
compare() {
    local program=$1 help=$2
    shift 2
    source_options "$@" >"$work/source"
    comm -13 "$help" "$work/source" >"$work/undocumented"
    [ -s "$work/undocumented" ] && fail "$program parses options its help does not name: $(tr '\n' ' ' <"$work/undocumented")"
    # An option of the help the sources spell as "--name", or as "name"
    # where a command builds the option from its name (settings' set forms).
    while read -r option; do
        grep -qF -e "\"$option\"" -e "\"${option#--}\"" "$@" || fail "$program's help names $option, which its parser does not take"
    done <"$help"
}

# vistrel-recorder.
"$recorder" --help | help_options >"$work/recorder.help"
compare vistrel-recorder "$work/recorder.help" "$src"/sim/cli_options.cpp "$src"/sim/main.cpp \
    "$src"/sim/instances.cpp
"$recorder" --help | sed -n 's/^  \(--[a-z0-9-]*\)\( [^ ]\)\?.*/\1\2/p' >"$work/recorder.kinds"
while read -r option value; do
    case $option in --help | --version) continue ;; esac
    if [ -z "$value" ]; then
        # A flag is taken, and the word after it is the one refused.
        err=$("$recorder" "$option" --no-such-option 2>&1 >/dev/null)
        grep -qF -e "unknown option: --no-such-option" <<<"$err" \
            || fail "vistrel-recorder $option: ${err%%$'\n'*}"
    else
        err=$("$recorder" "$option" 2>&1 >/dev/null)
        grep -qF -e "$option needs a value" <<<"$err" \
            || fail "vistrel-recorder $option (no value): ${err%%$'\n'*}"
    fi
done <"$work/recorder.kinds"
out=$("$recorder" --version) && [[ $out =~ ^vistrel-recorder\ [0-9]+\.[0-9]+\.[0-9]+$ ]] \
    || fail "vistrel-recorder --version printed: $out"

# vistrel-client: its options are parsed by the shell's Parse_Shell_Options.
"$client" --help | help_options >"$work/client.help"
compare vistrel-client "$work/client.help" "$src"/src/shell/file_locations.cpp "$src"/src/app/client_main.cpp
out=$("$client" --version) && [[ $out =~ ^vistrel-client\ [0-9]+\.[0-9]+\.[0-9]+$ ]] \
    || fail "vistrel-client --version printed: $out"

# vistrel-cli: the commands of its table and of its help, and the options of
# all of them.
grep -o '{"[a-z-]*", vistrel::cli::Run_' "$src"/src/cli/main.cpp | cut -d'"' -f2 | sort >"$work/table"
"$cli" --help | sed -n '/^commands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p' | sort >"$work/commands"
diff "$work/table" "$work/commands" >/dev/null \
    || fail "vistrel-cli's table and help list different commands: $(diff "$work/table" "$work/commands" | grep '^[<>]' | tr '\n' ' ')"
{
    "$cli" --help
    while read -r command; do "$cli" "$command" --help; done <"$work/commands"
} | help_options >"$work/cli.help"
compare vistrel-cli "$work/cli.help" $(ls "$src"/src/cli/*.cpp | grep -v cli_help.cpp)
for version in "--version" "version"; do
    out=$("$cli" $version) && [[ $out =~ ^vistrel-cli\ [0-9]+\.[0-9]+\.[0-9]+$ ]] \
        || fail "vistrel-cli $version printed: $out"
done

[ "$status" -eq 0 ] && echo "help matches parsers: ok"
exit "$status"
