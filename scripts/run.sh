#!/usr/bin/env bash
# Builds Orvenna and starts it: the program and its help file only, without the tests,
# so that nothing the tests alone need has to be installed.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
orvenna_install "${orvenna_packages_run[@]}"
orvenna_build "$ORVENNA_ROOT/build" -DORVENNA_TESTS=OFF --target orvenna
exec "$ORVENNA_ROOT/build/bin/orvenna"
