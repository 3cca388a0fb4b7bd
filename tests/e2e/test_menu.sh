#!/usr/bin/env bash
# The menu on the sample disc as a person uses it, once on a bare X server and once under a
# window manager: the splash, choosing an item with the keyboard, launching it, moving the
# window by its title bar, minimizing, the About window, closing. The disc copy and the home
# folder are read-only (the menu runs as "nobody" when we are root, so that this holds), and
# neither may change. Usage: test_menu.sh BUILD_DIR
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/lib.sh"

build=$(cd "${1:?usage: test_menu.sh BUILD_DIR}" && pwd)
staged=$build/sample-disc
[ -x "$staged/Menu/dravixcd" ] || e2e_fail "no staged sample disc in $staged (build stage-sample-disc)"
[ -x "$build/dravixcd-check" ] || e2e_fail "no $build/dravixcd-check"

# ---- helpers ---------------------------------------------------------------------------------

# "IsViewable", "IsUnMapped" or "IsUnviewable".
map_state() {
  xwininfo -id "$1" | awk '/Map State:/{print $3}'
}

# Waits until a window's map state is one of the given ones; fails naming the step.
wait_map_state() {
  local id=$1 step=$2 state
  shift 2
  for _ in $(seq 1 50); do
    state=$(map_state "$id")
    for want in "$@"; do [ "$state" = "$want" ] && return 0; done
    sleep 0.1
  done
  e2e_fail "$step: window $id is $state, expected one of: $*"
}

# Waits until no visible window has this name.
wait_window_gone() {
  for _ in $(seq 1 50); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  e2e_fail "the window '$1' is still visible"
}

# Every name, type, mode, size and time under a folder, then every file's checksum.
snapshot() {
  (
    cd "$1" || exit 1
    find . -printf '%p %y %m %s %T@\n' | LC_ALL=C sort
    find . -type f -print0 | LC_ALL=C sort -z | xargs -0r sha256sum
  )
}

# Whether a pixel of a PNG meets an awk condition on r, g, b (0..255).
pixel_is() {
  e2e_pixel "$1" "$2" "$3" | awk "{r=\$1; g=\$2; b=\$3} $4 {ok=1} END{exit !ok}"
}

# Takes screenshots until every "x y condition" holds (for a few seconds); fails naming the step
# and the pixels of the last one.
expect_screen() {
  local png=$1 what=$2 check ok
  shift 2
  for _ in $(seq 1 20); do
    e2e_screenshot "$png"
    ok=1
    for check in "$@"; do
      # shellcheck disable=SC2086  # x y condition
      pixel_is "$png" $check || { ok=0; break; }
    done
    [ "$ok" = 1 ] && return 0
    sleep 0.2
  done
  local x y seen=""
  for check in "$@"; do
    read -r x y _ <<<"$check"
    seen+="($x, $y) is $(e2e_pixel "$png" "$x" "$y"); "
  done
  e2e_fail "$what: $seen"
}

# ---- the author tool has nothing to say about the sample disc -------------------------------

export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
for disc in "$build/sample-disc" "$build/sample-disc-skinned"; do
  out=$("$build/dravixcd-check" "$disc/Menu" 2>&1) || e2e_fail "dravixcd-check $disc: status $?: $out"
  # Its one summary line and nothing else.
  [ "$(wc -l <<<"$out")" = 1 ] && [[ $out == clean:* ]] || e2e_fail "dravixcd-check $disc printed: $out"
done

# ---- one session, on a fresh X server ---------------------------------------------------------

session() {
  local wm=$1 work disc home out runtime pid splash main sx sy mx my x y nx ny state rc
  echo "== session with window manager: $wm"
  E2E_PIDS=()
  trap e2e_cleanup EXIT
  e2e_start_x "$wm"

  work=$(mktemp -d)
  chmod 755 "$work"
  # Kept when a step fails, with its screenshots.
  # shellcheck disable=SC2064  # the folder of this session, now
  trap "e2e_cleanup; echo 'kept for a look: $work' >&2" EXIT
  disc=$work/disc home=$work/home out=$work/out runtime=$work/run
  cp -r "$staged" "$disc"
  chmod -R a-w "$disc"
  mkdir "$home" "$out" "$runtime" "$work/bin"
  chmod a-w "$home"
  chmod 700 "$runtime"
  # A desktop opener that only notes its call: the item chosen below starts the disc's own
  # viewer, and anything that reaches the opener instead is a wrong launch.
  printf '#!/bin/sh\necho "$@" >>"%s/opener.log"\n' "$out" >"$work/bin/xdg-open"
  chmod 755 "$work/bin/xdg-open"

  local -a as_user=()
  if [ "$(id -u)" = 0 ]; then
    chown 65534:65534 "$out" "$runtime"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
  fi
  local before
  before=$(snapshot "$disc"; echo "-- home"; snapshot "$home")

  # The menu reads no command line, Qt's own options included: with "-reverse" obeyed, the
  # Right key below would close a group instead of opening it.
  (cd / && exec env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
    XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$runtime" PATH="$work/bin:$PATH" \
    DRAVIX_LAUNCH_LOG="$out/launch.log" "${as_user[@]}" "$disc/Menu/dravixcd" -reverse \
    >"$work/stdout" 2>"$work/stderr") &
  pid=$!
  E2E_PIDS+=("$pid")

  # The splash, centred and on top of the main window, which is centred beneath it.
  splash=$(e2e_wait_window "Dravix CD")
  main=$(e2e_wait_window "DravixCD")
  read -r sx sy < <(e2e_window_pos "$splash")
  read -r mx my < <(e2e_window_pos "$main")
  [ "$sx $sy" = "206 190" ] || e2e_fail "splash at $sx,$sy, not centred (206,190)"
  [ "$mx $my" = "206 190" ] || e2e_fail "main window at $mx,$my, not centred (206,190)"
  # Where the main window has its yellow title bar the splash is dark blue; in the middle
  # lies the light face of the painted disc, where the main window's tree is black.
  expect_screen "$work/splash.png" "the splash on top" \
    "$((sx + 300)) $((sy + 12)) b>r+20&&r<80" "$((sx + 100)) $((sy + 110)) r>150&&g>150&&b>150"

  # Its hot zone puts it away and uncovers the main window.
  e2e_click $((sx + 480 + 64)) $((sy + 346 + 16))
  wait_window_gone "Dravix CD"
  expect_screen "$work/main.png" "the main window's title bar once the splash is gone" \
    "$((mx + 300)) $((my + 12)) r>200&&g>150&&b<100"

  # The tree has the keyboard and its first node is current: down to "Dokumenti", open it,
  # down past "Upute" to "Popis igara"; then the launch hot zone.
  xdotool key --delay 150 Down Down Right Down Down
  sleep 0.3
  e2e_click $((mx + 504 + 48)) $((my + 350 + 16))
  for _ in $(seq 1 50); do
    [ -s "$out/launch.log" ] && grep -q '^pwd=' "$out/launch.log" && break
    sleep 0.1
  done
  [ -s "$out/launch.log" ] ||
    e2e_fail "the viewer was not started (no launch log); opener: $(cat "$out/opener.log" 2>/dev/null)"
  [ ! -e "$out/opener.log" ] || e2e_fail "the desktop opener was called: $(cat "$out/opener.log")"
  local argc arg1 wd
  argc=$(sed -n 's/^argc=//p' "$out/launch.log")
  arg1=$(sed -n 's/^arg1=//p' "$out/launch.log")
  wd=$(sed -n 's/^pwd=//p' "$out/launch.log")
  [ "$argc" = 1 ] || e2e_fail "the viewer got $argc arguments: $(cat "$out/launch.log")"
  [ -f "$arg1" ] || e2e_fail "the viewer's argument is not a file: '$arg1'"
  [ "$(realpath "$arg1")" = "$(realpath "$disc/Dokumenti/Moji dokumenti/Popis igara.txt")" ] ||
    e2e_fail "the viewer's argument is not the document's native path: '$arg1'"
  [ "$(realpath "$wd")" = "$(realpath "$disc/Programi/Pregled")" ] ||
    e2e_fail "the viewer ran in '$wd', not in the viewer's folder"

  # The title bar moves the window by the drag, in one jump when the button comes up.
  read -r x y < <(e2e_window_pos "$main")
  xdotool mousemove --sync $((x + 200)) $((y + 12)) mousedown 1
  sleep 0.2
  xdotool mousemove --sync $((x + 300)) $((y + 62))
  sleep 0.3
  read -r nx ny < <(e2e_window_pos "$main")
  [ "$nx $ny" = "$x $y" ] || e2e_fail "the window followed the pointer before the release"
  xdotool mouseup 1
  sleep 0.5
  read -r nx ny < <(e2e_window_pos "$main")
  [ "$((nx - x)) $((ny - y))" = "100 50" ] ||
    e2e_fail "dragging the title bar by 100,50 moved the window from $x,$y to $nx,$ny"

  # Minimize, then bring it back the way the desktop would. A bare X server has nobody to
  # iconify a window: there the window stays and only its request for the iconic state shows.
  e2e_click $((nx + 569 + 9)) $((ny + 4 + 9))
  if [ "$wm" = none ]; then
    for _ in $(seq 1 30); do
      xprop -id "$main" WM_HINTS | grep -q "Iconic State" && break
      sleep 0.1
    done
    xprop -id "$main" WM_HINTS | grep -q "Iconic State" || e2e_fail "minimize: no iconic state asked for"
  else
    wait_map_state "$main" "minimize" IsUnMapped IsUnviewable
    xdotool windowactivate "$main"
  fi
  wait_map_state "$main" "restore" IsViewable
  sleep 0.3

  # The About window, twice; its hot zone closes it.
  local round about ax ay
  for round in 1 2; do
    e2e_click $((nx + 4 + 34)) $((ny + 350 + 16))
    about=$(e2e_wait_window "About")
    read -r ax ay < <(e2e_window_pos "$about")
    [ "$(xdotool getwindowgeometry --shell "$about" | sed -n 's/^WIDTH=//p;s/^HEIGHT=//p' | xargs)" = "610 389" ] ||
      e2e_fail "About window is not 610x389"
    e2e_click $((ax + 508 + 48)) $((ay + 345 + 16))
    wait_window_gone "About"
    state=$(map_state "$main")
    [ "$state" = IsViewable ] || e2e_fail "main window is $state after About round $round"
  done

  # The close hot zone ends the program, cleanly.
  e2e_click $((nx + 590 + 9)) $((ny + 4 + 9))
  for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && e2e_fail "the program is still running after the close hot zone"
  rc=0
  wait "$pid" || rc=$?
  [ "$rc" = 0 ] || e2e_fail "the program ended with status $rc"

  # The menu says nothing, and nothing was written anywhere but the launch log.
  [ -z "$(cat "$work/stdout" "$work/stderr")" ] ||
    e2e_fail "the menu printed: $(cat "$work/stdout" "$work/stderr")"
  local after
  after=$(snapshot "$disc"; echo "-- home"; snapshot "$home")
  [ "$before" = "$after" ] || e2e_fail "the disc copy or home changed: $(diff <(echo "$before") <(echo "$after"))"
  [ -z "$(ls -A "$home")" ] || e2e_fail "home is not empty"
  [ "$(ls -A "$out")" = launch.log ] || e2e_fail "unexpected files beside the launch log: $(ls -A "$out")"

  trap e2e_cleanup EXIT
  chmod -R u+w "$work"
  rm -rf "$work"
  echo "== passed with window manager: $wm"
}

(session none)
(session openbox)
