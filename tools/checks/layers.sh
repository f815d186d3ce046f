#!/usr/bin/env bash
# Fails when a lower layer reaches up: the shared window helpers, the core and the widget-free
# subsystem libraries include no window header, the core includes no Qt header, and only start-up
# (src/app) includes the headers of src/app.
#   tools/checks/layers.sh [source folder, default src]
set -uo pipefail
src=${1:-src}
cd "$src" || exit 2

# Window headers: a folder of windows, or src/app itself (start-up and the main window).
is_window_header() {
    case "$1" in
    app/common/*) return 1 ;;
    app/* | dialogs/* | */window/*) return 0 ;;
    esac
    return 1
}

# The files each rule looks at (paths from src/).
lower_files() {
    find app/common engine storage tasks wizard editor sites \
        -path '*/window' -prune -o \( -name '*.h' -o -name '*.cpp' \) -print 2>/dev/null
}
core_files() {
    find engine storage tasks wizard editor sites \
        -path '*/window' -prune -o \( -name '*.h' -o -name '*.cpp' \) -print 2>/dev/null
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
    while IFS=: read -r line target; do
        if is_window_header "$target"; then
            report "$src/$file:$line includes the window header $target"
        fi
    done < <(includes "$file")
done < <(lower_files)

while read -r file; do
    if hit=$(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q[A-Za-z]' "$file"); then
        report "$src/$file:${hit%%:*} includes Qt in the core"
    fi
done < <(core_files)

while read -r file; do
    case "$file" in app/*) continue ;; esac
    while IFS=: read -r line target; do
        case "$target" in
        app/common/*) ;;
        app/*) report "$src/$file:$line includes $target (only start-up may)" ;;
        esac
    done < <(includes "$file")
done < <(find . \( -name '*.h' -o -name '*.cpp' \) -printf '%P\n')

[ $status -eq 0 ] && echo "layer check: the layers hold"
exit $status
