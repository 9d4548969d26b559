#!/usr/bin/env bash
# Builds Orvenna and runs every test: the normal build, the same tests built with the
# address and undefined behaviour sanitizers, and a short run of the help file fuzzers.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
orvenna_install "${orvenna_packages_run[@]}" "${orvenna_packages_test[@]}"

orvenna_build "$ORVENNA_ROOT/build" -DORVENNA_TESTS=ON
# The cases on Weston (tests/e2e/WaylandTest.cpp) are left out for now: now and then
# Weston's X11 back end stops following the pointer sent to its server, and a case then
# fails whatever the program does. Run them by hand:
#   ctest --test-dir build -R 'OnWeston|TitleBar'
orvenna_weston_cases='^(Platforms/OnWeston|Buttons/TitleBar)\.'
(cd "$ORVENNA_ROOT/build" && ctest --output-on-failure --timeout 600 -E "$orvenna_weston_cases")

# The sanitizer build: AddressSanitizer with LeakSanitizer, and UndefinedBehaviorSanitizer,
# over the same tests (scripts/sanitizers.sh sets their options). Left out are the
# packaging checks, which look at files and packages, not at code.
orvenna_build "$ORVENNA_ROOT/build-asan" -DORVENNA_TESTS=ON -DORVENNA_SANITIZE=ON
(cd "$ORVENNA_ROOT/build-asan" &&
    source "$ORVENNA_ROOT/scripts/sanitizers.sh" &&
    ctest --output-on-failure --timeout 900 -E "^packaging_|$orvenna_weston_cases")

# The help file's fuzzers, a minute each side by side (fuzz/run.sh; longer by hand).
bash "$ORVENNA_ROOT/fuzz/run.sh" 60
