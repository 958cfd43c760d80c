#!/usr/bin/env bash
# The bash completion of vistrel-cli as a user meets it: commands, a
# command's options, its verbs, file and folder names for the options that
# take them, and recorders from the desktop client's DVR list, where an
# address that is not a host name is never offered (nor run).
# usage: bash_completion_test.sh COMPLETION_FILE
set -u
completion=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion || { echo "no bash-completion" >&2; exit 1; }
# shellcheck disable=SC1090
source "$completion"

# complete LINE: the candidates for the last word of LINE, sorted, one line.
complete_line() {
    local line=$1
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _vistrel_cli vistrel-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

expect() {
    local line=$1 want=$2 got
    got=$(complete_line "$line")
    [ "$got" = "$want" ] || fail "\"$line\": got \"$got\", want \"$want\""
}

# A DVR list: two recorders, the local-disk entry (port 0), and an entry
# whose address is a command.
export XDG_CONFIG_HOME="$work/config"
list="$XDG_CONFIG_HOME/Vistrel Client Software/config/Dvr.ini"
mkdir -p "${list%/*}"
head -c 50320 /dev/zero >"$list"
put() { printf "$2" | dd of="$list" bs=1 seek="$1" conv=notrunc status=none; }
put 8 '\x06\x00\x00\x00'  # 4 entries
entry() {  # INDEX ADDRESS PORT_BYTES
    local at=$((12 + $1 * 392))
    put $((at + 4)) "name$1"
    put $((at + 68)) "$2"
    put $((at + 132)) "$3"
}
entry 0 '127.0.0.1' '\x00\x00\x00\x00'
entry 1 '192.168.1.20' '\x80\x25\x00\x00'  # 9600
entry 2 '$(touch '"$work"'/ran)' '\x81\x25\x00\x00'
entry 3 'dvr.example' '\x81\x25\x00\x00'  # 9601

expect "vistrel-cli sn" "snapshot"
expect "vistrel-cli re" "recordings render-skin repair"
expect "vistrel-cli --v" "--version"
expect "vistrel-cli snapshot --s" "--split"
expect "vistrel-cli backup --out" "--out-dir"
expect "vistrel-cli snapshot " "192.168.1.20:9600 dvr.example:9601"
expect "vistrel-cli info 192" "192.168.1.20:9600"
[ -e "$work/ran" ] && fail "an address of the DVR list was run as a command"
expect "vistrel-cli titles dvr.example:9601 " "get load save set"
expect "vistrel-cli titles dvr.example:9601 --user admin " "get load save set"
expect "vistrel-cli settings dvr.example:9601 --user admin g" "get"
expect "vistrel-cli snapshot dvr.example:9601 --channel " ""

# A count word beyond the list's 128 entries, and a list cut short: what is
# there is offered, nothing more.
put 8 '\xff\x00\x00\x00'
expect "vistrel-cli snapshot " "192.168.1.20:9600 dvr.example:9601"
truncate -s $((12 + 3 * 392 + 100)) "$list"
expect "vistrel-cli snapshot " "192.168.1.20:9600"

# File and folder names.
mkdir -p "$work/files/sub"
touch "$work/files/cam.png"
cd "$work/files" || exit 1
expect "vistrel-cli snapshot h:1 --out " "cam.png sub"
expect "vistrel-cli backup h:1 --out-dir " "sub"
expect "vistrel-cli render-skin " "cam.png sub"

# No list: no recorders, and no complaint.
XDG_CONFIG_HOME="$work/none" expect "vistrel-cli info " ""

[ "$status" -eq 0 ] && echo "bash completion: ok"
exit "$status"
