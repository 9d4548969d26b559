#!/usr/bin/env bash
# Builds Orvenna and runs every test.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
orvenna_install "${orvenna_packages_run[@]}" "${orvenna_packages_test[@]}"

orvenna_build "$ORVENNA_ROOT/build"
(cd "$ORVENNA_ROOT/build" && ctest --output-on-failure --timeout 600)
