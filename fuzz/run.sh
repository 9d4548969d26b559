#!/usr/bin/env bash
# Builds the fuzzers with clang into build-fuzz/ and runs both of them side by side on
# the seed corpus and the inputs of past faults:
#   bash fuzz/run.sh          # 60 seconds each, as CI does
#   bash fuzz/run.sh 3600     # an hour each, by hand
# What they learn is kept in build-fuzz/corpus/, never in the committed corpus. An input
# that crashes a fuzzer, or that breaks one of its checks, is left in
# build-fuzz/artifacts/ and the run fails; it then belongs in fuzz/regressions/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${ORVENNA_FUZZ_BUILD:-$root/build-fuzz}

# The program's own build with the fuzzers in it; only they and the seed writer are built.
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVENNA_FUZZ=ON -DORVENNA_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" \
    --target help_file_fuzzer help_markup_fuzzer orvenna_fuzz_seeds

source "$root/scripts/sanitizers.sh"
export QT_QPA_PLATFORM=offscreen
mkdir -p "$build/artifacts"

# fuzz <fuzzer> <seed folder> <seconds per input>: runs build-fuzz/<fuzzer>_fuzzer for
# the time given. An input that runs longer than its limit fails the run as a fault: a
# topic the viewer takes too long to show. The worst topic within the help format's
# bounds is laid out in about a tenth of a second, and in up to 2 s in these builds with
# their sanitizers and coverage; the limits leave room for that, and for the up to eight
# topics a file fuzzer's input shows.
fuzz() {
    local name=$1 seeds=$2 timeout=$3
    local corpora=("$build/corpus/$name" "$root/fuzz/corpus/$seeds")
    [ -d "$root/fuzz/regressions/$seeds" ] && corpora+=("$root/fuzz/regressions/$seeds")
    mkdir -p "$build/corpus/$name"
    "$build/${name}_fuzzer" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" "${corpora[@]}" \
        >"$build/$name.log" 2>&1
}

fuzz help_file help-file 30 &
file=$!
fuzz help_markup help-markup 10 &
markup=$!
failed=0
wait $file || failed=$((failed + 1))
wait $markup || failed=$((failed + 1))

for name in help_file help_markup; do
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$name.log" | tail -1)
    echo "Fuzzer ${name}: ${runs:-?} inputs in ${seconds} s (log: $build/$name.log)"
done
if [ $failed -ne 0 ]; then
    echo "A fuzzer found a fault; its input is in $build/artifacts/:" >&2
    ls -l "$build/artifacts" >&2
    for name in help_file help_markup; do
        if grep -q -E "ERROR|Broken promise|deadly signal|timeout after" "$build/$name.log"; then
            tail -60 "$build/$name.log" >&2
        fi
    done
fi
echo "fuzzers: $((2 - failed)) passed, $failed failed"
[ $failed -eq 0 ]
