#!/usr/bin/env bash
# Runs fuzz targets on their corpora: ./fuzz/run.sh SECONDS [TARGET...] (every target by default).
# The corpus of each target grows in build-fuzz/corpus/<target> (outside git: seeds are written there
# again on every run); fuzz/regressions/<target> holds every input that once crashed and is run first.
# A crash leaves its input in build-fuzz/crashes/ and makes the run fail.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:?usage: fuzz/run.sh SECONDS [TARGET...]}
shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(urls tags numerals regex exchange)

build=build-fuzz
corpus=$build/corpus
mkdir -p "$build/crashes"
"$build/bin/tomewick-fuzz-seeds" "$corpus" ../shared/real-pages
# The exchange file reader starts from the test fixtures, one file per case.
mkdir -p "$corpus/exchange"
cp tests/sites/data/*.ini "$corpus/exchange/"

status=0
for target in "${targets[@]}"; do
    mkdir -p "$corpus/$target" "fuzz/regressions/$target"
    log=$build/fuzz-$target.log
    if "$build/bin/fuzz_$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
        -print_final_stats=1 -dict="fuzz/dicts/$target.dict" -artifact_prefix="$build/crashes/$target-" \
        "$corpus/$target" "fuzz/regressions/$target" >"$log" 2>&1; then
        echo "fuzz_$target: $(grep -aoE '#[0-9]+[[:space:]]+DONE.*' "$log" | tail -1)"
        grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$log" | tr '\n' ' '
        echo
    else
        status=1
        echo "fuzz_$target FAILED (log: $log):"
        grep -E -A30 '^==[0-9]+==|runtime error|property broken|^SUMMARY' "$log" | head -60
        grep -E 'Test unit written to' "$log" || true
    fi
done
exit $status
