#!/usr/bin/env bash
# Builds Orvenna and starts it.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
orvenna_install "${orvenna_packages_run[@]}"
orvenna_build "$ORVENNA_ROOT/build"
exec "$ORVENNA_ROOT/build/bin/orvenna"
