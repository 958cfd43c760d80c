#!/bin/sh
# Layers point down only: each folder may include its own headers and those
# of the folders listed for it, nothing else of ours. The front ends (cli,
# shell, app) act on an engine only through its face: of the engine's layers
# they include only src/engine and core's plain values and text helpers, and
# never engine/engine.h, the owner of the records. Run by CTest with the
# source tree as its argument; prints every include that breaks the table.
set -u
root=${1:-.}
ours="core net services media movie skin engine cli shell app sim help"

allowed() {
    case $1 in
        src/core) echo "core" ;;
        src/net) echo "core net" ;;
        src/services) echo "core net services" ;;
        src/media) echo "core net services media" ;;
        src/movie) echo "core net services media movie" ;;
        src/skin) echo "core net services media movie skin" ;;
        src/engine) echo "core net services media movie skin engine" ;;
        src/cli) echo "core engine cli help" ;;
        src/shell) echo "core engine shell" ;;
        src/app) echo "core engine shell app help" ;;
        sim) echo "sim help" ;;
        help) echo "help" ;;
    esac
}

status=0
for folder in src/core src/net src/services src/media src/movie src/skin src/engine src/cli \
              src/shell src/app sim help; do
    [ -d "$root/$folder" ] || continue
    may=$(allowed "$folder")
    for file in $(find "$root/$folder" -name '*.h' -o -name '*.cpp'); do
        for target in $(sed -n 's|^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z_]*\)/.*|\1|p' "$file"); do
            case " $ours " in *" $target "*) ;; *) continue ;; esac
            case " $may " in
                *" $target "*) ;;
                *)
                    echo "${file#$root/} includes $target/: $folder may include only: $may"
                    status=1
                    ;;
            esac
        done
    done
done
# The front ends hold an engine through engine/engine_handle.h, not its records.
for folder in src/cli src/shell src/app; do
    [ -d "$root/$folder" ] || continue
    if grep -rlE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"engine/engine\.h"' "$root/$folder"; then
        echo "$folder includes engine/engine.h: front ends use the engine's face"
        status=1
    fi
done
# The engine builds without Qt.
for folder in src/core src/net src/services src/media src/movie src/skin src/engine src/cli; do
    if grep -rlE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$root/$folder" 2>/dev/null; then
        echo "$folder includes Qt"
        status=1
    fi
done
exit $status
