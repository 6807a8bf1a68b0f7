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

# Runs a command 5 times; prints the best wall-clock and CPU (user + system)
# times and the peak RSS.  On a shared machine the CPU time is the steadier
# figure.
measure() {
    local label=$1; shift
    local best_wall="" best_cpu="" rss=0
    for _ in 1 2 3 4 5; do
        local wall cpu
        if [ -x /usr/bin/time ]; then
            /usr/bin/time -f '%e %U %S %M' -o "$corpus/time" "$@" >"$corpus/out"
            read -r wall user sys rss <"$corpus/time"
            cpu=$(echo "$user + $sys" | bc)
        else
            local start end
            start=$(date +%s.%N)
            "$@" >"$corpus/out"
            end=$(date +%s.%N)
            wall=$(echo "$end - $start" | bc)
            cpu=$wall
        fi
        if [ -z "$best_wall" ] || [ "$(echo "$wall < $best_wall" | bc)" = 1 ]; then best_wall=$wall; fi
        if [ -z "$best_cpu" ] || [ "$(echo "$cpu < $best_cpu" | bc)" = 1 ]; then best_cpu=$cpu; fi
    done
    printf '%-40s %6.2f s wall %6.2f s cpu %8d KiB\n' "$label" "$best_wall" "$best_cpu" "$rss"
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
