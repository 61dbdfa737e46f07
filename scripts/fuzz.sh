#!/bin/sh
# Runs fuzz targets of a fuzzing build for a while each:
#   scripts/fuzz.sh BUILD SECONDS [NAME...]   (no names: every target)
# New inputs go to BUILD/corpus/NAME (the seeds in fuzz/corpus stay as they
# are); a crash leaves its input in BUILD/crashes and fails the run.
set -u
build=$1 seconds=$2
shift 2
source=$(cd "$(dirname "$0")/.." && pwd)
names="$*"
if [ -z "$names" ]; then
    for f in "$source"/fuzz/*_fuzz.cpp; do
        n=$(basename "$f" _fuzz.cpp)
        names="$names $n"
    done
fi
mkdir -p "$build/crashes"
failed=""
for name in $names; do
    mkdir -p "$build/corpus/$name"
    echo "== $name: $seconds s"
    start=$(date +%s)
    if "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$build/crashes/$name-" "$build/corpus/$name" "$source/fuzz/corpus/$name" \
        > "$build/$name.log" 2>&1; then
        echo "== $name: clean for $(( $(date +%s) - start )) s, $(grep -c . "$build/$name.log") log lines, $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/$name.log" | grep -o '[0-9]*$') runs"
    else
        echo "== $name: FAILED after $(( $(date +%s) - start )) s; see $build/$name.log"
        tail -40 "$build/$name.log"
        failed="$failed $name"
    fi
done
[ -z "$failed" ] || { echo "failed:$failed"; exit 1; }
