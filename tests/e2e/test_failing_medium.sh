#!/usr/bin/env bash
# The menu run from a failing drive (slowfs): each fault a medium makes (a bad sector half way
# through a file, data that end before the file's size, a file gone once opened) in each file
# the menu reads (the catalogue, the skin, the skin's picture, an item's JPEG, BMP and metafile
# pictures, the program and the document an item opens), one run of the menu for each; then the
# whole medium gone while the menu is up. In every run the window comes up, goes past the splash,
# selects every item and opens the last, moves by its title bar, and closes within a second with
# status 0, printing nothing; and nothing on the disc changes. What the author tool says of the
# same cells: tests/unit/faults/FaultTableTest.cpp.
# Usage: test_failing_medium.sh BUILD_DIR [MENU_PROGRAM]
# BUILD_DIR gives slowfs (and the menu, unless MENU_PROGRAM names another build's, such as the
# portable one).
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/lib.sh"

build=$(cd "${1:?usage: test_failing_medium.sh BUILD_DIR}" && pwd)
slowfs=$build/tests/support/slowfs/slowfs
if [ ! -x "$slowfs" ] || [ ! -c /dev/fuse ] || ! command -v fusermount3 >/dev/null; then
  echo "SKIPPED: slowfs needs libfuse3-dev, fusermount3 and /dev/fuse"
  exit 77
fi
menu=${2:-$build/dravixcd}
[ -x "$menu" ] || e2e_fail "no $menu"
# shellcheck source=../support/slowfs/mount.sh
source "$(dirname "$0")/../support/slowfs/mount.sh"

work=$(mktemp -d)
finish() { slowfs_finish "back"; }
# shellcheck disable=SC2064  # this test's folder, now
trap "finish; echo 'kept for a look: $work' >&2" EXIT

# ---- the disc: one group of four items (JPEG, BMP and metafile pictures; a program with a
# document), a skin with a picture of its own ------------------------------------------------

disc=$work/disc out=$work/out
mkdir -p "$disc/Menu" "$disc/Slike" "$disc/Programi" "$disc/Dokumenti" "$out" "$work/bin"
pad() { # FILE SIZE LINE: appends LINE until FILE has SIZE bytes
  while [ "$(stat -c %s "$1")" -lt "$2" ]; do printf '%s\r\n' "$3" >>"$1"; done
}
{
  printf '[Grupa]\r\nDisk=\r\n[Disk]\r\nJPEG=\r\nBMP=\r\nWMF=\r\nProgram=\r\n'
  printf '[JPEG]\r\nNaslov=Prva\r\nPicPath=\\Slike\\prva.jpg\r\n'
  printf '[BMP]\r\nNaslov=Druga\r\nPicPath=\\Slike\\druga.bmp\r\n'
  printf '[WMF]\r\nNaslov=Treca\r\nPicPath=\\Slike\\treca.wmf\r\n'
  printf '[Program]\r\nNaslov=Program\r\nCMDPath=\\Programi\\pokreni.sh\r\nCMDParam=\\Dokumenti\\upute.txt\r\n'
} >"$disc/Menu/CDIndex.inf"
pad "$disc/Menu/CDIndex.inf" 6000 "; opis diska"
printf '[SKIN]\r\n.Pic=\\pozadina.bmp\r\n' >"$disc/Menu/DravixCD.inf"
pad "$disc/Menu/DravixCD.inf" 3000 "; izgled"
convert -size 610x400 xc:'#206030' "BMP3:$disc/Menu/pozadina.bmp"
convert -size 265x193 xc:'#3050d0' +noise Random -quality 85 "$disc/Slike/prva.jpg"
convert -size 265x193 xc:'#d03030' "BMP3:$disc/Slike/druga.bmp"
# A placeable WMF: a filled rectangle, repeated so that the file has some length.
{
  printf '\xd7\xcd\xc6\x9a\x00\x00\x00\x00\x00\x00\x09\x01\xc1\x00\x60\x00\x00\x00\x00\x00\x00\x00'
  printf '\x01\x00\x09\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
  for _ in $(seq 1 400); do printf '\x07\x00\x00\x00\x1b\x04\x80\x00\x00\x01\x10\x00\x10\x00'; done
  printf '\x03\x00\x00\x00\x00\x00'
} >"$disc/Slike/treca.wmf"
printf '#!/bin/sh\necho "$@" >>"%s/launched"\nexit 0\n' "$out" >"$disc/Programi/pokreni.sh"
pad "$disc/Programi/pokreni.sh" 20000 "# ................................"
chmod 755 "$disc/Programi/pokreni.sh"
printf 'Upute\n' >"$disc/Dokumenti/upute.txt"
pad "$disc/Dokumenti/upute.txt" 30000 "Tekst uputa."
e2e_put_menu "$menu" "$disc/Menu/dravixcd"
# The desktop's opener, should anything go to it, writes down what it was given.
printf '#!/bin/sh\necho "$@" >>"%s/opener.log"\n' "$out" >"$work/bin/xdg-open"
chmod 755 "$work/bin/xdg-open"
before=$(snapshot "$disc")

slowfs_mount "$slowfs" "$disc"
# slowfs_mount put its own trap in place of ours.
# shellcheck disable=SC2064
trap "finish; echo 'kept for a look: $work' >&2" EXIT
e2e_start_x openbox

# One run of the menu: up, COMMAND (if any) sent to the drive, past the splash, every item
# selected and the last one opened, a drag of the title bar, and the close. LABEL names it; the
# menu is the one on the disc.
run_menu() {
  local label=$1 after=${2:-} pid main
  (cd / && exec env PATH="$work/bin:$PATH" "$SLOWFS_MOUNT/Menu/dravixcd" >"$work/stdout" 2>"$work/stderr") &
  pid=$!
  E2E_PIDS+=("$pid")
  main=$(e2e_enter_past_splash)
  # Started from the medium, the menu goes on from a copy of itself in memory.
  local exe
  exe=$(readlink "/proc/$pid/exe" || true)
  [[ $exe == /memfd:dravixcd* ]] || e2e_fail "$label: the menu runs from $exe, not from memory"
  [ -n "$after" ] && slowfs_command "$after"
  xdotool key --delay 100 Right Down Down Down Down Return
  e2e_drag_title_bar "$main"
  e2e_close_within "$pid" 1000 "$label: the menu"
  [ -z "$(cat "$work/stdout" "$work/stderr")" ] ||
    e2e_fail "$label: the menu printed: $(cat "$work/stdout" "$work/stderr")"
  echo "== $label: closed and gone after $E2E_CLOSE_MS ms"
}

files=(Menu/CDIndex.inf Menu/DravixCD.inf Menu/pozadina.bmp Slike/prva.jpg Slike/druga.bmp
  Slike/treca.wmf Programi/pokreni.sh Dokumenti/upute.txt)
for fault in eio end vanish; do
  for file in "${files[@]}"; do
    half=$(($(stat -c %s "$disc/$file") / 2))
    # Of the program the menu reads its first bytes alone, to tell how to start it: the fault
    # lies there. (One further on would meet the shell that runs it, not the menu.)
    [ "$file" = Programi/pokreni.sh ] && half=100
    failed=$(slowfs_stat failed)
    slowfs_fault "$fault" "$file" "$half"
    rm -f "$out/launched" "$out/opener.log"
    run_menu "$fault in $file"
    # The item opened as ever, but where the tree is empty (no catalogue) or the program itself
    # could not be read: then nothing at all is started.
    case $file in
      Menu/CDIndex.inf | Programi/pokreni.sh)
        if [ -e "$out/launched" ] || [ -e "$out/opener.log" ]; then
          e2e_fail "$fault in $file: something was started: $(cat "$out"/* 2>/dev/null)"
        fi ;;
      *)
        for _ in $(seq 1 50); do [ -s "$out/launched" ] && break; sleep 0.1; done
        [ "$(cat "$out/launched" 2>/dev/null)" = "$SLOWFS_MOUNT/Dokumenti/upute.txt" ] ||
          e2e_fail "$fault in $file: the item's program did not run with its document" ;;
    esac
    # The fault must have been met, or the run proved nothing; but the menu reads nothing of a
    # document: the program it opens with it does.
    case $file in
      Dokumenti/*) ;;
      *) [ "$(slowfs_stat failed)" -gt "$failed" ] ||
        e2e_fail "$fault in $file: the fault was never met" ;;
    esac
    slowfs_command "clear $file"
  done
done

# The whole medium gone once the window is up: nothing more can be read, and nothing hangs, and
# the menu runs on from the copy of itself it made in memory at start (a program that must read
# its pages again from a medium that went dies of SIGBUS).
run_menu "the medium gone after the start" gone

slowfs_command back

slowfs_unmount
[ "$(snapshot "$disc")" = "$before" ] || e2e_fail "the disc changed"

trap finish EXIT
rm -rf "$work"
echo "== passed"
