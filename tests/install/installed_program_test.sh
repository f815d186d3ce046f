#!/usr/bin/env bash
# Installs the build into a temporary prefix and uses it as an installed program: it must find its
# read-only data under share/tomewick and write nothing but into the user's data folder.
set -euo pipefail
build_dir=$1
bin_dir=$2
version=$3
work=$(mktemp -d)
trap 'kill "${site_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
prefix=$work/prefix
touch "$work/installed.stamp"
for f in bin/tomewick-cli share/tomewick/images/new.ico share/tomewick/help/help.txt \
    share/tomewick/template/chapter.html share/applications/org.tomewick.Tomewick.desktop \
    share/metainfo/org.tomewick.Tomewick.metainfo.xml share/icons/hicolor/256x256/apps/org.tomewick.Tomewick.png \
    share/man/man1/tomewick-cli.1.gz share/doc/tomewick/copyright share/doc/tomewick/changelog.gz; do
    [ -e "$prefix/$f" ] || fail "not installed: $f"
done
[ ! -e "$prefix/share/tomewick/images/.keep" ] || fail "placeholder files installed"

export XDG_DATA_HOME=$work/xdg HOME=$work/home
# One version everywhere: the programs, the metainfo, the manual pages.
[ "$("$prefix/bin/tomewick-cli" --version)" = "tomewick-cli $version" ] || fail "tomewick-cli --version"
grep -q "<release version=\"$version\"" "$prefix/share/metainfo/org.tomewick.Tomewick.metainfo.xml" ||
    fail "metainfo release is not $version"
# Read once: a reader stopping early would end zcat by SIGPIPE, which pipefail takes for a failure.
zcat "$prefix/share/man/man1/tomewick-cli.1.gz" >"$work/tomewick-cli.1"
head -1 "$work/tomewick-cli.1" | grep -q "\"tomewick $version\"" ||
    fail "manual page version is not $version"
# The manual page names every command (the help and the page come from one table).
for command in $("$prefix/bin/tomewick-cli" --help | sed -n 's/^  \([a-z]\+\) .*/\1/p'); do
    grep -q "^\.SS \"$command " "$work/tomewick-cli.1" || fail "manual page lacks $command"
done
if command -v man >/dev/null 2>&1; then
    for page in "$prefix"/share/man/man1/*.1.gz; do
        # What lintian asks of a page: groff renders it without a warning.
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "$page: $warnings"
    done
fi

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

# The README's command-line example, as written, makes a book without the site's advertising lines.
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
example=$(awk '/^The same task from the command line/ { found = 1; next }
    found && /^    / { print substr($0, 5); code = 1; next }
    code { exit }' "$source_dir/README.md")
[ -n "$example" ] || fail "no command-line example in the README"
example=${example//build\/bin\/tomewick-cli/\"\$prefix\/bin\/tomewick-cli\"}
example=${example//http:\/\/127.0.0.1:8808/$base}
(export XDG_DATA_HOME=$work/example && eval "$example") >"$work/example.txt" 2>&1 ||
    { cat "$work/example.txt" >&2; fail "the README example"; }
book=$(ls "$work"/example/tomewick/download/*/*.epub 2>/dev/null | head -1)
[ -n "$book" ] || { cat "$work/example.txt" >&2; fail "the README example wrote no EPUB"; }
text=$(unzip -p "$book")
grep -q '<body' <<<"$text" || fail "the README example's book has no chapter"
if grep -E 'demo-novel|本章未完|ad_show' <<<"$text"; then
    fail "the README example's book keeps advertising lines"
fi
[ -f "$data/task.db" ] && [ -f "$data/system.db" ] || fail "databases not in the user's data folder"
ls "$data/download/"*/*.epub >/dev/null 2>&1 || fail "no EPUB in the user's download folder"
# Nothing written into the installed tree (as root it could have been).
stray=$(find "$prefix" -newer "$work/installed.stamp" || true)
[ -z "$stray" ] || fail "written into the install: $stray"

if [ -x "$prefix/bin/tomewick" ]; then
    # --help and --version answer without a display and without opening a window.
    [ "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/tomewick" --version)" = "tomewick $version" ] ||
        fail "tomewick --version"
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/tomewick" --help | grep -q -- '--version' ||
        fail "tomewick --help"
    [ -e "$prefix/share/man/man1/tomewick.1.gz" ] || fail "no manual page for tomewick"
    # The window starts, finds its data and makes its databases in the user's folder.
    rm -f "$data/system.db"
    QT_QPA_PLATFORM=offscreen timeout 5 "$prefix/bin/tomewick" >"$work/gui.txt" 2>&1 || true
    [ -f "$data/system.db" ] || { cat "$work/gui.txt" >&2; fail "window did not start"; }
fi
echo "installed program works"
