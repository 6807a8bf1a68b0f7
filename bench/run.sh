#!/usr/bin/env bash
# Measures kovra on a generated corpus: time and peak memory of whole runs,
# against the time it takes only to read and cut every byte into words.
# Usage: bench/run.sh [MEGABYTES]   (default 400; the corpus goes in /tmp)
set -euo pipefail
cd "$(dirname "$0")/.."
mb=${1:-400}
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j --target kovra bench_tool >/dev/null

corpus=$(mktemp -d /tmp/kovra-bench-XXXXXX)
trap 'rm -rf "$corpus"' EXIT
build/bench_tool gen "$corpus" 400 "$mb"
files=("$corpus"/*.c)
printf '%s\n' "${files[@]}" | sed 's/^/-- /' > "$corpus/files.rsp"
echo "corpus: ${#files[@]} files, $(du -sm "$corpus" | cut -f1) MB"

# Runs a command 3 times; prints the best wall time and the peak RSS.
measure() {
    local label=$1; shift
    local best="" rss=0
    for _ in 1 2 3; do
        local start end t
        start=$(date +%s.%N)
        if [ -x /usr/bin/time ]; then
            /usr/bin/time -f %M -o "$corpus/rss" "$@" >"$corpus/out"
            rss=$(cat "$corpus/rss")
        else
            "$@" >"$corpus/out"
        fi
        end=$(date +%s.%N)
        t=$(echo "$end - $start" | bc)
        if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
    done
    printf '%-44s %7.3f s  %7d KiB\n' "$label" "$best" "$rss"
}

measure "cut every byte into words (floor)" build/bench_tool cut "${files[@]}"
measure "kovra, 3 words, default report" build/kovra -v- main printf buffer @"$corpus/files.rsp"
measure "kovra, 3 words, -m (lines kept)" build/kovra -v- -m main printf buffer @"$corpus/files.rsp"
measure "kovra, 16 words, -x1" build/kovra -v- -x1 int return if else for while static const \
    char void struct main printf size_t NULL buffer @"$corpus/files.rsp"
measure "kovra, 3 words, -x3 (file order)" build/kovra -v- -x3 main printf buffer @"$corpus/files.rsp"
measure "kovra, 0 words" build/kovra -v- @"$corpus/files.rsp"
if command -v grep >/dev/null; then
    measure "grep -cw main (reference)" grep -cw main "${files[@]}"
fi
