#!/usr/bin/env bash
# Builds Orvenna and runs every test: the normal build, the same tests built with the
# address and undefined behaviour sanitizers, and a short run of the help file fuzzers.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
orvenna_install "${orvenna_packages_run[@]}" "${orvenna_packages_test[@]}"

orvenna_build "$ORVENNA_ROOT/build"
(cd "$ORVENNA_ROOT/build" && ctest --output-on-failure --timeout 600)

# The sanitizer build: AddressSanitizer with LeakSanitizer, and UndefinedBehaviorSanitizer,
# each stopping at its first report, over the same tests. Left out are the packaging
# checks, which look at files and packages, not at code. Leaks are suppressed only inside
# system libraries (tests/reliability/lsan-suppressions.txt says which and why).
orvenna_build "$ORVENNA_ROOT/build-asan" -DORVENNA_SANITIZE=ON
(cd "$ORVENNA_ROOT/build-asan" &&
    LSAN_OPTIONS="suppressions=$ORVENNA_ROOT/tests/reliability/lsan-suppressions.txt:print_suppressions=0" \
    ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --output-on-failure --timeout 900 -E '^packaging_')

# The help file's fuzzers, a minute each side by side (fuzz/run.sh; longer by hand).
bash "$ORVENNA_ROOT/fuzz/run.sh" 60
