#!/usr/bin/env bash
# Runs a command in a Debian 13 root (Qt 6.8, GCC 14) with this clone mounted at the same
# path, in namespaces of its own: its X servers, buses and compositors never meet this
# machine's, and it has no network. Makes the root first if it is missing (with mmdebstrap,
# from the archive this machine uses, with the packages scripts/setup.sh names for Debian 13),
# and installs what setup.sh names and the root lacks. Run as root.
#
#   bash scripts/debian13.sh [command...]     by default an interactive shell
#   bash scripts/debian13.sh bash scripts/debian13-stage.sh     CI's Debian 13 stage
#
# The root lies in ORVENNA_DEBIAN13_ROOT (/var/cache/orvenna/trixie-root); the clone's build
# directories inside are the root's own (/var/cache/orvenna-build/<the clone's path> there),
# so the builds of the two releases never mix, nor those of clones at other paths.
set -euo pipefail
clone=$(cd "$(dirname "$0")/.." && pwd)
root=${ORVENNA_DEBIAN13_ROOT:-/var/cache/orvenna/trixie-root}
[ "$(id -u)" -eq 0 ] || {
  echo "scripts/debian13.sh: run as root (it makes a root and mounts in namespaces)" >&2
  exit 1
}

repository=$(cd "$clone" && git rev-parse --path-format=absolute --git-common-dir 2>/dev/null || true)

# The Debian archive this machine installs from.
archive() {
  local uri
  uri=$(sed -n 's/^URIs: *\(http[^ ]*\/debian\)\/\?$/\1/p' /etc/apt/sources.list.d/*.sources \
    2>/dev/null | head -1)
  [ -n "$uri" ] || uri=$(sed -n 's/^deb \+\(http[^ ]*\/debian\)\/\? .*/\1/p' \
    /etc/apt/sources.list 2>/dev/null | head -1)
  echo "${uri:-http://deb.debian.org/debian}"
}

packages() {
  (
    ORVENNA_DEBIAN_RELEASE=13
    source "$clone/scripts/setup.sh"
    echo "${orvenna_packages_run[@]}" "${orvenna_packages_test[@]}" git ccache
  )
}

if [ ! -x "$root/usr/bin/apt-get" ]; then
  command -v mmdebstrap >/dev/null || {
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends mmdebstrap
  }
  mirror=$(archive)
  echo "Making the Debian 13 root in $root from $mirror"
  rm -rf "$root.new"
  mkdir -p "$(dirname "$root")"
  # Unpacked without a sync after each file: a root half made is thrown away anyway.
  mmdebstrap --variant=apt --include="$(packages | tr ' ' ',')" \
    --aptopt='APT::Install-Recommends "false"' --dpkgopt=force-unsafe-io \
    --dpkgopt='path-exclude=/usr/share/doc/*' --dpkgopt='path-include=/usr/share/doc/*/copyright' \
    trixie "$root.new" \
    "deb $mirror trixie main" "deb $mirror trixie-updates main" \
    "deb ${mirror%/debian}/debian-security trixie-security main"
  mv "$root.new" "$root"
fi

# The clone's build directories inside are the root's own, a set for each clone path: a
# build directory knows the source folder it was configured for.
builds=/var/cache/orvenna-build/$(printf %s "$clone" | tr -c 'A-Za-z0-9._-' _)
# Those made when every clone shared one set move into their clone's set.
shared=$root/var/cache/orvenna-build
if [ ! -d "$root$builds" ] &&
  grep -qsx "CMAKE_HOME_DIRECTORY:INTERNAL=$clone" "$shared/build/CMakeCache.txt"; then
  mkdir -p "$root$builds"
  for dir in build build-asan build-fuzz; do
    [ ! -d "$shared/$dir" ] || mv "$shared/$dir" "$root$builds/$dir"
  done
fi

# enter <with network: yes|no> command...: the root in new mount and PID namespaces (and
# a network namespace of its own unless asked), with /proc, /sys, a /dev of its own with a
# new pseudo-terminal instance, /dev/shm, /tmp and /run, this clone, then pivot_root.
enter() {
  local network=$1
  shift
  local flags=(--mount --pid --fork --propagation private)
  [ "$network" = yes ] || flags+=(--net)
  unshare "${flags[@]}" bash -c "$inside" enter "$root" "$clone" "$repository" "$builds" \
    "$network" "$@"
}
inside=$(
  cat <<'INSIDE'
set -euo pipefail
root=$1 clone=$2 repository=$3 builds=$4 network=$5
shift 5
mount --bind "$root" "$root"
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys" 2>/dev/null || mount --rbind /sys "$root/sys"
mount -t tmpfs -o mode=755,size=64m orvenna-dev "$root/dev"
for node in null zero full random urandom tty; do
  touch "$root/dev/$node"
  mount --bind "/dev/$node" "$root/dev/$node"
done
mkdir -p "$root/dev/pts" "$root/dev/shm"
mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$root/dev/pts"
ln -s pts/ptmx "$root/dev/ptmx"
ln -s /proc/self/fd "$root/dev/fd"
mount -t tmpfs -o mode=1777 orvenna-shm "$root/dev/shm"
mount -t tmpfs -o mode=1777 orvenna-tmp "$root/tmp"
mount -t tmpfs -o mode=755 orvenna-run "$root/run"
if [ "$network" = yes ]; then
  cp -L /etc/resolv.conf "$root/run/resolv.conf" 2>/dev/null || true
  [ -e "$root/etc/resolv.conf" ] || touch "$root/etc/resolv.conf"
  mount --bind "$root/run/resolv.conf" "$root/etc/resolv.conf" 2>/dev/null || true
fi
mkdir -p "$root$clone"
mount --bind "$clone" "$root$clone"
# A worktree's repository lies elsewhere: it is there too, read only.
if [ -n "$repository" ] && [ "${repository#"$clone"/}" = "$repository" ]; then
  mkdir -p "$root$repository"
  mount --bind "$repository" "$root$repository"
  mount -o remount,bind,ro "$root$repository"
fi
# The clone's build directories are the root's own.
for dir in build build-asan build-fuzz; do
  mkdir -p "$root$builds/$dir" "$clone/$dir"
  mount --bind "$root$builds/$dir" "$root$clone/$dir"
done
mkdir -p "$root/.old-root"
cd "$root"
pivot_root . .old-root
umount -l /.old-root
rmdir /.old-root
cd "$clone"
export HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
unset XDG_RUNTIME_DIR DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY
[ $# -gt 0 ] || set -- bash -i
exec "$@"
INSIDE
)

# What setup.sh names and the root lacks is downloaded first, with the network.
enter yes bash -c 'source scripts/setup.sh && orvenna_install "${orvenna_packages_run[@]}" \
  "${orvenna_packages_test[@]}" && orvenna_install git ccache'
enter no "$@"
