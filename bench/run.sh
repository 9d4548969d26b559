#!/usr/bin/env bash
# Orvenna's benchmarks, all in one go:
#   1. start-up to the first frame and peak resident memory, against the baseline program,
#      in a private Xvfb, the two programs taking turns;
#   2. what the user feels, in a private Xvfb too: from an XTEST motion onto a figure to its
#      red outline on the screen, from a release to the chosen figure gone, and from a
#      click in the result to the help topic shown, against the figures baseline (a plain
#      QPainter widget and a plain QTextBrowser window), the two programs taking turns;
#   3. per event: the main window's handlers against a floor (QPainter drawing the same
#      figures into an image), with Google Benchmark, and callgrind's instruction count of
#      one highlight move;
#   4. callgrind's instruction count of each program's start-up up to its first frame's
#      flush, which no load moves (reported, no target).
# Builds what it needs (Release, -O2) in build-bench/, prints each ratio against its
# target, rewrites bench/RESULTS.md, and exits non-zero when a target is missed.
#
#   bash bench/run.sh                 ORVENNA_BENCH_RUNS=21 start-ups of each program (at least 15),
#                                     ORVENNA_BENCH_ROUNDS=15 rounds of ORVENNA_BENCH_MOVES=20
#                                     moves, a choice and two help topics
#   ORVENNA_BENCH_BUILD=dir bash bench/run.sh
#   ORVENNA_BENCH_AGAINST=<dir or commit> bash bench/run.sh
#                                     start-up and memory also against an earlier build of
#                                     the program: a build tree or an installed prefix
#                                     holding bin/orvenna, or a commit, built (Release, -O2)
#                                     from its files in <build>-against/<commit>/
# Wall-clock targets are failed only on a quiet machine (load average below 1 at the start
# and at the end of the run); on a busy one they are reported. CPU time and peak memory
# are held on a busy machine too.
set -euo pipefail
source "$(dirname "$0")/../scripts/setup.sh"
orvenna_install "${orvenna_packages_run[@]}" "${orvenna_packages_test[@]}" \
  "${orvenna_packages_bench[@]}"

build=${ORVENNA_BENCH_BUILD:-$ORVENNA_ROOT/build-bench}
runs=${ORVENNA_BENCH_RUNS:-21}
test_runs=${ORVENNA_BENCH_TEST_RUNS:-3}
repetitions=${ORVENNA_BENCH_REPETITIONS:-9}
rounds=${ORVENNA_BENCH_ROUNDS:-15}
moves=${ORVENNA_BENCH_MOVES:-20}
out=$build/bench-results
results=$ORVENNA_ROOT/bench/RESULTS.md

# Targets: Orvenna's figure over the baseline's or the floor's, from one run.
startup_target=1.05 # wall clock
startup_cpu_target=1.03
memory_target=1.03
pointer_target=1.10 # wall clock
help_target=1.05    # wall clock
highlight_target=1.5
repaint_target=1.5
choice_target=1.2

echo "== Building (Release, -O2) in $build"
cmake -S "$ORVENNA_ROOT" -B "$build" -DCMAKE_BUILD_TYPE=Release -DORVENNA_TESTS=ON \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -g -DNDEBUG" >/dev/null
cmake --build "$build" --parallel "$(nproc)" \
  --target orvenna orvenna_baseline orvenna_figures_baseline orvenna_events_bench \
  orvenna_startup_bench orvenna_latency_bench
mkdir -p "$out"

# The earlier build to measure start-up and memory against, if one is asked for.
against=${ORVENNA_BENCH_AGAINST:-}
against_program=""
if [ -n "$against" ]; then
  if [ -d "$against" ]; then
    for candidate in "$against/bin/orvenna" "$against/orvenna"; do
      if [ -x "$candidate" ]; then
        against_program=$(cd "$(dirname "$candidate")" && pwd)/orvenna
        break
      fi
    done
    [ -n "$against_program" ] || {
      echo "ORVENNA_BENCH_AGAINST: no bin/orvenna nor orvenna in $against" >&2
      exit 2
    }
  else
    against_commit=$(git -C "$ORVENNA_ROOT" rev-parse --verify --quiet "$against^{commit}") || {
      echo "ORVENNA_BENCH_AGAINST: $against is neither a folder nor a commit" >&2
      exit 2
    }
    against_root=$build-against/$(git -C "$ORVENNA_ROOT" rev-parse --short "$against_commit")
    echo "== Building $against (Release, -O2) in $against_root"
    if [ ! -f "$against_root/src/CMakeLists.txt" ]; then
      rm -rf "$against_root/src"
      mkdir -p "$against_root/src"
      git -C "$ORVENNA_ROOT" archive "$against_commit" | tar -x -C "$against_root/src"
    fi
    cmake -S "$against_root/src" -B "$against_root/build" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_CXX_FLAGS_RELEASE="-O2 -g -DNDEBUG" >/dev/null
    cmake --build "$against_root/build" --parallel "$(nproc)" --target orvenna
    against_program=$against_root/build/bin/orvenna
  fi
  against_label=$against
fi

load_before=$(cut -d' ' -f1-3 /proc/loadavg)

echo "== Start-up and memory: $runs runs of each program, alternated, on an Xvfb of its own"
"$build/bin/orvenna_startup_bench" \
  "$build/bin/orvenna" "$build/bin/orvenna_baseline" "$runs" "$test_runs" |
  tee "$out/startup.txt"
if [ -n "$against_program" ]; then
  echo "== Start-up and memory against $against_label: $runs runs of each, alternated"
  "$build/bin/orvenna_startup_bench" \
    "$build/bin/orvenna" "$against_program" "$runs" 0 | tee "$out/startup-against.txt"
fi

echo "== Pointer to pixels and click to help: $rounds rounds, the programs taking turns"
"$build/bin/orvenna_latency_bench" \
  "$build/bin/orvenna" "$build/bin/orvenna_figures_baseline" "$build/bin/Base.db" \
  "$rounds" "$moves" | tee "$out/latency.txt"

echo "== Per event: Google Benchmark, $repetitions repetitions interleaved"
QT_QPA_PLATFORM=offscreen "$build/bin/orvenna_events_bench" \
  --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_min_time=0.2 2>&1 |
  grep -v 'does not support' | tee "$out/events.txt"

echo "== One highlight move and one floor under callgrind"
instructions() { # instructions <operation>
  QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --collect-atstart=no \
    --callgrind-out-file="$out/$1.callgrind" "$build/bin/orvenna_events_bench" \
    --callgrind="$1" >"$out/$1.valgrind.log" 2>&1
  awk '/^totals:/ { print $2 }' "$out/$1.callgrind"
}
highlight_ir=$(instructions highlight)
floor_ir=$(instructions floor)
echo "highlight move: $highlight_ir instructions; floor: $floor_ir"

# Instructions do not move with the machine's load at all: each program's start-up under
# callgrind, on an Xvfb of its own, up to its first flush of a frame to the screen.
echo "== Start-up under callgrind: instructions up to the first frame's flush"
display_file=$out/callgrind-xvfb.display
rm -f "$display_file"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$display_file" ] && break
  sleep 0.1
done
startup_ir() { # startup_ir <program> <name>
  local file=$out/$2-startup.callgrind pid
  rm -f "$file" "$file".*
  DISPLAY=:$(head -n1 "$display_file") QT_QPA_PLATFORM=xcb valgrind --tool=callgrind \
    --dump-after='QBackingStore::flush*' --callgrind-out-file="$file" "$1" \
    >"$out/$2-startup.valgrind.log" 2>&1 &
  pid=$!
  for _ in $(seq 1200); do
    grep -qs '^totals:' "$file.1" && break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk '/^totals:/ { print $2 }' "$file.1" 2>/dev/null
}
startup_ir_orvenna=$(startup_ir "$build/bin/orvenna" orvenna)
startup_ir_baseline=$(startup_ir "$build/bin/orvenna_baseline" baseline)
startup_ir_against=""
if [ -n "$against_program" ]; then
  startup_ir_against=$(startup_ir "$against_program" against)
fi
kill "$xvfb" 2>/dev/null || true
wait "$xvfb" 2>/dev/null || true
echo "start-up: Orvenna $startup_ir_orvenna instructions; baseline $startup_ir_baseline${startup_ir_against:+; $against_label $startup_ir_against}"

load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# --- Figures ------------------------------------------------------------------------
value() { awk -v key="$1" '$1 == key { print $2 }' "$out/startup.txt"; }
against_value() { awk -v key="$1" '$1 == key { print $2 }' "$out/startup-against.txt"; }
felt() { awk -v key="$1" '$1 == key { print $2 }' "$out/latency.txt"; }
event_ns() { awk -v name="$1" '$1 == "EVENT" && $2 == name { print $3 }' "$out/events.txt"; }
event_ratio() { awk -v name="$1" '$1 == "EVENT" && $2 == name { print $4 }' "$out/events.txt"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
ir_ratio_or_none() { # the ratio of two instruction counts, or "-" where one is missing
  if [ -n "$1" ] && [ -n "$2" ]; then ratio "$1" "$2"; else echo -; fi
}
meets() { awk -v r="$1" -v t="$2" 'BEGIN { exit !(r <= t) }'; }

startup_ratio=$(value STARTUP_RATIO)
memory_ratio=$(value MEMORY_RATIO)
memory_test_ratio=$(value MEMORY_AFTER_TEST_RATIO)
highlight_ratio=$(event_ratio BM_HighlightMove)
repaint_ratio=$(event_ratio BM_Repaint)
choice_ratio=$(ratio "$(event_ns BM_Choice/1)" "$(event_ns BM_FloorWithText)")
ir_ratio=$(ratio "$highlight_ir" "$floor_ir")

# Quiet: the load average below 1 at the start and at the end of the run.
quiet=yes
for load in "${load_before%% *}" "${load_after%% *}"; do
  meets "$load" 0.99 || quiet=no
done

missed=0
verdicts=()
check() { # check <label> <ratio> <target> <what is measured: wall clock, CPU time, memory>
  local verdict=met
  if ! meets "$2" "$3"; then
    if [ "$4" = "wall clock" ] && [ "$quiet" = no ]; then
      verdict="missed, not failed: the machine was busy"
    else
      verdict=MISSED
      missed=1
    fi
  fi
  verdicts+=("| $1 | $4 | $2 | ≤ $3 | $verdict |")
  printf '%-62s %-11s %7s  target <= %-5s %s\n' "$1" "$4" "$2" "$3" "$verdict"
}
echo
echo "== Targets (load average at the start $load_before, at the end $load_after)"
check "Start-up to the first frame, Orvenna / baseline" "$startup_ratio" "$startup_target" \
  "wall clock"
check "CPU time up to the first frame, Orvenna / baseline" "$(value STARTUP_CPU_RATIO)" \
  "$startup_cpu_target" "CPU time"
check "Peak memory at the first frame, Orvenna / baseline" "$memory_ratio" "$memory_target" \
  memory
check "Peak memory after a whole test, Orvenna / baseline" "$memory_test_ratio" \
  "$memory_target" memory
if [ -n "$against_program" ]; then
  check "Start-up to the first frame, Orvenna / $against_label" \
    "$(against_value STARTUP_RATIO)" "$startup_target" "wall clock"
  check "CPU time up to the first frame, Orvenna / $against_label" \
    "$(against_value STARTUP_CPU_RATIO)" "$startup_cpu_target" "CPU time"
  check "Peak memory at the first frame, Orvenna / $against_label" \
    "$(against_value MEMORY_RATIO)" "$memory_target" memory
fi
check "Pointer onto a figure to its red outline on the screen" "$(felt POINTER_RATIO)" \
  "$pointer_target" "wall clock"
check "Click to the painted help topic, the first time" "$(felt HELP_FIRST_RATIO)" \
  "$help_target" "wall clock"
check "Click to the painted help topic, a later time" "$(felt HELP_LATER_RATIO)" \
  "$help_target" "wall clock"
check "Highlight move with its repaint / floor" "$highlight_ratio" "$highlight_target" \
  "CPU time"
check "Whole repaint after an expose / floor" "$repaint_ratio" "$repaint_target" "CPU time"
check "First choice / floor with the messages set on a text box" "$choice_ratio" \
  "$choice_target" "CPU time"

# --- bench/RESULTS.md ---------------------------------------------------------------
cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
memory=$(awk '/^MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)
os=$(. /etc/os-release && echo "$PRETTY_NAME")
qt=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || echo unknown)
compiler=$(c++ --version | head -n1)
commit=$(git -C "$ORVENNA_ROOT" rev-parse --short HEAD 2>/dev/null || echo unknown)
if ! git -C "$ORVENNA_ROOT" diff --quiet HEAD -- platform src resources 2>/dev/null; then
  commit="$commit, with uncommitted changes to the program"
fi
event_row() { # event_row <label> <benchmark>
  printf '| %s | %s | %s |\n' "$1" "$(event_ns "$2")" "$(event_ratio "$2")"
}
# The previous run stays below this one, so that two runs in a row can be compared.
previous=""
if [ -f "$results" ]; then
  previous=$(awk '/^<!-- previous run -->/ { exit } /^## This run/ { keep = 1 } keep' "$results")
fi
{
  echo "# Benchmark results"
  echo
  echo "Written by \`bash bench/run.sh\`; run it again to refresh this file rather than editing it."
  echo "The latest run comes first, the one before it below."
  echo
  echo "## This run"
  echo
  echo "- Date: $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "- Command: \`bash bench/run.sh\` (${against:+ORVENNA_BENCH_AGAINST=$against, }ORVENNA_BENCH_RUNS=$runs, ORVENNA_BENCH_TEST_RUNS=$test_runs, ORVENNA_BENCH_ROUNDS=$rounds, ORVENNA_BENCH_MOVES=$moves, ORVENNA_BENCH_REPETITIONS=$repetitions)"
  echo "- Commit: $commit"
  echo "- Machine: $cpu, $(nproc) cores, $memory; $os, Linux $(uname -r); Qt $qt; $compiler"
  echo "- Load average (1, 5, 15 minutes) at the start of the run: $load_before; at its end: $load_after"
  if [ "$quiet" = yes ]; then
    echo "- The machine was quiet (load below 1 at the start and the end): every target counts"
  else
    echo "- The machine was busy (load 1 or more): the wall-clock targets are reported, not failed; CPU time and memory still count"
  fi
  echo "- Build: Release (-O2)"
  echo
  echo "### Targets"
  echo
  echo "Wall-clock targets are held on a quiet machine only; CPU time and memory on any."
  echo
  echo "| Ratio | Measured as | This run | Target | |"
  echo "|---|---|---|---|---|"
  printf '%s\n' "${verdicts[@]}"
  echo
  echo "### Start-up and memory"
  echo
  echo "Under Xvfb, from starting the process to its main window being mapped and showing its"
  echo "first frame in full; $runs runs of each program, taking turns, the order swapped every"
  echo "round. The baseline (bench/baseline) is a plain Qt Widgets main window with a menu bar,"
  echo "a read-only text box and a status bar, with Orvenna's menus and texts at its size."
  echo "CPU time is the user and system time of all the process's threads, those ended included,"
  echo "read as the first frame is seen: it moves far less with the machine's load than the wall"
  echo "clock, though on a busy machine a run still varies by a tenth (a program measured against"
  echo "itself at load 9 came out 1.033). The instructions under callgrind do not move at all."
  echo "Ratios are the medians of the $runs pairwise ratios. After a whole test, both programs"
  echo "get the same clicks where Orvenna's five figures are (the baseline's text box is there),"
  echo "taking turns, and the peak is read once each window has settled: $(value TEST_RUNS) runs of each."
  echo
  echo "| Median | Orvenna | Baseline | Ratio |"
  echo "|---|---|---|---|"
  echo "| Window mapped (ms) | $(value STARTUP_MAPPED_ORVENNA_MS) | $(value STARTUP_MAPPED_BASELINE_MS) | |"
  echo "| First frame shown (ms) | $(value STARTUP_ORVENNA_MS) | $(value STARTUP_BASELINE_MS) | $startup_ratio |"
  echo "| CPU time of the process up to then (ms) | $(value STARTUP_CPU_ORVENNA_MS) | $(value STARTUP_CPU_BASELINE_MS) | $(value STARTUP_CPU_RATIO) |"
  echo "| Peak resident memory then (KiB) | $(value MEMORY_ORVENNA_KIB) | $(value MEMORY_BASELINE_KIB) | $memory_ratio |"
  echo "| Instructions up to the first frame's flush, under callgrind (once each) | $startup_ir_orvenna | $startup_ir_baseline | $(ir_ratio_or_none "$startup_ir_orvenna" "$startup_ir_baseline") |"
  echo "| Peak resident memory after a whole test, clicked through (KiB) | $(value MEMORY_AFTER_TEST_KIB) | $(value MEMORY_AFTER_TEST_BASELINE_KIB) | $memory_test_ratio |"
  if [ -n "$against_program" ]; then
    echo
    echo "Against an earlier build, $against_label ($against_program), in the same way:"
    echo
    echo "| Median | Orvenna | $against_label | Ratio |"
    echo "|---|---|---|---|"
    echo "| First frame shown (ms) | $(against_value STARTUP_ORVENNA_MS) | $(against_value STARTUP_BASELINE_MS) | $(against_value STARTUP_RATIO) |"
    echo "| CPU time of the process up to then (ms) | $(against_value STARTUP_CPU_ORVENNA_MS) | $(against_value STARTUP_CPU_BASELINE_MS) | $(against_value STARTUP_CPU_RATIO) |"
    echo "| Peak resident memory then (KiB) | $(against_value MEMORY_ORVENNA_KIB) | $(against_value MEMORY_BASELINE_KIB) | $(against_value MEMORY_RATIO) |"
    echo "| Instructions up to the first frame's flush, under callgrind (once each) | $startup_ir_orvenna | $startup_ir_against | $(ir_ratio_or_none "$startup_ir_orvenna" "$startup_ir_against") |"
  fi
  echo
  echo "### What the user feels"
  echo
  echo "Under Xvfb, Orvenna and the figures baseline (bench/baseline/FiguresBaseline.cpp: a"
  echo "plain QWidget of the client area's size drawing the same five outlines and titles with"
  echo "QPainter, repainting itself whole on each move, and opening a help window of the same"
  echo "shape as Orvenna's, made the plain way on the first topic: a QMainWindow whose QToolBar"
  echo "holds four buttons and a search field, above a QTextBrowser showing the topic's text"
  echo "read from the same SQLite help file) run side by side;"
  echo "each measure is taken on one, then on the other, the order swapped each time. A"
  echo "measure runs from the XTEST event to the look at the window's pixels, after a"
  echo "Damage report, that finds them changed as expected. $rounds rounds, each with a fresh"
  echo "pair of programs, $moves moves, a first choice and two help topics; ratios are the"
  echo "medians of the pairwise ratios."
  echo
  echo "| Median | Orvenna (ms) | Baseline (ms) | Ratio | Pairs |"
  echo "|---|---|---|---|---|"
  felt_row() { # felt_row <label> <key>
    printf '| %s | %s | %s | %s | %s |\n' "$1" "$(felt "$2_ORVENNA_MS")" \
      "$(felt "$2_BASELINE_MS")" "$(felt "$2_RATIO")" "$(felt "$2_PAIRS")"
  }
  felt_row "Motion onto a figure to its red outline on the screen" POINTER
  felt_row "Release over it (the first choice) to the figure gone" RELEASE
  felt_row "Release in the result to the help topic shown, the first time" HELP_FIRST
  felt_row "The same, a later time (the help window closed before)" HELP_LATER
  echo
  echo "### Per event"
  echo
  echo "Google Benchmark, CPU time, median of $repetitions repetitions run in random order, on"
  echo "Qt's offscreen platform. Each event goes through the layer as the window system delivers"
  echo "it. The floor draws the same five outlines and titles with one QPainter straight into an"
  echo "image of the client area's size."
  echo
  echo "| Event | ns | Ratio to the floor |"
  echo "|---|---|---|"
  event_row "Highlight move inside the band, with its repaint into the surface" BM_HighlightMove
  event_row "Move outside the band, nothing highlighted" BM_MoveOutsideBand
  event_row "Choice of the first figure (the messages change too)" BM_Choice/1
  event_row "Choice of the third figure" BM_Choice/3
  event_row "Repaint of the whole client area, as after an expose" BM_Repaint
  event_row "Floor" BM_Floor
  event_row "Floor, and the first choice's messages set on a plain text box" BM_FloorWithText
  echo
  echo "Callgrind, one highlight move after 64 others: $highlight_ir instructions; the floor:"
  echo "$floor_ir; ratio $ir_ratio. The first choice against the floor with the messages set"
  echo "on a plain text box: $choice_ratio."
  if [ -n "$previous" ]; then
    echo
    echo "<!-- previous run -->"
    printf '%s\n' "$previous" | sed -e '1s/^## This run/## The run before/'
  fi
} >"$results"
echo
echo "Wrote $results"
exit "$missed"
