#!/usr/bin/env bash
# The packaged program and the tools the build runs carry the hardening that the flags
# of dpkg-buildflags give (PIE, stack protector, fortify, RELRO, immediate binding), as
# hardening-check reads it from the binaries.
# Usage: check-hardening.sh <packaged program> <built program> [<build tool>...]
# The built program is the packaged one before stripping, with its debug information.
set -euo pipefail
export LC_ALL=C.UTF-8
packaged=$1 built=$2
shift 2
failures=0

# Control-flow protection is left out: Debian 12's dpkg-buildflags gives none, and where
# Debian 13's gives -fcf-protection hardening-check finds none in Debian's own binaries
# either (/usr/bin/ls). Branch protection, which Debian 13's hardening-check looks for,
# is arm64's, required only where dpkg-buildflags gives it (Debian 12's does not know it).
options=(--nocfprotection)
help=$(hardening-check --help 2>&1 || true)
if [[ $help == *--nobranchprotection* ]] &&
    [[ " $(dpkg-buildflags --get CXXFLAGS) " != *" -mbranch-protection"* ]]; then
    options+=(--nobranchprotection)
fi

# check <binary> <the same binary unstripped>
check() {
    local report status=0
    report=$(hardening-check "${options[@]}" "$1" 2>&1) || status=$?
    echo "$report"
    [ "$status" -eq 0 ] && return 0
    # hardening-check looks for calls to glibc's checking functions. Where the compiler
    # proved every call safe there is none, and it reports "only unprotected functions",
    # a false alarm its manual describes. The build's fortify headers are then looked for
    # in the binary's debug information: they are there only if it was built with fortify.
    local failed
    failed=$(grep -E '^ [^:]+: no\b' <<<"$report" | grep -v '(ignored)$' || true)
    if [ "$failed" = " Fortify Source functions: no, only unprotected functions found!" ] &&
        readelf --debug-dump=line "$2" 2>/dev/null | grep -E '\b(string_fortified|stdio2)\.h\b' >/dev/null; then
        echo " (fortify is applied, for glibc's fortify headers are in its debug" \
            "information; no call is left that fortify could check when run)"
        return 0
    fi
    echo "FAIL: $1 lacks the hardening above"
    failures=$((failures + 1))
}

# The unstripped program is the packaged one: the same build id.
build_id() { readelf -n "$1" | sed -n 's/^ *Build ID: //p'; }
[ -n "$(build_id "$built")" ] && [ "$(build_id "$built")" = "$(build_id "$packaged")" ] ||
    { echo "FAIL: $built is not the build of $packaged"; exit 1; }
check "$packaged" "$built"
for tool in "$@"; do
    check "$tool" "$tool"
done
[ "$failures" -eq 0 ] || exit 1
echo "hardening: all binaries pass"
