#!/usr/bin/env bash
# What a portable program asks of the system it runs on: its shared libraries (readelf -d) are
# only those every x86-64 desktop has, and the newest glibc symbol version it needs is at most
# 2.35 (Ubuntu 22.04, Debian 12, Fedora 36 and later). With --max-bytes N, its size is held too.
# Usage: check_program.sh PROGRAM [--max-bytes N]
set -euo pipefail
program=${1:?usage: check_program.sh PROGRAM [--max-bytes N]}
max_bytes=${3:-}
fail() { echo "FAIL: $program: $*" >&2; exit 1; }
[ -f "$program" ] || fail "no such file"

# glibc's own parts, and the X11, font and text libraries the build leaves to the system.
allowed=" libc.so.6 libm.so.6 libdl.so.2 libpthread.so.0 librt.so.1 ld-linux-x86-64.so.2 libX11.so.6 libX11-xcb.so.1 libxcb.so.1 libfontconfig.so.1 libfreetype.so.6 "
needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ -n "$needed" ] || fail "readelf found no NEEDED entries (not a dynamic program?)"
for lib in $needed; do
  [[ $allowed == *" $lib "* ]] || fail "needs $lib, which a bare desktop may not have (needs: $(echo $needed))"
done
echo "needs: $(echo $needed)"

# The highest GLIBC_x.y among the versions it references.
newest=$(readelf -V --wide "$program" | grep -o 'Name: GLIBC_[0-9.]*' | sed 's/Name: GLIBC_//' | sort -V | tail -1)
[ -n "$newest" ] || fail "no glibc symbol versions found"
[ "$(printf '%s\n2.35\n' "$newest" | sort -V | tail -1)" = 2.35 ] ||
  fail "needs glibc $newest; at most 2.35 is allowed: $(readelf -V --wide "$program" | grep -o "Name: GLIBC_$newest" | head -1)"
echo "newest glibc symbol version: $newest"

# Stripped, with the link to its debugging sections beside it.
readelf -S --wide "$program" | grep -q '\.gnu_debuglink' || fail "no .gnu_debuglink"
if readelf -S --wide "$program" | grep -q '\.debug_info'; then fail "not stripped: .debug_info is in it"; fi
[ -f "$program.debug" ] || fail "no $program.debug beside it"

if [ -n "$max_bytes" ]; then
  size=$(stat -c %s "$program")
  echo "size: $size bytes (budget $max_bytes)"
  [ "$size" -le "$max_bytes" ] || fail "$size bytes, over the budget of $max_bytes"
fi
echo "ok: $program"
