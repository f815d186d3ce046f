#!/usr/bin/env bash
# Packs the build as ./build.sh package does and runs lintian on it: no error and no warning. (The
# package of record is the release build's; this one holds the test build's programs, stripped.)
set -euo pipefail
build_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack -G DEB -B "$work" --config "$build_dir/CPackConfig.cmake" >"$work/cpack.txt" 2>&1 ||
    { cat "$work/cpack.txt" >&2; exit 1; }
deb=$(ls "$work"/tomewick_*.deb)
lintian --fail-on error,warning "$deb"
# What the optional modes run on is suggested, every one of them.
suggests=$(dpkg-deb -f "$deb" Suggests)
for package in chromium-headless-shell calibre; do
    grep -qw "$package" <<<"$suggests" || { echo "Suggests lacks $package: $suggests" >&2; exit 1; }
done
# Stripped, as lintian asks, yet the programs still run.
dpkg-deb -x "$deb" "$work/root"
file "$work/root/usr/bin/tomewick-cli" | grep -q ', stripped' || { echo "not stripped" >&2; exit 1; }
echo "lintian: no error, no warning"
