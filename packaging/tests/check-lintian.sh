#!/usr/bin/env bash
# Debian's own checker, lintian, finds nothing in the package at any level up to the
# pedantic one: no error, no warning, no informational or pedantic tag. Should the
# package ever override a tag (usr/share/lintian/overrides/orvenna), it is listed with
# its reason.
# Usage: check-lintian.sh <folder holding the one orvenna_*.deb>
set -euo pipefail
export LC_ALL=C.UTF-8
debs=("$1"/orvenna_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no orvenna_*.deb in $1"; exit 1; }
# Without the user's settings, which could hide tags. Overrides are shown as well, so
# lintian's exit status would count them: the report itself is judged instead, where
# anything but an override ("O:") and its reason ("N:") is a finding. Lintian's warning
# about running as root is left out.
report=$(lintian --no-cfg --pedantic --display-info --show-overrides --fail-on none \
    "${debs[0]}" 2>&1) || { echo "$report"; echo "FAIL: lintian could not check the package"; exit 1; }
report=$(grep -v '^running with root privileges is not recommended!$' <<<"$report" || true)
echo "lintian --pedantic --display-info $(basename "${debs[0]}"):"
echo "${report:-(nothing)}"
findings=$(grep -v '^O: \|^N: ' <<<"$report" || true)
[ -z "$findings" ] || { echo "FAIL: lintian reports the tags above"; exit 1; }
echo "lintian: clean"
