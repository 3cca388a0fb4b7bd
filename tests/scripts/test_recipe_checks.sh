#!/usr/bin/env bash
# The checks the static Qt recipes (scripts/setup-windows, scripts/setup-portable) make on a
# source before building it: a patch that no longer applies is named, with the version of the
# source it was tried on, and leaves the source as it was; a Qt of another minor version than
# the recipes are written for is refused, naming both.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/lib/debian-source.sh
source "$here/../../scripts/lib/debian-source.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

source_tree() {  # $1 folder: a source package of version 1.2-3 with one file
  mkdir -p "$1/debian"
  printf 'one\ntwo\nthree\n' >"$1/lines.txt"
  cat >"$1/debian/changelog" <<'LOG'
demo (1.2-3) unstable; urgency=medium

  * A source to patch.

 -- Nobody <nobody@example.org>  Mon, 04 Jan 2027 00:00:00 +0000
LOG
}
# A patch that changes line $2 to $3 of lines.txt, written against a file whose lines are $4.
patch_file() {  # $1 patch, $2 old line, $3 new line, $4 the lines it expects (a printf format)
  mkdir -p "$work/p/a" "$work/p/b"
  printf "$4" >"$work/p/a/lines.txt"
  sed "s/^$2\$/$3/" "$work/p/a/lines.txt" >"$work/p/b/lines.txt"
  printf 'Why the change is made.\n\n' >"$1"
  (cd "$work/p" && diff -u a/lines.txt b/lines.txt >>"$1" || true)
  rm -rf "$work/p"
}

patch_file "$work/01-applies.patch" two TWO 'one\ntwo\nthree\n'
patch_file "$work/02-written-for-another.patch" four FOUR 'one\nthree\nfour\n'
patch_file "$work/03-after-the-first.patch" TWO 2 'one\nTWO\nthree\n'

# Patches apply in order, each on what those before it made.
source_tree "$work/good"
if ! err=$(apply_patches demo "$work/good" "$work/01-applies.patch" "$work/03-after-the-first.patch" 2>&1); then
  fail "patches that apply were refused: $err"
fi
[ "$(cat "$work/good/lines.txt")" = "$(printf 'one\n2\nthree')" ] || fail "the patches were not applied in order"

# One that does not apply is named with the version, and changes nothing.
source_tree "$work/stale"
if err=$(apply_patches demo "$work/stale" "$work/02-written-for-another.patch" "$work/01-applies.patch" 2>&1); then
  fail "a patch that does not apply was taken"
fi
grep -q "02-written-for-another.patch does not apply to demo 1.2-3" <<<"$err" ||
  fail "the message does not name the patch and the version: $err"
grep -q "01-applies" <<<"$err" && fail "a patch after the refused one was tried: $err"
[ "$(cat "$work/stale/lines.txt")" = "$(printf 'one\ntwo\nthree')" ] || fail "the refused patch changed the source"
[ -z "$(find "$work/stale" -name '*.rej' -o -name '*.orig')" ] || fail "the refused patch left files behind"

# The Qt the recipes are written for, and others.
for case in "$QT_WRITTEN_FOR.2:0" "$QT_WRITTEN_FOR.0:0" "6.40.1:1" "6.5.1:1" "5.15.8:1" ":1"; do
  version=${case%:*} want=${case##*:}
  rm -rf "$work/qt" && mkdir -p "$work/qt"
  [ -n "$version" ] && printf 'set(QT_REPO_MODULE_VERSION "%s")\nset(QT_REPO_DEPENDENCIES "")\n' \
    "$version" >"$work/qt/.cmake.conf"
  got=0
  err=$(check_qt_version "$work/qt" 2>&1) || got=1
  [ "$got" = "$want" ] || fail "Qt '$version': $([ "$want" = 1 ] && echo taken || echo refused) ($err)"
  if [ "$want" = 1 ] && [ -n "$version" ]; then
    grep -q "Qt $version;.*written for Qt $QT_WRITTEN_FOR" <<<"$err" ||
      fail "the message for Qt $version does not name both versions: $err"
  fi
done

[ "$fails" = 0 ] && echo "recipe checks: all hold"
exit "$fails"
