#!/usr/bin/env bash
# Installs the build into a temporary prefix and uses it as an installed program: it must find its
# read-only data under share/tomewick and write nothing but into the user's data folder.
set -euo pipefail
build_dir=$1
bin_dir=$2
work=$(mktemp -d)
trap 'kill "${site_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
prefix=$work/prefix
touch "$work/installed.stamp"
for f in bin/tomewick-cli share/tomewick/images/new.ico share/tomewick/help/help.txt \
    share/tomewick/template/chapter.html share/applications/org.tomewick.Tomewick.desktop \
    share/metainfo/org.tomewick.Tomewick.metainfo.xml share/icons/hicolor/256x256/apps/org.tomewick.Tomewick.png \
    share/man/man1/tomewick-cli.1; do
    [ -e "$prefix/$f" ] || fail "not installed: $f"
done
[ ! -e "$prefix/share/tomewick/images/.keep" ] || fail "placeholder files installed"

export XDG_DATA_HOME=$work/xdg HOME=$work/home
"$prefix/bin/tomewick-cli" --version | grep -q '^tomewick-cli ' || fail "--version"

"$bin_dir/tomewick-demo-site" --port 0 >"$work/site.txt" 2>&1 &
site_pid=$!
for _ in $(seq 50); do grep -q 'http://' "$work/site.txt" && break; sleep 0.1; done
base=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$work/site.txt" | head -1)
[ -n "$base" ] || fail "demo site did not start"

# The book's own rules, as the demo site gives them.
rules=()
while IFS= read -r rule; do rules+=(--rule "$rule"); done < <("$bin_dir/tomewick-demo-site" --rules utf8)
[ ${#rules[@]} -gt 0 ] || fail "demo site gave no rules"
id=$("$prefix/bin/tomewick-cli" add "$base/utf8/index.html" "${rules[@]}" --save-model 6)
"$prefix/bin/tomewick-cli" run "$id" >"$work/run.txt" 2>&1 || { cat "$work/run.txt" >&2; fail "run"; }
data=$XDG_DATA_HOME/tomewick
[ -f "$data/task.db" ] && [ -f "$data/system.db" ] || fail "databases not in the user's data folder"
ls "$data/download/"*/*.epub >/dev/null 2>&1 || fail "no EPUB in the user's download folder"
# Nothing written into the installed tree (as root it could have been).
stray=$(find "$prefix" -newer "$work/installed.stamp" || true)
[ -z "$stray" ] || fail "written into the install: $stray"

if [ -x "$prefix/bin/tomewick" ]; then
    # The window starts, finds its data and makes its databases in the user's folder.
    rm -f "$data/system.db"
    QT_QPA_PLATFORM=offscreen timeout 5 "$prefix/bin/tomewick" >"$work/gui.txt" 2>&1 || true
    [ -f "$data/system.db" ] || { cat "$work/gui.txt" >&2; fail "window did not start"; }
fi
echo "installed program works"
