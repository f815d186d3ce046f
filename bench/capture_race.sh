#!/bin/bash
# `tomewick-cli run` against the fair Python peer (bench/python_peer.py) and the network's ideal, in
# one run: for each THREADS:LATENCY a demo site of N one-page chapters answering after LATENCY ms,
# RUNS captures by each program taking turns, each into a fresh folder; prints every run, then the
# medians and ranges, the ratios, and the load average before and after.
#   bench/capture_race.sh [BIN_DIR] [N] [RUNS] [THREADS:LATENCY ...]
# POLITE=0 runs tomewick with polite capture off (the pace then starts at every thread at once).
set -eu
BIN=$(realpath "${1:-build-bench/bin}")
N=${2:-1000}
RUNS=${3:-5}
shift 3 2>/dev/null || shift $#
CONFIGS=("$@")
[ $# -eq 0 ] && CONFIGS=(1:0 64:0 64:50)
PEER=$(dirname "$(realpath "$0")")/python_peer.py
PYTHON=${PYTHON:-/usr/bin/python3}
if ! "$PYTHON" -c 'import bs4, lxml, requests' 2>/dev/null; then
    echo "the peer needs Python's bs4, lxml and requests: apt-get install python3-bs4 python3-lxml python3-requests" >&2
    exit 2
fi
if ! command -v sqlite3 >/dev/null; then
    echo "the race reads the task folders with sqlite3: apt-get install sqlite3" >&2
    exit 2
fi
WORK=$(mktemp -d "${TMPDIR:-/tmp}/capture-race.XXXXXX")
SITE_PID=
cleanup() {
    [ -n "$SITE_PID" ] && kill "$SITE_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

start_site() {
    "$BIN/tomewick-demo-site" --port 0 --big "$N" --latency "$1" >"$WORK/site.out" 2>&1 &
    SITE_PID=$!
    PORT=
    for _ in $(seq 200); do
        PORT=$(sed -n 's#^demo site at http://127.0.0.1:\([0-9]*\)/$#\1#p' "$WORK/site.out")
        [ -n "$PORT" ] && return 0
        sleep 0.05
    done
    echo "demo site did not start" >&2
    exit 1
}

stop_site() {
    kill "$SITE_PID" 2>/dev/null || true
    wait "$SITE_PID" 2>/dev/null || true
    SITE_PID=
}

# A program folder $WORK/p$1 holding the big book as a new task at Thread $2; prints its task id.
prepare() {
    local dir=$WORK/p$1
    rm -rf "$dir"
    mkdir -p "$dir"
    "$BIN/tomewick-cli" --program-dir "$dir" add "http://127.0.0.1:$PORT/big/index.html" \
        --rule DirModel=0 --rule DirTagName=dd --rule ContentModel=3 --rule ContentTagName=div \
        --rule ContentAttrName=id --rule ContentAttrValue=content --rule ContentPage=1 --rule TrimModel=3 \
        --rule 'CleanAd1=^.*(本章未完|www\.demo-novel\.test).*\n?' --rule 'CleanAd2=^.*ad_show\(.*\n?' \
        --save-model 0 --quiet 2>/dev/null
    sqlite3 "$dir/system.db" "DELETE FROM setup WHERE name IN ('Thread','AutoTry','PoliteCapture');
        INSERT INTO setup (name, value) VALUES ('Thread', '$2'), ('AutoTry', '1'),
        ('PoliteCapture', '${POLITE:-1}');"
}

seconds() { # runs the command, prints its wall time
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
range() { sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.2f–%.2f", lo, hi }'; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
for config in "${CONFIGS[@]}"; do
    threads=${config%:*}
    latency=${config#*:}
    start_site "$latency"
    : >"$WORK/ours"
    : >"$WORK/peer"
    for run in $(seq "$RUNS"); do
        id=$(prepare "$run" "$threads")
        ours=$(seconds "$BIN/tomewick-cli" --program-dir "$WORK/p$run" run "$id" --mode multi --quiet)
        complete=$(sqlite3 "$WORK/p$run/task.db" "SELECT COUNT(*) FROM ChaptersList WHERE complete = 1")
        peer=$(seconds "$PYTHON" "$PEER" "http://127.0.0.1:$PORT/big/index.html" "$WORK/peer$run" "$threads")
        written=$(find "$WORK/peer$run" -name '*.txt' | wc -l)
        rm -rf "$WORK/p$run" "$WORK/peer$run"
        echo "$ours" >>"$WORK/ours"
        echo "$peer" >>"$WORK/peer"
        printf 'Thread %s, %s ms: run %d: tomewick %.2f s (%d complete), peer %.2f s (%d written)\n' \
            "$threads" "$latency" "$run" "$ours" "$complete" "$peer" "$written"
    done
    stop_site
    ours=$(median <"$WORK/ours")
    peer=$(median <"$WORK/peer")
    ideal=$(echo "$N * $latency / 1000 / $threads" | bc -l)
    line=$(printf 'Thread %s, %s ms, %s chapters, %s runs: tomewick %.2f s (%s), peer %.2f s (%s), %.2fx faster' \
        "$threads" "$latency" "$N" "$RUNS" "$ours" "$(range <"$WORK/ours")" "$peer" "$(range <"$WORK/peer")" \
        "$(echo "$peer / $ours" | bc -l)")
    if [ "$latency" != 0 ]; then
        line+=$(printf '; ideal %.2f s, tomewick %.2fx, peer %.2fx the ideal' "$ideal" \
            "$(echo "$ours / $ideal" | bc -l)" "$(echo "$peer / $ideal" | bc -l)")
    fi
    echo "$line"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
