#!/usr/bin/env bash
# What a portable program asks of the system it runs on: its shared libraries (readelf -d) are
# only those every x86-64 desktop has, and the newest glibc symbol version it needs is at most
# 2.35 (Ubuntu 22.04, Debian 12, Fedora 36 and later); it is stripped, and the file its debug
# link names lies beside it with what was stripped. Its size is told; with --max-bytes N,
# held too. With --only "LIB...", it may need those libraries alone (the menu's launcher: the C
# library).
# Usage: check_program.sh PROGRAM [--max-bytes N] [--only "LIB..."]
set -euo pipefail
usage="usage: check_program.sh PROGRAM [--max-bytes N] [--only \"LIB...\"]"
program=${1:?$usage}
shift
max_bytes=""
# glibc's own parts, and the X11, font and text libraries the build leaves to the system.
allowed="libc.so.6 libm.so.6 libdl.so.2 libpthread.so.0 librt.so.1 ld-linux-x86-64.so.2 libX11.so.6 libX11-xcb.so.1 libxcb.so.1 libfontconfig.so.1 libfreetype.so.6"
while [ $# -gt 0 ]; do
  case $1 in
    --max-bytes) max_bytes=${2:?$usage}; shift ;;
    --only) allowed=${2:?$usage}; shift ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
  shift
done
allowed=" $allowed "
fail() { echo "FAIL: $program: $*" >&2; exit 1; }
[ -f "$program" ] || fail "no such file"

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
if readelf -S --wide "$program" | grep -q '\.debug_info'; then fail "not stripped: .debug_info is in it"; fi
link=$(readelf --string-dump=.gnu_debuglink "$program" 2>/dev/null | sed -n 's/^ *\[ *0\] *//p')
[ -n "$link" ] || fail "no .gnu_debuglink"
debug=$(dirname "$program")/$link
[ -f "$debug" ] || fail "its debug link names $link, which is not beside it"
# The build compiles without -g: what gdb finds there is the symbol table, which names every
# function of a backtrace.
readelf -S --wide "$debug" 2>/dev/null | grep -q '\.symtab' || fail "$debug holds no symbol table"
echo "debugging sections: $debug"

size=$(stat -c %s "$program")
if [ -n "$max_bytes" ]; then
  echo "size: $size bytes (budget $max_bytes)"
  [ "$size" -le "$max_bytes" ] || fail "$size bytes, over the budget of $max_bytes"
else
  echo "size: $size bytes"
fi
echo "ok: $program"
