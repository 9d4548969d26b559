#!/usr/bin/env bash
# The installed desktop entry passes desktop-file-validate and starts the installed
# program under its name, category, icon and window class.
# Usage: check-desktop-entry.sh <prefix>
set -euo pipefail
export LC_ALL=C.UTF-8
entry=$1/share/applications/orvenna.desktop
[ -f "$entry" ] || { echo "FAIL: no desktop entry at $entry"; exit 1; }

# desktop-file-validate prints what it finds and fails only on errors; hints and
# warnings count as failures here too.
report=$(desktop-file-validate "$entry" 2>&1) || { echo "$report"; exit 1; }
[ -z "$report" ] || { echo "FAIL: desktop-file-validate reports:"; echo "$report"; exit 1; }

# The value of an unlocalised key in the [Desktop Entry] group.
value() { sed -n '/^\[Desktop Entry\]/,/^\[/{s/^'"$1"'=//p}' "$entry"; }
failures=0
expect() { # expect <key> <value>
    local got
    got=$(value "$1")
    if [ "$got" != "$2" ]; then
        echo "FAIL: $1 is \"$got\", expected \"$2\""
        failures=$((failures + 1))
    fi
}
expect Type Application
expect Name Orvenna
expect Exec orvenna
expect Icon orvenna
expect StartupWMClass Orvenna
expect Terminal false
case ";$(value Categories)" in
*";Education;"*) ;;
*) echo "FAIL: Categories \"$(value Categories)\" lacks Education"; failures=$((failures + 1)) ;;
esac
# The comment is in Russian: Cyrillic letters, no Latin ones.
comment=$(value Comment)
letters() { printf '%s' "$comment" | { grep -oP "$1" || true; } | wc -l; }
cyrillic=$(letters '\p{Cyrillic}')
latin=$(letters '\p{Latin}')
if [ "$cyrillic" -lt 10 ] || [ "$latin" -gt 0 ]; then
    echo "FAIL: Comment \"$comment\" is not Russian"
    failures=$((failures + 1))
fi
# What Exec and Icon name is installed in the same tree.
[ -x "$1/bin/orvenna" ] || { echo "FAIL: no program at $1/bin/orvenna"; failures=$((failures + 1)); }
[ -f "$1/share/icons/hicolor/scalable/apps/orvenna.svg" ] ||
    { echo "FAIL: no icon for Icon=orvenna"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] || exit 1
echo "desktop entry: valid"
