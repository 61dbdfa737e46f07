#!/bin/sh
# make bench: foldrix's figures against peers measured in the same run, one
# line each (docs/bench.md says how each is measured).
#   sh scripts/bench.sh [build dir]     the build dir holds a release build
#   BENCH_BIG=1 adds the folder of 1,000,000 files (about a minute to create
#   the first time, kept in the build dir afterwards).
set -e
cd "$(dirname "$0")/.."
build=${1:-build-bench}
bench="$build/screen_bench"
folders="$build/bench-folders"

# mc, the peer of the screen figures, and /usr/bin/time for the memory of
# ls; installed when missing and we are root.
sh scripts/deps.sh mc time

# Folders of many files are made once and kept: the stamp beside each says it
# is complete.
big_folder() {
    if [ ! -e "$folders/F$1.complete" ]; then
        echo "Creating $1 files in $folders/F$1 (once) ..." >&2
        "$bench" makefiles "$folders/F$1" "$1"
    fi
    echo "$folders/F$1"
}

f100k=$(big_folder 100000)
[ "${BENCH_BIG:-0}" = 1 ] && f1m=$(big_folder 1000000)

echo "foldrix against its peers: min/median/max of several rounds; ratio = foldrix median / peer median"
"$bench" header
"$bench" startup "$build" 10
"$bench" idle "$build" 3
"$bench" bars "$build"
"$bench" flood "$build" 5
"$bench" unzip "$build" 5
"$bench" bigdir "$build" "$f100k" 5
[ -n "${f1m:-}" ] && "$bench" bigdir "$build" "$f1m" 3

# Unzip through the hosted console: the rounds launcher_bench reports, in ms.
rounds() { sed -n "s/^rounds $1 //p" "$unzip_out" | awk '{ for (i = 1; i <= NF; i++) printf "%s ", $i * 1000 }'; }
unzip_out=$(mktemp)
trap 'rm -f "$unzip_out"' EXIT
"$build/launcher_bench" > "$unzip_out"
# shellcheck disable=SC2046 # one argument per round
"$bench" line "unzip 2,000 files, hosted console (ms)" unzip 1 $(rounds hosted) -- $(rounds direct)
# shellcheck disable=SC2046
"$bench" line "  the same against unzip on a bare pty" pty 1 $(rounds hosted) -- $(rounds bare)
# shellcheck disable=SC2046
"$bench" line "7z of 2,000 files, hosted console (ms)" bsdtar 1 $(rounds hosted7z) -- $(rounds bsdtar)

# Move > Copy's transfer against plain cp, both synced: a 512 MB file on the
# disk of the build folder, made once and kept there.
cmake --build "$build" --target copy_bench batch_bench > /dev/null
"$build/copy_bench" "$build/bench-copy" 5 512

# Work over many files, on the disk of the build folder: Copy all in three
# name styles and its growth, Zip's wildcard, the new-files scans, and (with
# BENCH_BIG) one file copied into the folder of 1,000,000 files.
copy_rounds=$(mktemp)
"$build/batch_bench" copyall "$build/bench-batch" 5 "$copy_rounds"
# The same copies against mc's (F5 on every file, synced), on mc's terminal.
for style in upper lower long; do
    mc_rounds=$("$bench" mccopy "$build" "$build/bench-batch/$style-5000/SRC" 3 | sed -n 's/^rounds mc //p')
    # shellcheck disable=SC2046,SC2086 # one argument per round
    "$bench" line "  the same against mc ($style)" mc 1 $(sed -n "s/^rounds $style //p" "$copy_rounds") -- $mc_rounds
done
rm -f "$copy_rounds"
# The same Copy all on the real screens of a foldrix on a terminal, against cp -r.
for style in upper lower long; do
    "$bench" copyall "$build" "$build/bench-batch/$style-5000" "$style" 3
done
"$build/batch_bench" zip "$build/bench-batch" 5
"$build/batch_bench" newfiles "$f100k" 5
if [ -n "${f1m:-}" ]; then
    "$build/batch_bench" newfiles "$f1m" 3
    "$build/batch_bench" into "$f1m" 3
fi
"$build/batch_bench" into "$f100k" 5
