#!/usr/bin/env bash
# Start-up and peak memory of the Windows build under Wine, against the start-up baseline
# (bench/baseline/Baseline.cpp: a plain Qt window of the same shape) cross-built the same
# way, both as the zip and the installer ship them (the portable folder, debugging
# information stripped: Wine reads a program's sections into memory, and the build's
# copy with its debugging information would weigh 28 MB more), the two programs taking
# turns in one run on an Xvfb of its own, measured by the
# Linux bench's orvenna_startup_bench (to the first frame in full; peak resident memory of
# the Wine process that runs the program). Targets: both ratios within 1.10.
#   bash bench/windows.sh        ORVENNA_BENCH_RUNS=15 start-ups of each program
set -euo pipefail
source "$(dirname "$0")/../scripts/setup.sh"
bash "$ORVENNA_ROOT/scripts/windows.sh" --tests
orvenna_install "${orvenna_packages_test[@]}" "${orvenna_packages_bench[@]}"
runs=${ORVENNA_BENCH_RUNS:-15}
target=1.10
out=$ORVENNA_ROOT/build-windows
cmake --build "$out" --target orvenna_baseline
host=${ORVENNA_BENCH_HOST_BUILD:-$ORVENNA_ROOT/build-windows/bench-host}
orvenna_build "$host" -DORVENNA_TESTS=ON --target orvenna_startup_bench

work=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot --init >/dev/null 2>&1
wineserver --wait
cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
# Wine's server stays up between the runs; its desktop process starts with the first run,
# the warm-up, on the benchmark's own X server (started here, without a display, it would
# leave every later window without one).
wineserver -p
# The portable folder, with the baseline beside the program.
cp -r "$out/packaging/windows/orvenna-1.0" "$work/shipped"
x86_64-w64-mingw32-strip --strip-debug -o "$work/shipped/orvenna_baseline.exe" \
  "$out/bin/orvenna_baseline.exe"
# Each program through a script that becomes the Wine process running it.
for program in orvenna orvenna_baseline; do
  printf '#!/bin/sh\nexec wine %q\n' "$work/shipped/$program.exe" >"$work/$program"
  chmod +x "$work/$program"
done
"$host/bin/orvenna_startup_bench" "$work/orvenna" "$work/orvenna_baseline" "$runs" 0 |
  tee "$out/bench-windows.txt"

value() { awk -v key="$1" '$1 == key { print $2 }' "$out/bench-windows.txt"; }
status=0
check() { # check <label> <ratio>
  local verdict=ok
  awk -v r="$2" -v t="$target" 'BEGIN { exit !(r <= t) }' || { verdict=MISSED; status=1; }
  printf '%-55s %s (target %s) %s\n' "$1" "$2" "$target" "$verdict"
}
echo "== Under Wine, Orvenna / plain Qt window, medians of $runs pairwise ratios"
check "Start-up to the first frame" "$(value STARTUP_RATIO)"
check "Peak memory at the first frame" "$(value MEMORY_RATIO)"
exit $status
