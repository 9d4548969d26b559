#!/usr/bin/env bash
# Installs the built program into a fresh tree under the given prefix (never into the
# system), as a user would with "cmake --install".
# Usage: install-tree.sh <build dir> <prefix>
set -euo pipefail
build=$1 prefix=$2
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
echo "installed into $prefix"
