#!/usr/bin/env bash
# The Windows author tool, dravixcd-check.exe, under Wine on a disc served by a failing drive
# (slowfs, from the Linux build): each fault (a bad sector half way, data that end before the
# file's size, a file gone once opened) in each file the menu reads. Each time the tool names the
# file as Windows shows it, says "read error at byte N" (for a file gone, Wine may find it gone
# as it opens it: a read error all the same) and what the person at the menu sees,
# and still reads the rest of the disc; nothing on the disc changes. (Wine's ReadFile passes the
# drive's failure on as Windows' does; the Linux tool's table is tests/unit/faults.)
#   e2e_failing_medium.sh BUILD_WINDOWS_DIR LINUX_BUILD_DIR
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/../e2e/lib.sh"
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: e2e_failing_medium.sh BUILD_WINDOWS_DIR LINUX_BUILD_DIR}" && pwd)
slowfs=${2:-}/tests/support/slowfs/slowfs
[ -f "$build/dravixcd-check.exe" ] || e2e_fail "no $build/dravixcd-check.exe"
if [ -z "${2:-}" ] || [ ! -x "$slowfs" ] || [ ! -c /dev/fuse ] || ! command -v fusermount3 >/dev/null; then
  echo "SKIPPED: slowfs (from the Linux build) needs libfuse3-dev, fusermount3 and /dev/fuse"
  exit 0
fi
wine_run=$here/../../scripts/windows/wine-run
# shellcheck source=../support/slowfs/mount.sh
source "$here/../support/slowfs/mount.sh"

work=$(mktemp -d)
finish() {
  slowfs_unmount
  e2e_cleanup
}
# shellcheck disable=SC2064  # this test's folder, now
trap "finish; echo 'kept for a look: $work' >&2" EXIT

disc=$work/disc
mkdir -p "$disc/Menu" "$disc/Slike" "$disc/Programi" "$disc/Dokumenti"
pad() { # FILE SIZE LINE: appends LINE until FILE has SIZE bytes
  while [ "$(stat -c %s "$1")" -lt "$2" ]; do printf '%s\r\n' "$3" >>"$1"; done
}
{
  printf '[Grupa]\r\nDisk=\r\n[Disk]\r\nJPEG=\r\nBMP=\r\nWMF=\r\nProgram=\r\n'
  printf '[JPEG]\r\nNaslov=Prva\r\nPicPath=\\Slike\\prva.jpg\r\n'
  printf '[BMP]\r\nNaslov=Druga\r\nPicPath=\\Slike\\druga.bmp\r\n'
  printf '[WMF]\r\nNaslov=Treca\r\nPicPath=\\Slike\\treca.wmf\r\n'
  printf '[Program]\r\nNaslov=Program\r\nCMDPath=\\Programi\\pokreni.exe\r\nCMDParam=\\Dokumenti\\upute.txt\r\n'
} >"$disc/Menu/CDIndex.inf"
pad "$disc/Menu/CDIndex.inf" 6000 "; opis diska"
printf '[SKIN]\r\n.Pic=\\pozadina.bmp\r\n' >"$disc/Menu/DravixCD.inf"
pad "$disc/Menu/DravixCD.inf" 3000 "; izgled"
convert -size 610x400 xc:'#206030' "BMP3:$disc/Menu/pozadina.bmp"
convert -size 265x193 xc:'#3050d0' +noise Random -quality 85 "$disc/Slike/prva.jpg"
convert -size 265x193 xc:'#d03030' "BMP3:$disc/Slike/druga.bmp"
{
  printf '\xd7\xcd\xc6\x9a\x00\x00\x00\x00\x00\x00\x09\x01\xc1\x00\x60\x00\x00\x00\x00\x00\x00\x00'
  printf '\x01\x00\x09\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
  for _ in $(seq 1 400); do printf '\x07\x00\x00\x00\x1b\x04\x80\x00\x00\x01\x10\x00\x10\x00'; done
  printf '\x03\x00\x00\x00\x00\x00'
} >"$disc/Slike/treca.wmf"
head -c 20000 /dev/urandom >"$disc/Programi/pokreni.exe"
printf 'Upute\r\n' >"$disc/Dokumenti/upute.txt"
pad "$disc/Dokumenti/upute.txt" 30000 "Tekst uputa."
cp "$build/dravixcd.exe" "$disc/Menu/"
before=$(snapshot "$disc")

slowfs_mount "$slowfs" "$disc"
# shellcheck disable=SC2064
trap "finish; echo 'kept for a look: $work' >&2" EXIT
menu="Z:${SLOWFS_MOUNT//\//\\}\\Menu"

# FILE (on the disc) and what the person at the menu sees, as the tool says it.
cells=(
  "Menu/CDIndex.inf|empty tree"
  "Menu/DravixCD.inf|its own look"
  "Menu/pozadina.bmp|stops applying the skin"
  "Slike/prva.jpg|shows no picture"
  "Slike/druga.bmp|shows no picture"
  "Slike/treca.wmf|shows no picture"
  "Programi/pokreni.exe|copy the file again"
  "Dokumenti/upute.txt|cannot read it whole"
)
for fault in eio end vanish; do
  for cell in "${cells[@]}"; do
    file=${cell%%|*} sees=${cell#*|}
    half=$(($(stat -c %s "$disc/$file") / 2))
    slowfs_fault "$fault" "$file" "$half"
    rc=0
    "$wine_run" "$build/dravixcd-check.exe" "$menu" >"$work/out" 2>&1 </dev/null || rc=$?
    slowfs_command "clear $file"
    native="Z:${SLOWFS_MOUNT//\//\\}\\${file//\//\\}"
    tr -d '\r' <"$work/out" >"$work/lines"
    [ "$rc" = 1 ] || e2e_fail "$fault in $file: the tool ended with $rc: $(cat "$work/lines")"
    # A file gone once opened: Wine may meet it while it opens the file, before any read, and
    # says so as a read error of the opening.
    kind='read error at byte [0-9]+'
    [ "$fault" = vanish ] && kind='read error( at byte [0-9]+)?:'
    line=$(grep -F "$native" "$work/lines" | grep -E "error: .*$kind" | head -n1 || true)
    [ -n "$line" ] || e2e_fail "$fault in $file: no read error named: $(cat "$work/lines")"
    place=${line%%: error: *}
    grep -F "$place: " "$work/lines" | grep -qF "$sees" ||
      e2e_fail "$fault in $file: not told that the menu $sees: $(cat "$work/lines")"
    # The rest of the disc is read: the summary counts the whole tree, but where the catalogue
    # itself failed.
    if [ "$file" != Menu/CDIndex.inf ]; then
      grep -q ': 1 group, 4 items' "$work/lines" ||
        e2e_fail "$fault in $file: the rest of the disc is missing: $(tail -n1 "$work/lines")"
    fi
    echo "== $fault in $file: ${line#*read error}" | cut -c1-70
  done
done

# The menu itself, dravixcd.exe from the disc, as a person uses it: on one fault of each kind in
# the files read before its window shows and after (each Wine start takes seconds; the tool's
# table above has every cell), and with the whole medium gone once the window is up. Up past the
# splash, the tree walked and the last item opened, the window dragged, the close button: gone
# within a second, status 0, nothing printed.
e2e_start_x openbox
run_menu() {
  local label=$1 after=${2:-} pid main splash sx sy
  shift 2 || shift $#
  [ $# -gt 0 ] || set -- "$SLOWFS_MOUNT/Menu/dravixcd.exe"
  (cd / && exec "$wine_run" "$@" >"$work/stdout" 2>"$work/stderr") &
  pid=$!
  E2E_PIDS+=("$pid")
  # Past the splash by its hot zone: Wine gives the splash the keyboard only some time after it
  # shows.
  splash=$(e2e_wait_window "Dravix CD")
  main=$(e2e_wait_window "DravixCD")
  read -r sx sy < <(e2e_window_pos "$splash")
  e2e_click $((sx + 480 + 64)) $((sy + 346 + 16))
  wait_window_gone "Dravix CD"
  [ -n "$after" ] && slowfs_command "$after"
  xdotool key --delay 150 Right Down Down Down Down
  e2e_drag_title_bar "$main"
  e2e_close_within "$pid" 1000 "$label: the menu"
  [ -z "$(cat "$work/stdout")" ] || e2e_fail "$label: the menu printed: $(cat "$work/stdout")"
  echo "== menu, $label: closed and gone after $E2E_CLOSE_MS ms"
}
for cell in "eio Menu/CDIndex.inf" "end Menu/pozadina.bmp" "eio Slike/prva.jpg" \
  "vanish Slike/treca.wmf" "end Slike/druga.bmp"; do
  fault=${cell%% *} file=${cell#* }
  half=$(($(stat -c %s "$disc/$file") / 2))
  failed=$(slowfs_stat failed)
  slowfs_fault "$fault" "$file" "$half"
  run_menu "$fault in $file"
  [ "$(slowfs_stat failed)" -gt "$failed" ] || e2e_fail "$fault in $file: the fault was never met"
  slowfs_command "clear $file"
done
# The medium gone: the program comes from this machine (the tool's preview runs the menu on the
# disc's folder), as a Windows that copied it into memory at the start would have it.
run_menu "the medium gone after the start" gone "$build/dravixcd-check.exe" --preview "$menu"
slowfs_command back

slowfs_unmount
[ "$(snapshot "$disc")" = "$before" ] || e2e_fail "the disc changed"
trap finish EXIT
rm -rf "$work"
echo "== passed"
