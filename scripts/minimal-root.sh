#!/usr/bin/env bash
# Makes, once per machine, a minimal Debian 12 root (debootstrap, variant minbase) for the test
# that installs the package with apt-get where nothing else is installed
# (tests/app/MinimalRootTest.cpp), and downloads into the root's APT cache every package the
# package's Depends need. The test then installs with `apt-get install --no-download` inside
# a network namespace of its own: all the downloading happens here, before the tests.
#
# The root lives outside the source tree (QUENTARO_TEST_CACHE, /var/cache/quentaro-remote-tests
# unless set), so every clone and build on the machine shares it; later runs reuse it and
# download only when the package's Depends line has changed. The mirror is the one this
# machine's APT sources use (scripts/debian-mirror.sh).
#
# Where debootstrap or the mirror is not available, this says why, writes the reason into
# ROOT.unavailable (the test skips with it) and exits 0 without a root.
#
#   minimal-root.sh BUILD_DIR     BUILD_DIR/minimal-root then links to the root
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)

suite=bookworm
cache=${QUENTARO_TEST_CACHE:-/var/cache/quentaro-remote-tests}
root=$cache/$suite-minbase
reason=$root.unavailable      # why there is no usable root
satisfied=$root.depends       # the Depends line whose packages the root's cache holds

export LC_ALL=C

# The test finds the root (and the reason when there is none) through the build folder.
ln -sfn "$root" "$build/minimal-root"

unavailable()
{
    echo "minimal root: $*" >&2
    if mkdir -p "$cache" 2>/dev/null; then echo "$*" >"$reason"; fi
    exit 0
}

[ "$(id -u)" -eq 0 ] || unavailable "making a Debian root with debootstrap needs root"
command -v debootstrap >/dev/null || unavailable "debootstrap is not installed (scripts/install-packages.sh installs it)"
mkdir -p "$cache"

# Two builds on the machine may set up at once; the second waits and finds the work done.
exec 9>"$cache/lock"
flock 9

mirror=$("$here/debian-mirror.sh" 2>&1) || unavailable "no Debian mirror: $mirror"
log=$(mktemp)
pkgdir=$(mktemp -d)
trap 'rm -rf "$log" "$pkgdir"' EXIT

# Runs a command inside the root in a mount namespace of its own, with the machine's name
# service and /proc (apt reads it) mounted there: the mounts end with the command, so the
# cached root never keeps one, even when this script is killed.
in_root()
{
    unshare --mount --propagation private sh -c '
        root=$1; shift
        mount -t proc proc "$root/proc"
        mount --bind /etc/resolv.conf "$root/etc/resolv.conf"
        exec chroot "$root" "$@"' sh "$root" "$@"
}

if [ ! -d "$root" ]; then
    echo "minimal root: debootstrap $suite (minbase) into $root from $mirror" >&2
    rm -rf "$root.partial"
    mkdir -p "$cache/debootstrap-debs"
    # An earlier attempt's downloads are kept in --cache-dir, so a retry fetches only the rest.
    if ! debootstrap --variant=minbase --cache-dir="$cache/debootstrap-debs" \
        "$suite" "$root.partial" "$mirror" >"$log" 2>&1; then
        rm -rf "$root.partial"
        unavailable "debootstrap $suite from $mirror failed: $(tail -n 3 "$log" | tr '\n' ' ')"
    fi
    # No init runs in the root: package scripts must not try to start services in it.
    printf '#!/bin/sh\nexit 101\n' >"$root.partial/usr/sbin/policy-rc.d"
    chmod 755 "$root.partial/usr/sbin/policy-rc.d"
    # The resolv.conf debootstrap copied names this machine's resolver; in_root mounts the
    # current one over an empty file instead, and the test's root has no network at all.
    : >"$root.partial/etc/resolv.conf"
    mv "$root.partial" "$root"
    rm -f "$satisfied"
fi

# The package's Depends line, from the package itself as make package writes it.
deb=$("$here/package.sh" "$build" "$pkgdir")
depends=$(dpkg-deb -f "$deb" Depends)
[ -n "$depends" ] || { echo "minimal root: no Depends in $deb" >&2; exit 1; }

if [ -f "$satisfied" ] && [ "$(cat "$satisfied")" = "$depends" ] && [ ! -e "$reason" ]; then
    echo "minimal root: $root holds what the package needs" >&2
    exit 0
fi

# Only Depends (no Recommends), as the test installs: what the package's Depends name must be enough.
echo "minimal root: downloading what the package's Depends need into $root" >&2
echo "deb $mirror $suite main" >"$root/etc/apt/sources.list"
if ! in_root apt-get -q update >"$log" 2>&1 \
    || ! in_root apt-get -q satisfy -y --download-only --no-install-recommends "$depends" >>"$log" 2>&1; then
    cat "$log" >&2
    unavailable "could not download the packages the Depends line needs from $mirror: $(grep -E '^(E|W):' "$log" | head -n 3 | tr '\n' ' ')"
fi
# Package files the mirror no longer offers (an earlier Depends line's, since updated) go.
in_root apt-get -q autoclean >/dev/null 2>&1 || true

echo "$depends" >"$satisfied"
rm -f "$reason"
echo "minimal root: ready ($(du -sh "$root" | cut -f1))" >&2
