#!/bin/bash
# Cost of one chapter in `tomewick-cli run` against the demo site at latency 0: instructions (callgrind),
# system calls (strace -f -c) and wall time, each as the difference between a run of N2 and of N1
# one-page chapters so that start-up and output cancel out.
#   bench/per_chapter_cost.sh [BIN_DIR] [what: instructions|syscalls|time] [THREADS] [N1] [N2]
# SITE_ARGS passes more switches to the demo site, such as "--keep-alive 1" for a site that closes
# every connection after one reply.
set -eu
BIN=$(realpath "${1:-build-rel/bin}")
WHAT=${2:-instructions}
THREADS=${3:-1}
N1=${4:-200}
N2=${5:-400}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/chapter-cost.XXXXXX")
SITE_PID=
cleanup() {
    [ -n "$SITE_PID" ] && kill "$SITE_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

# Starts the demo site with a book of $1 chapters; sets PORT.
start_site() {
    # shellcheck disable=SC2086
    "$BIN/tomewick-demo-site" --port 0 --big "$1" ${SITE_ARGS:-} >"$WORK/site.out" 2>&1 &
    SITE_PID=$!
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

# Prepares a program folder holding the big book of $1 chapters; prints its task id.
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

# Runs task $2 of folder p$1 under the measuring tool; prints the measured number.
measure() {
    local dir=$WORK/p$1 id=$2
    case $WHAT in
    instructions)
        valgrind --tool=callgrind --callgrind-out-file="$WORK/cg.$1" \
            "$BIN/tomewick-cli" --program-dir "$dir" run "$id" --mode multi --quiet >/dev/null 2>"$WORK/vg.$1"
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$WORK/vg.$1"
        ;;
    syscalls)
        strace -f -c -o "$WORK/st.$1" \
            "$BIN/tomewick-cli" --program-dir "$dir" run "$id" --mode multi --quiet >/dev/null 2>&1
        awk '$NF == "total" { print $4 }' "$WORK/st.$1"
        ;;
    time)
        local start end
        start=$(date +%s.%N)
        "$BIN/tomewick-cli" --program-dir "$dir" run "$id" --mode multi --quiet >/dev/null 2>&1
        end=$(date +%s.%N)
        echo "$end - $start" | bc -l
        ;;
    esac
}

declare -A RESULT
for n in "$N1" "$N2"; do
    start_site "$n"
    id=$(prepare "$n")
    RESULT[$n]=$(measure "$n" "$id")
    complete=$(sqlite3 "$WORK/p$n/task.db" "SELECT COUNT(*) FROM ChaptersList WHERE complete = 1")
    stop_site
    echo "$WHAT, $n chapters, Thread $THREADS: ${RESULT[$n]} ($complete complete)"
done
echo "$WHAT per chapter: $(echo "(${RESULT[$N2]} - ${RESULT[$N1]}) / ($N2 - $N1)" | bc -l | xargs printf '%.1f')"
