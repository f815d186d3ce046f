#!/usr/bin/env bash
# Fails when a layer reaches up. The window libraries and what each may include are listed once, lowest
# first, in src/layers.txt (CMakeLists.txt builds them from the same file):
#   - the core (engine, storage and the widget-free subsystem libraries) includes no window header and no Qt;
#   - a window library includes the headers of the window libraries it names there, never of another one;
#   - the shared helpers (the lowest window library) include no window at all.
#   tools/checks/layers.sh [source folder, default src]
set -uo pipefail
src=${1:-src}
cd "$src" || exit 2

declare -A lib_of_folder allowed
folders=()
while read -r lib folder colon links; do
    case "$lib" in '' | \#*) continue ;; esac
    if [ "$colon" != ":" ]; then
        echo "layer check: cannot read layers.txt at \"$lib $folder $colon\"" >&2
        exit 2
    fi
    folder=${folder#src/}
    lib_of_folder[$folder]=$lib
    allowed[$lib]=" $links "
    folders+=("$folder")
done <layers.txt

# The window folder a path from src/ lies in, the deepest one that holds it; empty for the core.
window_folder_of() {
    local best="" f
    for f in "${folders[@]}"; do
        case "$1" in "$f"/*) [ ${#f} -gt ${#best} ] && best=$f ;; esac
    done
    echo "$best"
}

status=0
report() {
    echo "layer check: $1" >&2
    status=1
}

includes() {  # file -> "line:target" for each quoted include
    grep -noE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' "$1" | sed -E 's/^([0-9]+):.*"([^"]+)"/\1:\2/'
}

while read -r file; do
    from=$(window_folder_of "$file")
    while IFS=: read -r line target; do
        to=$(window_folder_of "$target")
        [ -z "$to" ] || [ "$to" = "$from" ] && continue
        if [ -z "$from" ]; then
            report "$src/$file:$line includes the window header $target"
        elif [[ "${allowed[${lib_of_folder[$from]}]}" != *" ${lib_of_folder[$to]} "* ]]; then
            report "$src/$file:$line includes $target: ${lib_of_folder[$from]} does not sit on ${lib_of_folder[$to]} (src/layers.txt)"
        fi
    done < <(includes "$file")
    if [ -z "$from" ] && hit=$(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q[A-Za-z]' "$file"); then
        report "$src/$file:${hit%%:*} includes Qt in the core"
    fi
done < <(find . \( -name '*.h' -o -name '*.cpp' \) -printf '%P\n' | sort)

[ $status -eq 0 ] && echo "layer check: the layers hold"
exit $status
