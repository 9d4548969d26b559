#!/usr/bin/env bash
# Builds Orvenna and runs every test: the normal build, the same tests built with the
# address and undefined behaviour sanitizers, and a short run of the help file fuzzers.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
orvenna_install "${orvenna_packages_run[@]}" "${orvenna_packages_test[@]}"

orvenna_build "$ORVENNA_ROOT/build" -DORVENNA_TESTS=ON
(cd "$ORVENNA_ROOT/build" && ctest --output-on-failure --timeout 600)

# The sanitizer build: AddressSanitizer with LeakSanitizer, and UndefinedBehaviorSanitizer,
# over the same tests (scripts/sanitizers.sh sets their options). Left out are the
# packaging checks, which look at files and packages, not at code.
orvenna_build "$ORVENNA_ROOT/build-asan" -DORVENNA_TESTS=ON -DORVENNA_SANITIZE=ON
(cd "$ORVENNA_ROOT/build-asan" &&
    source "$ORVENNA_ROOT/scripts/sanitizers.sh" &&
    ctest --output-on-failure --timeout 900 -E '^packaging_')

# The help file's fuzzers, a minute each side by side (fuzz/run.sh; longer by hand).
bash "$ORVENNA_ROOT/fuzz/run.sh" 60
