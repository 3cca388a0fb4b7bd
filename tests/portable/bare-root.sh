#!/usr/bin/env bash
# Makes, once, a bare Debian 12 system to try the portable programs in, and prints its folder:
# debootstrap's minbase (no X, no Qt, no libjpeg, no D-Bus) plus, by NAME:
#   x11    the X11 and font libraries every desktop has, and one font;
#   a11y   the same with libdbus and the accessibility bus (at-spi2-core).
# Kept in a cache outside the work tree, named by what it holds; a second call takes no time.
# Usage: bare-root.sh x11|a11y
#   DRAVIX_ROOTS_CACHE   the cache (default /var/cache/dravixcd-roots)
set -euo pipefail
name=${1:?usage: bare-root.sh x11|a11y}
x11=(libx11-6 libx11-xcb1 libxcb1 libfontconfig1 libfreetype6 fonts-dejavu-core)
case $name in
  x11) set -- "${x11[@]}" ;;
  a11y) set -- "${x11[@]}" libdbus-1-3 at-spi2-core ;;
  *) echo "usage: bare-root.sh x11|a11y" >&2; exit 2 ;;
esac
packages=$(printf '%s\n' "$@" | sort | tr '\n' ',' | sed 's/,$//')
hash=$( (echo "$packages"; cat "$0") | sha256sum | cut -c1-10)
cache=${DRAVIX_ROOTS_CACHE:-/var/cache/dravixcd-roots}
root=$cache/$name-bookworm-$hash
if [ -f "$root/.complete" ]; then
  echo "$root"
  exit 0
fi
if ! command -v debootstrap >/dev/null; then
  apt-get update >&2 && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends debootstrap >&2
fi
# The mirror this machine's own packages come from.
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" { print $2; exit }' /etc/apt/sources.list)
# This root made by an older recipe, or left half made.
rm -rf "$cache/$name"-bookworm-*
mkdir -p "$cache"
echo "bare-root: making $name (debootstrap minbase bookworm, then apt-get install ${packages:-nothing})" >&2
debootstrap --variant=minbase bookworm "$root.part" "$mirror" >"$cache/$name.log" 2>&1 ||
  { tail -30 "$cache/$name.log" >&2; exit 1; }
# The packages through the root's own apt, which orders their configuration as a system does
# (debootstrap's --include does not, for at-spi2-core's dependencies).
if [ -n "$packages" ]; then
  unshare --mount --propagation private -- sh -c 'mount -t proc proc "$0/proc" &&
    chroot "$0" apt-get update && DEBIAN_FRONTEND=noninteractive chroot "$0" apt-get install -y \
      --no-install-recommends "$@"' "$root.part" "$@" >>"$cache/$name.log" 2>&1 ||
    { tail -30 "$cache/$name.log" >&2; exit 1; }
fi
# Nothing of the downloaded packages is needed once they are installed.
rm -rf "$root.part"/var/cache/apt/archives/*.deb "$root.part"/var/lib/apt/lists/*
mv "$root.part" "$root"
touch "$root/.complete"
echo "$root"
