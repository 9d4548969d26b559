#!/usr/bin/env bash
# The icon is installed in the hicolor theme at every size the desktop asks for, each
# file a PNG of its nominal size, and once as a scalable SVG.
# Usage: check-icons.sh <prefix> <size>...
set -euo pipefail
prefix=$1
shift
theme=$prefix/share/icons/hicolor
failures=0
for size in "$@"; do
    png=$theme/${size}x${size}/apps/orvenna.png
    kind=$(file -b "$png" 2>&1 || true)
    case "$kind" in
    "PNG image data, $size x $size, "*) ;;
    *)
        echo "FAIL: $png: $kind"
        failures=$((failures + 1))
        ;;
    esac
done
svg=$theme/scalable/apps/orvenna.svg
if ! grep -q '<svg xmlns="http://www.w3.org/2000/svg"' "$svg" 2>/dev/null ||
    ! grep -q 'viewBox="0 0 [0-9.]* [0-9.]*"' "$svg"; then
    echo "FAIL: $svg is not an SVG image with a view box"
    failures=$((failures + 1))
fi
# Nothing else may sit in the theme under the program's name (a stale size, say).
found=$(find "$theme" -name 'orvenna.*' | wc -l)
if [ "$found" -ne $(($# + 1)) ]; then
    echo "FAIL: $found icon files in $theme, expected $(($# + 1)):"
    find "$theme" -name 'orvenna.*'
    failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] || exit 1
echo "icons: $* and scalable"
