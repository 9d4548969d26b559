# orvenna_debian_source WORKDIR PACKAGE[=VERSION]: fetches and unpacks a Debian source
# package into WORKDIR through a private apt configuration with a deb-src line for the
# archive the machine already uses; the machine's own apt configuration is left as it is.
# Sourced by the Windows build's scripts.
orvenna_debian_source() {
  local work=$1 package=$2 uri
  uri=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
  [ -n "$uri" ] || uri=$(awk '/^deb / {print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)
  [ -n "$uri" ] || uri=http://deb.debian.org/debian
  mkdir -p "$work/apt/lists/partial"
  echo "deb-src $uri bookworm main" >"$work/apt/sources.list"
  local apt_opts=(-o Dir::Etc::SourceList="$work/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
    -o Dir::State::Lists="$work/apt/lists" -o Debug::NoLocking=1)
  apt-get "${apt_opts[@]}" update -q >/dev/null
  (cd "$work" && apt-get "${apt_opts[@]}" source -q "$package" >/dev/null)
}
