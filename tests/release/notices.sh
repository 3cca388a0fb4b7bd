#!/usr/bin/env bash
# THIRD-PARTY-NOTICES for a build's shipped programs, written by scripts/notices from their link
# maps, names every library they take code from; and the script stops at a library nobody can
# name (an object from no Debian package and no setup script), which a notices file would
# otherwise leave out without a word.
#   notices.sh PROGRAM...   (each with its link map beside it, or PROGRAM=MAP[=NAME] as
#                            scripts/notices takes it)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
notices=$here/../../scripts/notices
[ $# -gt 0 ] || { echo "usage: notices.sh PROGRAM..." >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$notices" "$work/NOTICES" "$@"
"$notices" --check "$work/NOTICES" "$@"
sed -n '/^Contents$/,/^$/p' "$work/NOTICES"

# Each library's section, with its licence: Qt's LGPL with the way to relink, libjpeg-turbo's
# required sentence, the compiler's runtime exception.
map_of() {  # SPEC: the link map scripts/notices reads for it
  local spec=$1 program=${1%%=*} rest
  if [ "$spec" != "$program" ]; then
    rest=${spec#*=}
    echo "${rest%%=*}"
  else
    echo "${program%.exe}.map"
  fi
}
for program in "$@"; do
  map=$(map_of "$program")
  # By object names, which both linkers' maps give.
  if grep -q 'qcoreapplication\.cpp\.o' "$map"; then
    grep -q 'GNU Lesser General Public License, version 3' "$work/NOTICES" || fail "Qt is linked, no LGPL"
    grep -q 'apt-get source qt6-base=' "$work/NOTICES" || fail "Qt is linked, no word of its source"
    grep -q '^Licence text: LGPL-3$' "$work/NOTICES" || fail "Qt is linked, the LGPL's text is missing"
  fi
  if grep -q 'jdhuff\.c\.o' "$map"; then
    grep -q 'based in part on the work of the Independent JPEG Group' "$work/NOTICES" ||
      fail "libjpeg-turbo is linked, its required notice is missing"
  fi
  if grep -q 'eh_personality\.o' "$map"; then
    grep -qi 'GCC RUNTIME LIBRARY EXCEPTION' "$work/NOTICES" || fail "libstdc++ is linked, no runtime exception"
  fi
done

# Taken apart: a library's file name gone from the notices is found missing ...
first=$(sed -n 's/^Linked from: \([^,]*\),.*/\1/p' "$work/NOTICES" | tail -1)
sed "s/^Linked from: $first, /Linked from: /" "$work/NOTICES" >"$work/SHORT"
if "$notices" --check "$work/SHORT" "$@" 2>"$work/err"; then
  fail "--check passed notices without $first"
fi
grep -q "$first" "$work/err" || fail "--check did not name $first: $(cat "$work/err")"

# ... and a program that takes code from a library of nowhere stops the script, naming it.
program=${1%%=*}
map=$(map_of "$1")
mkdir "$work/nowhere"
printf 'int mystery(void) { return 1; }\n' >"$work/nowhere/mystery.c"
cp "$map" "$work/with-mystery.map"
if grep -q 'Linker script and memory map' "$map"; then
  printf ' .text          0x0000000000401000       0x10 %s/nowhere/libmystery.a(mystery.o)\n' "$work" >>"$work/with-mystery.map"
else
  printf '00001000 00000010    16         %s/nowhere/mystery.obj:(.text)\n' "$work" >>"$work/with-mystery.map"
fi
if "$notices" "$work/MYSTERY" "$program=$work/with-mystery.map" 2>"$work/err"; then
  fail "scripts/notices wrote notices for a program with a library of nowhere in it"
fi
grep -q "mystery" "$work/err" || fail "scripts/notices failed without naming the library: $(cat "$work/err")"
[ ! -e "$work/MYSTERY" ] || fail "scripts/notices left notices behind after failing"
echo "ok: the notices name every library of $(for p in "$@"; do basename "${p%%=*}"; done | tr '\n' ' ')"
