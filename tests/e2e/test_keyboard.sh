#!/usr/bin/env bash
# The menu on the sample disc driven by the keyboard alone, on a bare X server (no window
# manager: nothing but the menu itself gives a key its meaning) and under openbox: keys typed
# while the splash is up leave the tree alone and Enter puts the splash away; the arrows choose
# an item and Enter launches it; Ctrl+F searches and Enter launches the first result; Tab goes
# round the painted buttons with a focus mark on each; the About button opens About and Escape
# closes it; Ctrl+Q (first session) and Alt+F4 (second)
# end the program with status 0. Usage: test_keyboard.sh BUILD_DIR
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/lib.sh"

build=$(cd "${1:?usage: test_keyboard.sh BUILD_DIR}" && pwd)
staged=$build/sample-disc
[ -x "$staged/Menu/dravixcd" ] || e2e_fail "no staged sample disc in $staged"

# The focus mark's dark ring (the window art's ground) at one point of the screen.
dark_ring() { echo "$1 $2 r<60&&g<60&&b<60"; }
# Not the ring: the yellow strip or the grey key as drawn.
no_ring() { echo "$1 $2 r>90"; }

session() {
  local wm=$1 close_keys=$2 work disc out pid main mx my
  echo "== keyboard only, window manager: $wm, closing with $close_keys"
  E2E_PIDS=()
  trap e2e_cleanup EXIT
  e2e_start_x "$wm"
  work=$(mktemp -d)
  # shellcheck disable=SC2064  # the folder of this session, now
  trap "e2e_cleanup; echo 'kept for a look: $work' >&2" EXIT
  disc=$work/disc out=$work/out
  cp -r "$staged" "$disc"
  mkdir -p "$out" "$work/bin"
  printf '#!/bin/sh\necho "$@" >>"%s/opener.log"\n' "$out" >"$work/bin/xdg-open"
  chmod 755 "$work/bin/xdg-open"

  (cd / && exec env PATH="$work/bin:$PATH" DRAVIX_LAUNCH_LOG="$out/launch.log" \
    "$disc/Menu/dravixcd" >"$work/stdout" 2>"$work/stderr") &
  pid=$!
  E2E_PIDS+=("$pid")

  local splash
  splash=$(e2e_wait_window "Dravix CD")
  main=$(e2e_wait_window "DravixCD")
  read -r mx my < <(e2e_window_pos "$main")
  # The last top-level node: where End would go.
  local roots last_node
  roots=$(tr -d '\r' <"$disc/Menu/CDIndex.inf" |
    awk '/^\[/{in_root = ($0 == "[Grupa]"); next} in_root && /=/ && !/^;/ && !/^\.PicPath=/{n++} END{print n+0}')
  last_node="$((mx + 15)) $((my + 80 + 16 * (roots - 1)))"

  # Keys typed at the splash: none of them moves in the tree beneath it, and the splash stays.
  sleep 0.5
  xdotool key --delay 100 End Down Right Tab
  sleep 0.3
  [ "$(map_state "$splash")" = IsViewable ] || e2e_fail "[$wm] a key other than Enter dismissed the splash"
  xdotool key Return
  wait_window_gone "Dravix CD"
  expect_screen "$work/after-splash.png" "[$wm] the tree moved while the splash was up" \
    "$last_node r>120&&r<180&&g>120&&g<180&&b>120&&b<180"

  # Down to "Dokumenti", open it, down past "Upute" to "Popis igara"; Enter launches it.
  xdotool key --delay 150 Down Down Right Down Down
  sleep 0.3
  xdotool key Return
  for _ in $(seq 1 50); do
    [ -s "$out/launch.log" ] && grep -q '^pwd=' "$out/launch.log" && break
    sleep 0.1
  done
  [ -s "$out/launch.log" ] || e2e_fail "[$wm] Enter on an item started nothing"
  [ "$(realpath "$(sed -n 's/^arg1=//p' "$out/launch.log")")" = \
    "$(realpath "$disc/Dokumenti/Moji dokumenti/Popis igara.txt")" ] ||
    e2e_fail "[$wm] Enter launched something else: $(cat "$out/launch.log")"

  # Ctrl+F: the search page; a word of a description, typed with its Croatian letter, finds
  # "Memorija", and Enter opens it as Pokreni would; Escape goes back to the tree.
  rm -f "$out/launch.log"
  xdotool key ctrl+f
  sleep 0.3
  xdotool type --delay 120 'okreć'
  sleep 0.3
  xdotool key Return
  for _ in $(seq 1 50); do
    [ -s "$out/launch.log" ] && grep -q '^pwd=' "$out/launch.log" && break
    sleep 0.1
  done
  [ -s "$out/launch.log" ] || e2e_fail "[$wm] Enter on the search's first result started nothing"
  [ "$(realpath "$(sed -n 's/^arg1=//p' "$out/launch.log")")" = \
    "$(realpath "$disc/Igre/Memorija/Pravila.txt")" ] ||
    e2e_fail "[$wm] the search launched something else: $(cat "$out/launch.log")"
  xdotool key Escape
  sleep 0.3

  # Tab: the launch button, then About, each with its dark ring over the yellow strip.
  local launch_edge="$((mx + 504)) $((my + 366))" about_edge="$((mx + 4)) $((my + 366))"
  local close_edge="$((mx + 590)) $((my + 13))"
  expect_screen "$work/no-mark.png" "[$wm] a focus mark before any Tab" \
    "$(no_ring $launch_edge)" "$(no_ring $about_edge)"
  xdotool key Tab
  expect_screen "$work/tab-launch.png" "[$wm] no focus mark on the launch button" \
    "$(dark_ring $launch_edge)" "$(no_ring $about_edge)"
  xdotool key Tab
  expect_screen "$work/tab-about.png" "[$wm] no focus mark on the About button" \
    "$(no_ring $launch_edge)" "$(dark_ring $about_edge)"
  # Space opens About; Escape closes it and the About button keeps its mark.
  xdotool key space
  e2e_wait_window "About" >/dev/null
  xdotool key Escape
  wait_window_gone "About"
  expect_screen "$work/back.png" "[$wm] the About button lost its mark after About" \
    "$(dark_ring $about_edge)"
  # On round: minimize, close; Shift+Tab back to minimize.
  xdotool key Tab Tab
  expect_screen "$work/tab-close.png" "[$wm] no focus mark on the close button" \
    "$(dark_ring $close_edge)" "$(no_ring $about_edge)"

  # Closing from the keyboard ends the program cleanly.
  xdotool key "$close_keys"
  for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && e2e_fail "[$wm] $close_keys did not close the menu"
  local rc=0
  wait "$pid" || rc=$?
  [ "$rc" = 0 ] || e2e_fail "[$wm] the program ended with status $rc"
  [ ! -e "$out/opener.log" ] || e2e_fail "[$wm] the desktop opener was called"
  trap e2e_cleanup EXIT
  rm -rf "$work"
  echo "== passed: $wm"
}

(session none ctrl+q)
(session none alt+F4)
(session openbox alt+F4)
