#!/usr/bin/env bash
# Builds the Debian package with CPack (into the given folder, not the build's top),
# checks its control fields, the files it holds, its changelog and copyright file, and
# unpacks it into <out>/root for the tests of the packaged program. Nothing is installed
# into the system.
# Usage: check-deb.sh <build dir> <out dir> <component id> <homepage> <size>...
set -euo pipefail
export LC_ALL=C.UTF-8
build=$1 out=$2 id=$3 homepage=$4
shift 4
rm -rf "$out"
mkdir -p "$out"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log"; echo "FAIL: cpack"; exit 1; }
debs=("$out"/orvenna_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] ||
    { ls "$out"; echo "FAIL: expected one orvenna_*.deb in $out"; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb")"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Control fields: the name, and dependencies worked out from the binary by
# dpkg-shlibdeps (Qt's widgets library, the C library) plus Qt's window-system plugins.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = orvenna ] || fail "Package is \"$(field Package)\""
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
    fail "Architecture is \"$(field Architecture)\""
depends=$(field Depends)
echo "Depends: $depends"
# Qt's print support comes in with the print module, which the program loads on first use.
# Debian 13 names libraries built for 64-bit time with "t64" (libqt6core6t64).
for library in libqt6widgets6 libqt6gui6 libqt6core6 libc6 libstdc++6 libxcb1 qt6-qpa-plugins \
    libsqlite3-0 fonts-dejavu-extra libqt6printsupport6; do
    # shellcheck disable=SC2076
    [[ ", $depends," =~ ", $library"(t64)?[\ ,] ]] || fail "Depends lacks $library"
done
# On a Wayland desktop: XWayland, which the program prefers there, or Qt's Wayland plugin.
recommends=$(field Recommends)
echo "Recommends: $recommends"
[[ ", $recommends," == *", xwayland | qt6-wayland,"* ]] ||
    fail "Recommends lacks \"xwayland | qt6-wayland\""
# Qt's own strings in Russian.
[[ ", $recommends," == *", qt6-translations-l10n,"* ]] ||
    fail "Recommends lacks qt6-translations-l10n"
[ "$(field Suggests)" = qt6-wayland ] || fail "Suggests is \"$(field Suggests)\""
# The web address the build was given, and a description that fits 80 columns.
[ "$(field Homepage)" = "$homepage" ] ||
    fail "Homepage is \"$(field Homepage)\", expected \"$homepage\""
description=$(field Description)
[ "$(wc -l <<<"$description")" -ge 3 ] || fail "the description has no extended part"
while IFS= read -r line; do
    [ ${#line} -le 80 ] || fail "a description line of ${#line} columns: \"$line\""
done <<<"$description"

# The files, as dpkg-deb lists them ("./usr/bin/orvenna" and so on).
contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
expected=(
    ./usr/bin/orvenna
    ./usr/share/orvenna/Base.db
    ./usr/lib/orvenna/plugins/orvenna_print.so
    ./usr/share/applications/orvenna.desktop
    "./usr/share/metainfo/$id.metainfo.xml"
    ./usr/share/doc/orvenna/copyright
    ./usr/share/doc/orvenna/changelog.gz
    ./usr/share/man/man1/orvenna.1.gz
    ./usr/share/man/ru/man1/orvenna.1.gz
    ./usr/share/icons/hicolor/scalable/apps/orvenna.svg
)
for size in "$@"; do
    expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/orvenna.png")
done
for path in "${expected[@]}"; do
    grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done
# Every file belongs under /usr, none is left from the build tree.
stray=$(grep -v '^\./usr/\|^\./$' <<<"$contents" || true)
[ -z "$stray" ] || fail "files outside /usr: $stray"

# The program as packaged: stripped, and not tied to the build's libraries.
dpkg-deb -x "$deb" "$out/root"
program=$out/root/usr/bin/orvenna
kind=$(file -b "$program")
[[ $kind == ELF* && $kind == *", stripped"* ]] || fail "the program is \"$kind\""
# Printing is loaded on first use from the print module; the program itself does not link it.
if readelf -d "$program" | grep NEEDED | grep -q PrintSupport; then
    fail "the program links Qt's print support: $(readelf -d "$program" | grep NEEDED)"
fi
module=$out/root/usr/lib/orvenna/plugins/orvenna_print.so
kind=$(file -b "$module")
[[ $kind == ELF*"shared object"* && $kind == *", stripped"* ]] || fail "the print module is \"$kind\""
if readelf -d "$program" | grep -E 'R(UN)?PATH' | grep -q "$build"; then
    fail "the program's library path points into the build: $(readelf -d "$program" | grep -E 'R(UN)?PATH')"
fi

# The changelog's latest entry is this package's version.
doc=$out/root/usr/share/doc/orvenna
version=$(zcat "$doc/changelog.gz" | dpkg-parsechangelog -l - -S Version 2>&1) ||
    fail "the changelog does not parse: $version"
[ "$version" = "$(field Version)" ] ||
    fail "the changelog's latest version is \"$version\", the package's \"$(field Version)\""
# The copyright file is in the machine-readable format and covers every file with the
# licence in full.
copyright=$(/usr/bin/python3 - "$doc/copyright" <<'EOF' 2>&1
import sys
from debian.copyright import Copyright
with open(sys.argv[1], encoding="utf-8") as f:
    c = Copyright(f, strict=True)
p = c.find_files_paragraph("usr/bin/orvenna")
assert p is not None and p.files == ("*",), "no paragraph for every file"
assert p.license.synopsis == "Expat", f"licence {p.license.synopsis}"
assert "Permission is hereby granted" in p.license.text, "no licence text"
assert p.copyright, "no copyright holder"
print(c.header.upstream_name, "|", p.copyright, "|", p.license.synopsis)
EOF
) || fail "the copyright file: $copyright"
echo "copyright: $copyright"

[ "$failures" -eq 0 ] || exit 1
echo "package contents:"
grep -v '/$' <<<"$contents"
