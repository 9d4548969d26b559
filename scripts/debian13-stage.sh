#!/usr/bin/env bash
# CI's Debian 13 stage, run inside the Debian 13 root (scripts/debian13.sh enters it):
# the normal build and every test, two at a time (each end-to-end test has an X server,
# buses and compositors of its own), which include the Debian package built with
# `cpack -G DEB` and its checks; then the README's commands from a fresh clone.
# The sanitizer build and the fuzzers run on Debian 12 only (scripts/test.sh).
set -euo pipefail
source "$(dirname "$0")/setup.sh"
orvenna_install "${orvenna_packages_run[@]}" "${orvenna_packages_test[@]}"
export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
export CCACHE_BASEDIR=$ORVENNA_ROOT CCACHE_NOHASHDIR=1

orvenna_build "$ORVENNA_ROOT/build" -DORVENNA_TESTS=ON
(cd "$ORVENNA_ROOT/build" && ctest --output-on-failure --timeout 600 -j2)
bash "$ORVENNA_ROOT/tests/fresh-clone/check.sh"
