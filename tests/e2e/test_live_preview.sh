#!/usr/bin/env bash
# The author's live preview as an author uses it: the real dravixcd-check --preview on a copy of
# the sample disc, the problems window beside the menu, the catalogue, a picture and the skin
# edited and saved while it runs. What the windows show is read back through the accessibility
# bus (AT-SPI), as a screen reader hears it, and by the screen's pixels. Usage: test_live_preview.sh BUILD_DIR
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/lib.sh"

build=$(cd "${1:?usage: test_live_preview.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source_disc=$(cd "$here/../../examples/sample-disc" && pwd)
check=$build/dravixcd-check
launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$check" ] || e2e_fail "no $check"
[ -x "$launcher" ] || e2e_fail "no $launcher (scripts/setup installs at-spi2-core)"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || e2e_fail "no pyatspi (scripts/setup installs python3-pyatspi)"

if [ -z "${E2E_INSIDE_BUS:-}" ]; then
  e2e_start_x none
  work=$(mktemp -d)
  trap 'e2e_cleanup; rm -rf "$work"' EXIT
  export E2E_INSIDE_BUS=1 E2E_WORK=$work
  dbus-run-session -- bash "$0" "$build" || exit 1
  exit 0
fi

work=$E2E_WORK
"$launcher" --launch-immediately >/dev/null 2>&1 &
E2E_PIDS+=($!)
disc=$work/disc
cp -r "$source_disc" "$disc"
catalogue=$disc/Menu/CDIndex.inf
# The author's editor: one that writes down how it was started.
mkdir -p "$work/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" > "%s/editor.log"\n' "$work" >"$work/bin/vim"
chmod +x "$work/bin/vim"

(cd / && exec env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$check" --preview --editor "$work/bin/vim" \
  "$disc/Menu" >"$work/stdout" 2>"$work/stderr") &
pid=$!
E2E_PIDS+=("$pid")

main=$(e2e_enter_past_splash)
problems=$(e2e_wait_window "Problems: Menu")

# ---- beside the menu, never over it ----------------------------------------------------------
e2e_assert_apart "$problems" "$main" "the problems window" "the menu"

# Reads the windows as a screen reader does, until `pattern` shows (or the time is up).
heard() {
  /usr/bin/python3 "$here/atspi_tree.py" DravixCD "Pokreni" >"$work/tree.txt" 2>/dev/null || true
}
wait_heard() {
  local pattern=$1 what=$2
  for _ in $(seq 1 40); do
    heard
    grep -qE "$pattern" "$work/tree.txt" && return 0
    sleep 0.25
  done
  e2e_fail "$what: nothing matching '$pattern' in the accessibility tree:
$(cat "$work/tree.txt")"
}

# The sample disc is clean: the problems window says so.
wait_heard "\|No problems\|" "a clean disc"

# "Popis igara": down to Dokumenti, open it, down past Upute.
xdotool key --delay 150 Down Down Right Down Down
wait_heard "^ *label\|Popis igara\|" "the item chosen"

# ---- an edit of the title, saved as sed saves (a new file renamed over the old) ----------------
sed -i 's/^Naslov=Popis igara\r$/Naslov=Popis svih igara\r/' "$catalogue"
grep -q "Naslov=Popis svih igara" "$catalogue" || e2e_fail "the test's edit did not apply"
wait_heard "^ *label\|Popis svih igara\|" "the new title, shown in place"
# The same item is still the chosen one: the keys go on from it (Up: Upute).
xdotool key Up
wait_heard "^ *label\|Upute za disk\|" "the item above the one found again"
xdotool key Down
wait_heard "^ *label\|Popis svih igara\|" "back on the edited item"

# ---- a picture and a skin saved anew: drawn again in place -----------------------------------
read -r mx my < <(e2e_window_pos "$main")
# Waits until the screen's pixel at x y satisfies a condition on r g b (as fx sees them).
wait_pixel() {
  local x=$1 y=$2 test=$3 what=$4 rgb r g b
  for _ in $(seq 1 40); do
    e2e_screenshot "$work/shot.png"
    rgb=$(e2e_pixel "$work/shot.png" "$x" "$y")
    read -r r g b <<<"$rgb"
    if awk -v r="$r" -v g="$g" -v b="$b" "BEGIN{exit !($test)}"; then return 0; fi
    sleep 0.25
  done
  e2e_fail "$what: the pixel at $x,$y is $rgb ($work/shot.png)"
}
# The item's picture (the box at 324, 58 in the window, 265 x 193), rewritten in place red.
convert -size 200x150 xc:'#e00000' "BMP3:$work/red.bmp"
cat "$work/red.bmp" >"$disc/Slike/popis.bmp"
wait_pixel $((mx + 456)) $((my + 154)) "r>200&&g<40&&b<40" "the picture saved anew"
# A skin that paints the title bar green, its picture added after it.
printf '[cmdTITLEBAR]\r\n.Pic=\\Izgled\\naslov.bmp\r\n' >"$disc/Menu/DravixCD.inf"
mkdir -p "$disc/Menu/Izgled"
convert -size 570x22 xc:'#00c000' "BMP3:$disc/Menu/Izgled/naslov.bmp"
wait_pixel $((mx + 300)) $((my + 12)) "g>150&&r<60&&b<60" "the skin saved anew"
# And the title and selection came through both.
wait_heard "^ *label\|Popis svih igara\|" "the title after the skin"

# ---- a line the menu passes over: listed, and chosen from the keyboard ------------------------
sed -i 's/^Ocjena=\r$/Ocjena=\r\nsmece bez znaka\r/' "$catalogue"
wait_heard "list item\|warning, CDIndex.inf line [0-9]+: " "the warning of the new line"
line=$(grep -an "^smece bez znaka" "$catalogue" | cut -d: -f1)
xdotool windowfocus --sync "$problems"
sleep 0.3
xdotool key Return
for _ in $(seq 1 50); do [ -s "$work/editor.log" ] && break; sleep 0.1; done
[ -s "$work/editor.log" ] || e2e_fail "Enter on the problem started no editor"
[ "$(cat "$work/editor.log")" = "+$line
$catalogue" ] || e2e_fail "the editor was started as: $(cat "$work/editor.log") (wanted +$line $catalogue)"

# ---- a file cut to nothing: the last good state stays, and the problems window says why --------
cp "$catalogue" "$work/good.inf"
: >"$catalogue"
wait_heard "\|.*CDIndex.inf is empty \(half written\?\)" "the fault of the empty file"
heard
grep -qE "^ *label\|Popis svih igara\|" "$work/tree.txt" || e2e_fail "the last good state is gone"
cp "$work/good.inf" "$catalogue"
sed -i 's/^Naslov=Popis svih igara\r$/Naslov=Popis igara opet\r/' "$catalogue"
wait_heard "^ *label\|Popis igara opet\|" "the disc back once good again"

xdotool windowfocus --sync "$main"
xdotool key ctrl+q
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && e2e_fail "Ctrl+Q did not close the preview"
[ -z "$(cat "$work/stdout" "$work/stderr")" ] ||
  e2e_fail "the preview printed: $(cat "$work/stdout" "$work/stderr")"
echo "== live preview passed"
