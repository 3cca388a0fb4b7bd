#!/usr/bin/env bash
# The portable programs on a machine with no Qt: a bare Debian 12 (debootstrap minbase with
# only the X11 and font libraries every desktop has; no Qt, no libjpeg, no D-Bus), the menu run
# there in a chroot on the host's virtual X server and used as a person would: the splash, Enter,
# the tree drawn as Debian's build draws it, Ctrl+F and a query with "š", Enter opening the
# result, the close button ending it with status 0 and nothing written. Before that, what it
# says when it cannot start (no display, no fonts) and that it starts without a font
# configuration; after it, the author tool's --json there, the same as Debian's build prints on
# the host.
# Usage: test_bare_root.sh PORTABLE_BUILD_DIR DEBIAN_BUILD_DIR
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/../e2e/lib.sh"

portable=$(cd "${1:?usage: test_bare_root.sh PORTABLE_BUILD_DIR DEBIAN_BUILD_DIR}" && pwd)
debian=$(cd "${2:?usage: test_bare_root.sh PORTABLE_BUILD_DIR DEBIAN_BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
[ -x "$portable/sample-disc/Menu/dravixcd" ] || e2e_fail "no staged sample disc in $portable"
[ -x "$debian/dravixcd-check" ] || e2e_fail "no $debian/dravixcd-check"
# shellcheck source=lib.sh
source "$here/lib.sh"
portable_root x11
work=$PORTABLE_WORK
# shellcheck disable=SC2064  # this run's folder, now
trap "portable_finish; echo 'kept for a look: $work' >&2" EXIT
e2e_start_x
disc=$work/disc out=$work/out home=$work/home
cp -r "$portable/sample-disc" "$disc"
cp "$portable/dravixcd-check" "$work/"
mkdir "$out" "$home" "$work/bin" "$work/run"
chmod 700 "$work/run"
# The desktop's opener, inside the root: notes what it was given.
printf '#!/bin/sh\necho "$@" >>"%s/opener.log"\n' "$out" >"$work/bin/xdg-open"
chmod 755 "$work/bin/xdg-open"

in_root_home() { in_root HOME="$home" XDG_RUNTIME_DIR="$work/run" "$@"; }

# ---- what it says where it cannot start -------------------------------------------------------

status=0
msg=$(in_root_home "$disc/Menu/dravixcd" 2>&1) || status=$?
[ "$status" = 1 ] || e2e_fail "no display: status $status: $msg"
[[ $msg == *"there is no display to show the menu on"* ]] || e2e_fail "no display: it said: $msg"
status=0
printf '<?xml version="1.0"?>\n<fontconfig></fontconfig>\n' >"$work/no-fonts.conf"
msg=$(in_root_home DISPLAY="$DISPLAY" FONTCONFIG_FILE="$work/no-fonts.conf" "$disc/Menu/dravixcd" 2>&1) || status=$?
[ "$status" = 1 ] || e2e_fail "a font configuration that names no font: status $status: $msg"
[[ $msg == *"dravixcd: no font can be found"* ]] || e2e_fail "no fonts: it said: $msg"
echo "== no display, no fonts: said so, status 1"
# No font configuration at all: fontconfig falls back to the system's font folders, and the menu
# comes up as ever.
in_root_home DISPLAY="$DISPLAY" FONTCONFIG_FILE=/nonexistent/fonts.conf "$disc/Menu/dravixcd" >/dev/null 2>&1 &
pid=$!
E2E_PIDS+=("$pid")
main=$(e2e_enter_past_splash)
read -r E2E_MX E2E_MY < <(e2e_window_pos "$main")
e2e_close_ends_cleanly "$pid"
# The pointer away from where the next window's close button will be: xdotool's move there
# would otherwise wait for a motion that never comes.
xdotool mousemove 0 0
echo "== no font configuration: the menu came up, and closed with status 0"

# ---- the menu, used ---------------------------------------------------------------------------

before=$(snapshot "$disc"; echo "-- home"; snapshot "$home")
in_root_home DISPLAY="$DISPLAY" "$disc/Menu/dravixcd" >"$work/stdout" 2>"$work/stderr" &
pid=$!
E2E_PIDS+=("$pid")
main=$(e2e_enter_past_splash)
read -r mx my < <(e2e_window_pos "$main")
# Down to "Dokumenti", open it, down past "Upute" to "Popis igara": the tree as a person sees it.
xdotool key --delay 150 Down Down Right Down Down
sleep 2
e2e_screenshot "$work/portable.png"
# Ctrl+F and a word of a description with its Croatian letter: "šest" finds Slagalica, whose
# document Enter gives the desktop's opener.
xdotool key ctrl+f
sleep 0.3
xdotool type --delay 120 'šest'
sleep 0.5
xdotool key Return
for _ in $(seq 1 50); do [ -s "$out/opener.log" ] && break; sleep 0.1; done
[ "$(cat "$out/opener.log" 2>/dev/null)" = "$disc/Igre/Slagalica/Pravila.txt" ] ||
  e2e_fail "the search's result did not open its document: $(cat "$out/opener.log" 2>/dev/null)"
E2E_MX=$mx E2E_MY=$my
e2e_close_ends_cleanly "$pid"
[ -z "$(cat "$work/stdout" "$work/stderr")" ] || e2e_fail "the menu printed: $(cat "$work/stdout" "$work/stderr")"
after=$(snapshot "$disc"; echo "-- home"; snapshot "$home")
[ "$before" = "$after" ] || e2e_fail "the disc or home changed: $(diff <(echo "$before") <(echo "$after"))"
[ -z "$(ls -A "$home")" ] || e2e_fail "home is not empty: $(ls -A "$home")"
echo "== the portable menu in the bare root: splash, tree, search, launch, close"

# ---- the same tree from Debian's build, on the host -------------------------------------------

cp "$debian/dravixcd" "$work/debian-dravixcd"
# With the root's fonts and font configuration, so that the two builds draw with the same font.
(cd / && exec env FONTCONFIG_SYSROOT="$PORTABLE_ROOT" DRAVIXCD_APP_FOLDER="$disc/Menu" \
  XDG_RUNTIME_DIR="$work/run" "$work/debian-dravixcd" >/dev/null 2>&1) &
pid=$!
E2E_PIDS+=("$pid")
main=$(e2e_enter_past_splash)
xdotool key --delay 150 Down Down Right Down Down
sleep 2
e2e_screenshot "$work/debian.png"
kill "$pid"
geometry="610x388+$mx+$my"
convert "$work/portable.png" -crop "$geometry" +repage "$work/portable-window.png"
convert "$work/debian.png" -crop "$geometry" +repage "$work/debian-window.png"
differ=$(compare -metric AE -fuzz 10% "$work/portable-window.png" "$work/debian-window.png" null: 2>&1 || true)
echo "== pixels that differ between the two builds' windows: $differ of $((610 * 388))"
# The portable Qt lays text out without HarfBuzz, from the font's own kerning pairs: after some
# letter pairs the rest of a line sits a pixel over (about 2,800 pixels on this window, all in
# text). A picture, colour or control out of place differs in tens of thousands.
[ "${differ%%.*}" -le 6000 ] 2>/dev/null || e2e_fail "the portable menu draws another window than Debian's build ($differ pixels differ)"

# ---- the author tool there --------------------------------------------------------------------

in_root_home "$work/dravixcd-check" --json "$disc/Menu" >"$work/portable.json" 2>&1 || true
"$debian/dravixcd-check" --json "$disc/Menu" >"$work/debian.json" 2>&1 || true
grep -q '"controls"' "$work/debian.json" || e2e_fail "no controls in Debian's --json: $(head -c 500 "$work/debian.json")"
diff "$work/debian.json" "$work/portable.json" >"$work/json.diff" ||
  e2e_fail "the portable tool's --json differs from Debian's: $(head -40 "$work/json.diff")"
echo "== dravixcd-check --json in the bare root: the same as Debian's build"

trap portable_finish EXIT
portable_finish
rm -rf "$work"
echo "== passed"
