#!/usr/bin/env bash
# Makes, once, a bare Debian 12 system to try the portable programs in: debootstrap's minbase
# (no X, no Qt, no libjpeg, no D-Bus) plus the packages named, and prints its folder. Kept in a
# cache outside the work tree, named by what it holds; a second call takes no time.
# Usage: bare-root.sh NAME [PACKAGE...]
#   DRAVIX_ROOTS_CACHE   the cache (default /var/cache/dravixcd-roots)
set -euo pipefail
name=${1:?usage: bare-root.sh NAME [PACKAGE...]}
shift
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
rm -rf "$root" "$root.part"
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
