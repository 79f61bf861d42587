#!/usr/bin/env bash
# Builds the Debian package of an already built tree: what `make install` puts under /usr, the
# program stripped, its documentation, and a control file whose dependencies are the run-time
# packages of the libraries the program links (dpkg-shlibdeps) and of those it opens itself
# while running (the web view's WebKitGTK and GTK, the X libraries), found by their versioned
# names, and a copyright file in Debian's machine-readable format naming the licences of the
# program and of what it carries (JUCE, the fonts). A show laptop gets it with
# `apt install ./quentaro-remote_*.deb`, no build tools.
#
#   package.sh BUILD_DIR [OUT_DIR]      prints the path of the package it wrote
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
out=$(mkdir -p "${2:-$build}" && cd "${2:-$build}" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)

umask 022
export LC_ALL=C

name=quentaro-remote
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "no project version in $build/CMakeCache.txt" >&2; exit 1; }
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)

# Dates in the package come from the last commit, so the same tree gives the same package.
if epoch=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null) && [ -n "$epoch" ]; then
    export SOURCE_DATE_EPOCH=$epoch
else
    export SOURCE_DATE_EPOCH=$(stat -c %Y "$source_dir/CMakeLists.txt")
fi

maintainer="QUENTARO Remote maintainers <maintainers@quentaro.example>"

# The libraries the program opens while running, by the names it opens them (the framework's
# web view and X11 layers); each needs its run-time package like a linked one.
opened=(
    libwebkit2gtk-4.1.so.0 libjavascriptcoregtk-4.1.so.0 libsoup-3.0.so.0 libgtk-3.so.0 libglib-2.0.so.0
    libX11.so.6 libXext.so.6 libXcursor.so.1 libXinerama.so.1 libXrender.so.1 libXrandr.so.2 libXss.so.1
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$work/root"

DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null

program="$root/usr/libexec/$name/$name"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$program"

doc="$root/usr/share/doc/$name"
mkdir -p "$doc"
# The program carries JUCE's modules and the IBM Plex faces inside it: the copyright file names
# their licences beside the program's, taken from the Debian packages they came from.
juce_dir=$(sed -n 's/^QUENTARO_JUCE_DIR:PATH=//p' "$build/CMakeCache.txt")
[ -n "$juce_dir" ] || { echo "no JUCE source in $build/CMakeCache.txt" >&2; exit 1; }
python3 "$source_dir/scripts/copyright.py" "$juce_dir" "$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y)" >"$doc/copyright"
{
    echo "$name ($version) unstable; urgency=medium"
    echo
    echo "  * QUENTARO Remote $version."
    echo
    echo " -- $maintainer  $(date -u -R -d "@$SOURCE_DATE_EPOCH")"
} | gzip -9n >"$doc/changelog.gz"

# dpkg-shlibdeps reads the package's name from a debian/control beside it.
mkdir -p "$work/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$name" "$name" >"$work/debian/control"
linked=$(cd "$work" && dpkg-shlibdeps -O -e"root/usr/libexec/$name/$name" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$linked" ] || { echo "dpkg-shlibdeps found no dependencies" >&2; exit 1; }

depends=$linked
for soname in "${opened[@]}"; do
    owner=$(dpkg-query -S "*/$multiarch/$soname" 2>/dev/null | grep -v '^diversion' | head -n 1 | cut -d: -f1)
    [ -n "$owner" ] || { echo "no installed package holds $soname" >&2; exit 1; }
    case ", $depends," in
        *", $owner "* | *", $owner,"* | *"| $owner "* | *"| $owner,"*) ;;
        *) depends="$depends, $owner" ;;
    esac
done

if grep -Eq -- '-dev( |,|$)' <<<"$depends"; then
    echo "a development package among the dependencies: $depends" >&2
    exit 1
fi

mkdir -p "$root/DEBIAN"
installed_size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
cat >"$root/DEBIAN/control" <<EOF
Package: $name
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $installed_size
Depends: $depends
Recommends: avahi-daemon
Section: sound
Priority: optional
Description: remote control for the QUENTARO show-playback host
 QUENTARO Remote finds QUENTARO hosts on the local network (DNS-SD), pairs with
 one by its four-digit PIN and mirrors its show: the song list and cue table,
 the current and next cue, the transport, marker loops and MIDI hot cues. The
 show is driven from buttons, keys and MIDI foot controllers.
EOF

(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
find "$root" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +

deb="$out/${name}_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"
