#!/bin/bash
# Sync calls and system calls per chapter of `tomewick-cli run` against the demo site at latency 0:
# a fresh task of N one-page chapters (output form 0, AutoTry 1) captured RUNS times under
# `strace -f -c`, and as many times without it for the wall time; prints each run and the medians.
# Sync calls are fsync, fdatasync, syncfs, sync and sync_file_range, the program's and SQLite's.
#   bench/sync_cost.sh [BIN_DIR] [THREADS] [N] [RUNS]
set -eu
BIN=$(realpath "${1:-build-rel/bin}")
THREADS=${2:-1}
N=${3:-1000}
RUNS=${4:-5}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/sync-cost.XXXXXX")
SITE_PID=
cleanup() {
    [ -n "$SITE_PID" ] && kill "$SITE_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

"$BIN/tomewick-demo-site" --port 0 --big "$N" >"$WORK/site.out" 2>&1 &
SITE_PID=$!
PORT=
for _ in $(seq 200); do
    PORT=$(sed -n 's#^demo site at http://127.0.0.1:\([0-9]*\)/$#\1#p' "$WORK/site.out")
    [ -n "$PORT" ] && break
    sleep 0.05
done
[ -n "$PORT" ] || { echo "demo site did not start" >&2; exit 1; }

# A program folder holding the big book as a new task, in $WORK/p$1 (on the disk TMPDIR is on).
prepare() {
    local dir=$WORK/p$1
    rm -rf "$dir"
    mkdir -p "$dir"
    "$BIN/tomewick-cli" --program-dir "$dir" add "http://127.0.0.1:$PORT/big/index.html" \
        --rule DirModel=0 --rule DirTagName=dd --rule ContentModel=3 --rule ContentTagName=div \
        --rule ContentAttrName=id --rule ContentAttrValue=content --rule ContentPage=1 --rule TrimModel=3 \
        --rule 'CleanAd1=^.*(本章未完|www\.demo-novel\.test).*\n?' --rule 'CleanAd2=^.*ad_show\(.*\n?' \
        --save-model 0 --quiet 2>/dev/null
    sqlite3 "$dir/system.db" "DELETE FROM setup WHERE name IN ('Thread','AutoTry');
        INSERT INTO setup (name, value) VALUES ('Thread', '$THREADS'), ('AutoTry', '1');"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$WORK/syncs"
: >"$WORK/calls"
: >"$WORK/wall"
for run in $(seq "$RUNS"); do
    id=$(prepare "s$run")
    strace -f -c -o "$WORK/st.$run" \
        "$BIN/tomewick-cli" --program-dir "$WORK/ps$run" run "$id" --mode multi --quiet >/dev/null 2>&1
    calls=$(awk '$NF == "total" { print $4 }' "$WORK/st.$run")
    syncs=$(awk '$NF ~ /^(fsync|fdatasync|syncfs|sync|sync_file_range)$/ { n += $4 } END { print n + 0 }' \
        "$WORK/st.$run")
    id=$(prepare "w$run")
    start=$(date +%s.%N)
    "$BIN/tomewick-cli" --program-dir "$WORK/pw$run" run "$id" --mode multi --quiet >/dev/null 2>&1
    end=$(date +%s.%N)
    wall=$(echo "$end - $start" | bc -l)
    echo "$syncs / $N" | bc -l >>"$WORK/syncs"
    echo "$calls / $N" | bc -l >>"$WORK/calls"
    echo "$wall" >>"$WORK/wall"
    printf 'run %d: %d sync calls, %d system calls, %.2f s\n' "$run" "$syncs" "$calls" "$wall"
done
# The calls of the last run by kind, per chapter, the most frequent first.
echo "system calls per chapter by kind (last run):"
awk -v n="$N" '$NF != "total" && $NF != "syscall" && $4 ~ /^[0-9]+$/ { printf "  %-16s %6.2f\n", $NF, $4 / n }' \
    "$WORK/st.$RUNS" | sort -k2 -gr | head -14
printf 'Thread %s, %s chapters, %s runs (medians): %.3f sync calls and %.1f system calls per chapter, %.2f s\n' \
    "$THREADS" "$N" "$RUNS" "$(median <"$WORK/syncs")" "$(median <"$WORK/calls")" "$(median <"$WORK/wall")"
