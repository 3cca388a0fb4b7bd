#!/usr/bin/env bash
# The disc image made by the Windows author's tool, used as a person at a Windows PC would: the
# tool (dravixcd-check.exe under Wine) takes the menu beside it and writes the sample disc's
# image; the image, mounted with fuseiso, holds the menu and an autorun.inf that starts it; the
# menu started from the image shows an item's title and picture and opens its document, which
# the catalogue names in another letter case than the image holds it.
#   e2e_disc_image.sh BUILD_WINDOWS_DIR
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/../e2e/lib.sh"
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: e2e_disc_image.sh BUILD_WINDOWS_DIR}" && pwd)
[ -f "$build/dravixcd-check.exe" ] || e2e_fail "no $build/dravixcd-check.exe"
[ -f "$build/tests/windows/launch-recorder.exe" ] || e2e_fail "no launch-recorder.exe"
[ -n "${WINEPREFIX:-}" ] || e2e_fail "WINEPREFIX is not set (scripts/test-windows sets it)"
command -v fuseiso >/dev/null && [ -e /dev/fuse ] || { echo "no fuseiso or /dev/fuse: skipped"; exit 0; }
wine_run=$here/../../scripts/windows/wine-run
windows() { WINEDEBUG=-all winepath -w "$1" 2>/dev/null; }
unix_path() { realpath -m "$(WINEDEBUG=-all winepath -u "$1" 2>/dev/null)"; }

work=$(mktemp -d)
mnt=$work/mnt
# shellcheck disable=SC2064  # this run's folder
trap "e2e_cleanup; wineserver -k 2>/dev/null; fusermount -u '$mnt' 2>/dev/null; echo 'kept for a look: $work' >&2" EXIT

# The sample disc as its author has it, with the recorder as the disc's viewer and a document
# renamed to capitals.
disc=$work/disc
cp -r "$here/../../examples/sample-disc" "$disc"
rm "$disc/Programi/Pregled/pregled.sh"
cp "$build/tests/windows/launch-recorder.exe" "$disc/Programi/Pregled/pregled.exe"
sed -i 's/pregled\.sh/pregled.exe/g' "$disc/Menu/CDIndex.inf"
mv "$disc/Dokumenti/Moji dokumenti/Popis igara.txt" "$disc/Dokumenti/Moji dokumenti/POPIS IGARA.TXT"

# Wine's desktop process keeps the display it was started on: one server for the whole test.
wineserver -k 2>/dev/null || true
e2e_start_x
status=0
"$wine_run" "$build/dravixcd-check.exe" --image "$(windows "$work/disc.iso")" \
  --label "DravixCD primjer" "$(windows "$disc/Menu")" >"$work/tool.txt" 2>&1 || status=$?
tr -d '\r' <"$work/tool.txt" >"$work/tool.log"
[ "$status" = 1 ] || e2e_fail "the tool ended with $status: $(cat "$work/tool.log")"
grep -q '^adds Menu/dravixcd.exe, the menu for Windows, from .*dravixcd\.exe$' "$work/tool.log" ||
  e2e_fail "the menu beside the tool was not taken: $(cat "$work/tool.log")"
grep -q '^wrote .*disc\.iso: [0-9]* bytes, ISO 9660 with Joliet and Rock Ridge' "$work/tool.log" ||
  e2e_fail "no image: $(cat "$work/tool.log")"

mkdir "$mnt"
fuseiso "$work/disc.iso" "$mnt" || e2e_fail "fuseiso cannot mount the image"
cmp "$mnt/Menu/dravixcd.exe" "$build/dravixcd.exe" || e2e_fail "the menu on the image is not the build's"
grep -q '^open=Menu\\dravixcd.exe' "$mnt/autorun.inf" || e2e_fail "autorun.inf: $(cat "$mnt/autorun.inf")"

mkdir "$work/out"
(cd / && DRAVIX_LAUNCH_LOG=$(windows "$work/out/launch.log") \
  exec "$wine_run" "$mnt/Menu/dravixcd.exe" >"$work/stdout" 2>"$work/stderr") &
pid=$!
E2E_PIDS+=("$pid")
e2e_splash_then_main "$work"
mx=$E2E_MX my=$E2E_MY

# "Dokumenti", open it, down past "Upute" to "Popis igara": its title (white letters in the
# title label) and its picture (the picture box not of one colour).
xdotool key --delay 150 Down Down Right Down Down
sleep 0.5
e2e_screenshot "$work/details.png"
white=$(convert "$work/details.png" -crop "353x25+$((mx + 236))+$((my + 34))" +repage -fuzz 20% \
  -fill black +opaque white -fill white -opaque white -format '%[fx:int(mean*w*h)]' info:)
[ "$white" -gt 40 ] || e2e_fail "no title for the chosen item ($work/details.png)"
spread=$(convert "$work/details.png" -crop "265x193+$((mx + 324))+$((my + 58))" -colorspace gray \
  -format '%[fx:standard_deviation]' info:)
awk -v s="$spread" 'BEGIN{exit !(s > 0.05)}' || e2e_fail "no picture for the chosen item ($spread)"

e2e_click $((mx + 504 + 48)) $((my + 350 + 16))
for _ in $(seq 1 100); do
  [ -s "$work/out/launch.log" ] && grep -q '^pwd=' "$work/out/launch.log" && break
  sleep 0.1
done
[ -s "$work/out/launch.log" ] || e2e_fail "the viewer on the image was not started"
arg1=$(sed -n 's/^arg1=//p' "$work/out/launch.log" | tr -d '\r')
wd=$(sed -n 's/^pwd=//p' "$work/out/launch.log" | tr -d '\r')
# Windows hands the document on as the catalogue spells it; it is the file on the image.
[ "$(unix_path "$arg1" | tr '[:upper:]' '[:lower:]')" = "$(realpath "$mnt/Dokumenti/Moji dokumenti/POPIS IGARA.TXT" | tr '[:upper:]' '[:lower:]')" ] ||
  e2e_fail "the viewer got '$arg1', not the document on the image"
[ "$(unix_path "$wd" | tr '[:upper:]' '[:lower:]')" = "$(realpath "$mnt/Programi/Pregled" | tr '[:upper:]' '[:lower:]')" ] ||
  e2e_fail "the viewer ran in '$wd'"
e2e_close_ends_cleanly "$pid"

trap e2e_cleanup EXIT
wineserver -k 2>/dev/null || true
fusermount -u "$mnt"
rm -rf "$work"
echo "== passed"
