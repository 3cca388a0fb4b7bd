#!/usr/bin/env bash
# The author's live preview of the Windows tool, dravixcd-check.exe --preview, under Wine on a
# virtual screen: the problems window beside the menu, never over it; the chosen item's title
# saved anew (by rename, as sed and most editors save) shown in place, the item still chosen;
# a line the menu passes over listed, and Enter on it starting the author's editor (a recorder
# named vim.exe) with the line and the file; an emptied catalogue leaving the last good state.
#   e2e_preview.sh BUILD_WINDOWS_DIR
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/../e2e/lib.sh"
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: e2e_preview.sh BUILD_WINDOWS_DIR}" && pwd)
[ -f "$build/dravixcd-check.exe" ] || e2e_fail "no $build/dravixcd-check.exe"
[ -f "$build/tests/windows/launch-recorder.exe" ] || e2e_fail "no launch-recorder.exe"
[ -n "${WINEPREFIX:-}" ] || e2e_fail "WINEPREFIX is not set (scripts/test-windows sets it)"
wine_run=$here/../../scripts/windows/wine-run

wineserver -k 2>/dev/null || true
e2e_start_x none
work=$(mktemp -d)
# shellcheck disable=SC2064  # this run's folder
trap "e2e_cleanup; wineserver -k 2>/dev/null; echo 'kept for a look: $work' >&2" EXIT
disc=$work/disc
cp -r "$here/../../examples/sample-disc" "$disc"
catalogue=$disc/Menu/CDIndex.inf
mkdir -p "$work/bin"
cp "$build/tests/windows/launch-recorder.exe" "$work/bin/vim.exe"
editor_w=$(WINEDEBUG=-all winepath -w "$work/bin/vim.exe")

(cd / && DRAVIX_LAUNCH_LOG=$(WINEDEBUG=-all winepath -w "$work/editor.log") \
  exec "$wine_run" "$build/dravixcd-check.exe" --preview --editor "\"$editor_w\"" \
  "$(WINEDEBUG=-all winepath -w "$disc/Menu")" >"$work/stdout" 2>"$work/stderr") &
pid=$!
E2E_PIDS+=("$pid")

main=$(e2e_enter_past_splash)
problems=$(e2e_wait_window "Problems: Menu")
e2e_assert_apart "$problems" "$main" "the problems window" "the menu"
read -r mx my _ < <(e2e_window_box "$main")

# The title's white letters in the title label at (236, 34), 353 x 25: how many pixels.
title_pixels() {
  e2e_screenshot "$work/shot.png"
  convert "$work/shot.png" -crop "353x25+$((mx + 236))+$((my + 34))" +repage -fuzz 20% \
    -fill black +opaque white -fill white -opaque white -format '%[fx:int(mean*w*h)]' info:
}
# Waits until the title's letters are more (or fewer) than a count.
wait_title() {
  local op=$1 count=$2 what=$3 now
  for _ in $(seq 1 40); do
    now=$(title_pixels)
    [ "$now" "$op" "$count" ] && { echo "$now"; return 0; }
    sleep 0.25
  done
  e2e_fail "$what: the title has $now white pixels, wanted $op $count ($work/shot.png)"
}

# "Popis igara": down to Dokumenti, open it, down past Upute.
xdotool key --delay 150 Down Down Right Down Down
short=$(wait_title -gt 40 "the chosen item's title")

# A longer title, saved by rename: shown in place, on the same item.
sed -i 's/^Naslov=Popis igara\r$/Naslov=Popis svih igara na ovom disku\r/' "$catalogue"
long=$(wait_title -gt $((short * 3 / 2)) "the longer title, shown in place")
# The keys go on from the item found again: up to Upute and back to it.
xdotool key Up
sleep 0.5
xdotool key Down
wait_title -ge $((long - long / 20)) "back on the edited item" >/dev/null

# A line with no "=": the problems window lists it, and Enter there starts the editor at it.
sed -i 's/^Ocjena=\r$/Ocjena=\r\nsmece bez znaka\r/' "$catalogue"
line=$(grep -an "^smece bez znaka" "$catalogue" | cut -d: -f1)
sleep 3  # the reload, then the check as a program of its own
# Wine gives a window the keyboard when it is clicked: the first row, below the notes switch,
# chosen by the mouse, then again by Enter.
read -r px py _ < <(e2e_window_box "$problems")
for how in click Return; do
  rm -f "$work/editor.log"
  if [ "$how" = click ]; then e2e_click $((px + 80)) $((py + 50)); else xdotool key Return; fi
  for _ in $(seq 1 50); do [ -s "$work/editor.log" ] && break; sleep 0.1; done
  if [ ! -s "$work/editor.log" ]; then
    e2e_screenshot "$work/problems.png"
    e2e_fail "$how on the problem started no editor ($work/problems.png)"
  fi
done
tr -d '\r' <"$work/editor.log" >"$work/editor.txt"
[ "$(sed -n 's/^argc=//p' "$work/editor.txt")" = 2 ] || e2e_fail "the editor got: $(cat "$work/editor.txt")"
[ "$(sed -n 's/^arg1=//p' "$work/editor.txt")" = "+$line" ] ||
  e2e_fail "the editor was not told line $line: $(cat "$work/editor.txt")"
arg2=$(sed -n 's/^arg2=//p' "$work/editor.txt")
[ "$(realpath -m "$(WINEDEBUG=-all winepath -u "$arg2")")" = "$(realpath "$catalogue")" ] ||
  e2e_fail "the editor was not given the catalogue: '$arg2'"

# Emptied, the catalogue leaves the last good tree and details on the screen. A click on the
# tree's empty part gives the menu the keyboard again.
e2e_click $((mx + 100)) $((my + 300))
: >"$catalogue"
sleep 2
kept=$(title_pixels)
[ "$kept" -ge $((long - long / 20)) ] || e2e_fail "the last good state is gone ($kept white pixels; $work/shot.png)"

xdotool key ctrl+q
for _ in $(seq 1 80); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && e2e_fail "Ctrl+Q did not close the preview"
trap "e2e_cleanup; wineserver -k 2>/dev/null; rm -rf '$work'" EXIT
echo "== Windows live preview passed"
