#!/usr/bin/env bash
# The key of the backup mark's codes is a setting: files written with the
# default key carry codes that its inverse turns back into bytes, and files
# written with VISTREL_WATERMARK_KEY or --watermark-key carry that key's,
# and every mark closes with its word sum.
# usage: protocol_cli_backup_mark.sh VISTREL_CLI VISTREL_RECORDER
set -u
cli=$1
recorder=$2
. "$(dirname "$0")/recorder_rig.sh"
. "$(dirname "$0")/backup_rig.sh"
start_recorder --channels 4 --size 352x288

# b^e mod m.
modpow() {
    local b=$(($1 % $3)) e=$2 m=$3 r=1
    while [ "$e" -gt 0 ]; do
        [ $((e & 1)) -eq 1 ] && r=$((r * b % m))
        b=$((b * b % m))
        e=$((e >> 1))
    done
    echo "$r"
}
# The unsigned number of $3 bytes at offset $2 of file $1, little-endian
# (or big-endian with a fourth argument "be").
number_at() {
    local bytes v=0 i
    read -r -a bytes <<<"$(od -An -tu1 -j "$2" -N "$3" "$1")"
    if [ "${4:-}" = be ]; then
        for i in "${bytes[@]}"; do v=$((v * 256 + i)); done
    else
        for ((i = ${#bytes[@]} - 1; i >= 0; i--)); do v=$((v * 256 + bytes[i])); done
    fi
    echo "$v"
}
# decodes_with FILE N D: every code of the mark's checksum bytes (after the
# mark's one-bit rotation) turns back into a byte with the inverse D mod N.
decodes_with() {
    local f=$1 n=$2 d=$3 mdat moov mark k v w c
    mdat=$(number_at "$f" 40 4 be)
    moov=$(number_at "$f" $((40 + mdat)) 4 be)
    mark=$((40 + mdat + moov))
    for k in 34 35 36 37; do
        v=$(number_at "$f" $((mark + 4 * k)) 4)
        w=$(((v >> 1) | ((v & 1) << 31)))
        for c in $((w & 0xFFFF)) $((w >> 16)); do
            [ "$c" -lt "$n" ] && [ "$(modpow "$c" "$d" "$n")" -lt 256 ] || return 1
        done
    done
}

# sums_right FILE: the mark's word 39 is the sum of its words 0 to 38.
sums_right() {
    local f=$1 mdat moov mark k sum=0
    mdat=$(number_at "$f" 40 4 be)
    moov=$(number_at "$f" $((40 + mdat)) 4 be)
    mark=$((40 + mdat + moov))
    for ((k = 0; k < 39; k++)); do sum=$(((sum + $(number_at "$f" $((mark + 4 * k)) 4)) & 0xFFFFFFFF)); done
    [ "$sum" -eq "$(number_at "$f" $((mark + 156)) 4)" ]
}

# key | how it is given | its modulus and inverse
cases=(
    "default||60491 17143"
    "environment|env VISTREL_WATERMARK_KEY=257,251,7|64507 9143"
    "option|--watermark-key 257,251,7|64507 9143"
)
for c in "${cases[@]}"; do
    IFS='|' read -r name how inverse <<<"$c"
    out="$work/$name"
    backup_cmd 10:00:00 10:00:05 "$out"
    case $how in
        env*) VISTREL_PASSWORD=pw9 ${how} "${cmd[@]}" >"$work/cli.out" 2>"$work/cli.err" ;;
        *) VISTREL_PASSWORD=pw9 "${cmd[@]}" ${how} >"$work/cli.out" 2>"$work/cli.err" ;;
    esac
    [ $? -eq 0 ] || fail "$name: $(cli_said)"
    movie=$(movies_in "$out")
    check_movie "$movie" 352 288 10:00:00 10:00:05 5.04
    # shellcheck disable=SC2086
    decodes_with "$movie" $inverse || fail "$name: the codes are not the key's"
    sums_right "$movie" || fail "$name: word 39 is not the sum of the mark's words"
    [ "$name" = default ] || ! decodes_with "$movie" 60491 17143 ||
        fail "$name: the codes are the default key's"
    echo "$name key: $movie"
done
no_protocol_errors
