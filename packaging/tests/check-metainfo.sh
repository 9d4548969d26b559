#!/usr/bin/env bash
# The installed AppStream metadata passes appstreamcli's validation (without the
# network: the screenshot's address is not fetched), and it describes the program,
# names its desktop entry and shows a screenshot.
# Usage: check-metainfo.sh <prefix> <component id>
set -euo pipefail
export LC_ALL=C.UTF-8
prefix=$1 id=$2
metainfo=$prefix/share/metainfo/$id.metainfo.xml
[ -f "$metainfo" ] || { echo "FAIL: no metadata at $metainfo"; exit 1; }

# Errors and warnings fail the validation; infos and pedantic notes would pass it,
# so the report must be free of those too. The developer is named as AppStream 1.0 has
# it (<developer>); AppStream before 1.0 (Debian 12's 0.16) does not know the tag yet,
# and notes only that.
report=$(appstreamcli validate --no-net --no-color --pedantic "$metainfo" 2>&1) ||
    { echo "$report"; echo "FAIL: appstreamcli validate"; exit 1; }
version=$(appstreamcli --version | grep -Eo '[0-9]+\.[0-9.]+' | head -1)
if [ "${version%%.*}" -lt 1 ]; then
    report=$(printf '%s\n' "$report" | grep -Ev '^I: [^ ]+ unknown-tag developer$' || true)
fi
if printf '%s\n' "$report" | grep -Eq '^[IPWE]: '; then
    echo "$report"
    echo "FAIL: appstreamcli validate reports issues"
    exit 1
fi

# The metadata as a whole tree: the desktop entry it names must be installed beside it.
report=$(appstreamcli validate-tree --no-net --no-color "$prefix" 2>&1) ||
    { echo "$report"; echo "FAIL: appstreamcli validate-tree"; exit 1; }

failures=0
need() { # need <description> <extended regular expression>
    if ! grep -Eq "$2" "$metainfo"; then
        echo "FAIL: the metadata lacks $1"
        failures=$((failures + 1))
    fi
}
need "its id" "<id>$id</id>"
need "the desktop entry" '<launchable type="desktop-id">orvenna\.desktop</launchable>'
need "a description" '<description>'
need "a Russian description" '<p xml:lang="ru">'
need "a screenshot" '<screenshot type="default">'
need "the screenshot's image" '<image>https?://[^<]+\.png</image>'
need "the project's licence" '<project_license>MIT</project_license>'
[ -f "$prefix/share/applications/orvenna.desktop" ] ||
    { echo "FAIL: the desktop entry the metadata names is not installed"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] || exit 1
echo "metadata: valid"
