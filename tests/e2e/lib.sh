# Shared helpers for the end-to-end tests: a private X server, an optional window manager,
# screenshots and pointer/keyboard input, as a person at the machine would use them.
# Source it; call e2e_start_x [wm] first. Everything started here is stopped on exit.

set -euo pipefail

E2E_PIDS=()
e2e_cleanup() {
  local pid
  for pid in "${E2E_PIDS[@]:-}"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
}
trap e2e_cleanup EXIT

e2e_fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Starts Xvfb on a free display (1024x768x24, or $E2E_SCREEN) and, when asked ("openbox"), a
# window manager.
# Xvfb picks the display itself and names it once it accepts connections, so tests running at
# the same time never share a server. -noreset: without a window manager the check below is the
# only client, and when it disconnects the server resets, refusing the program started next
# while it does ("could not connect to display").
e2e_start_x() {
  local wm=${1:-none} n="" numfile
  numfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "${E2E_SCREEN:-1024x768x24}" -nolisten tcp -noreset 3>"$numfile" >/dev/null 2>&1 &
  E2E_PIDS+=($!)
  for _ in $(seq 1 100); do
    if [ "$(wc -l <"$numfile")" -ge 1 ]; then  # the whole line is there
      n=$(tr -dc 0-9 <"$numfile")
      break
    fi
    sleep 0.1
  done
  rm -f "$numfile"
  [ -n "$n" ] || e2e_fail "Xvfb did not start"
  export DISPLAY=":$n"
  xdpyinfo >/dev/null 2>&1 || e2e_fail "Xvfb did not start"
  if [ "$wm" = "openbox" ]; then
    openbox --sm-disable >/dev/null 2>&1 &
    E2E_PIDS+=($!)
    sleep 1
  fi
  unset QT_QPA_PLATFORM
  export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
}

# Waits until a visible window with this exact name exists; prints its id.
e2e_wait_window() {
  local name=$1 id
  for _ in $(seq 1 100); do
    id=$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null | head -n1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  e2e_fail "no visible window named '$name'"
}

# Left, top of a window on the screen.
e2e_window_pos() {
  xdotool getwindowgeometry --shell "$1" | awk -F= '/^X=/{x=$2} /^Y=/{y=$2} END{print x, y}'
}

# The whole screen as a PNG.
e2e_screenshot() {
  import -window root "$1"
}

# One pixel of a PNG as "r g b" (0..255).
e2e_pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info:
}

# Clicks at screen coordinates with the left button.
e2e_click() {
  xdotool mousemove --sync "$1" "$2" click 1
  sleep 0.3
}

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

# ---- the menu's own steps, for every build of it ----------------------------------------------

# The splash comes up centred on the 1024 x 768 screen above the centred main window; its hot
# zone puts it away and uncovers the main window. Sets E2E_MAIN (the main window) and E2E_MX,
# E2E_MY (its place). Screenshots go to folder $1.
e2e_splash_then_main() {
  local shots=$1 splash sx sy
  splash=$(e2e_wait_window "Dravix CD")
  E2E_MAIN=$(e2e_wait_window "DravixCD")
  read -r sx sy < <(e2e_window_pos "$splash")
  read -r E2E_MX E2E_MY < <(e2e_window_pos "$E2E_MAIN")
  [ "$sx $sy" = "206 190" ] || e2e_fail "splash at $sx,$sy, not centred (206,190)"
  [ "$E2E_MX $E2E_MY" = "206 190" ] || e2e_fail "main window at $E2E_MX,$E2E_MY, not centred (206,190)"
  # Where the main window has its yellow title bar the splash is dark blue; in the middle
  # lies the light face of the painted disc, where the main window's tree is black.
  expect_screen "$shots/splash.png" "the splash on top" \
    "$((sx + 300)) $((sy + 12)) b>r+20&&r<80" "$((sx + 100)) $((sy + 110)) r>150&&g>150&&b>150"
  e2e_click $((sx + 480 + 64)) $((sy + 346 + 16))
  wait_window_gone "Dravix CD"
  expect_screen "$shots/main.png" "the main window's title bar once the splash is gone" \
    "$((E2E_MX + 300)) $((E2E_MY + 12)) r>200&&g>150&&b<100"
}

# Waits for the splash and the main window beneath it, puts the splash away with Enter, as a
# keyboard user does, and prints the main window's id once the splash is gone.
e2e_enter_past_splash() {
  local main
  e2e_wait_window "Dravix CD" >/dev/null
  main=$(e2e_wait_window "DravixCD")
  xdotool key Return
  wait_window_gone "Dravix CD"
  echo "$main"
}

# The title bar moves the window by the drag, in one jump when the button comes up. Sets E2E_MX,
# E2E_MY to the new place.
e2e_drag_title_bar() {
  local main=$1 x y nx ny
  read -r x y < <(e2e_window_pos "$main")
  xdotool mousemove --sync $((x + 200)) $((y + 12)) mousedown 1
  sleep 0.2
  xdotool mousemove --sync $((x + 300)) $((y + 62))
  sleep 0.3
  read -r nx ny < <(e2e_window_pos "$main")
  [ "$nx $ny" = "$x $y" ] || e2e_fail "the window followed the pointer before the release"
  xdotool mouseup 1
  # Run from a slow drive, code the menu has not run yet comes from the drive first.
  for _ in $(seq 1 50); do
    sleep 0.1
    read -r E2E_MX E2E_MY < <(e2e_window_pos "$main")
    [ "$E2E_MX $E2E_MY" != "$x $y" ] && break
  done
  sleep 0.2
  read -r E2E_MX E2E_MY < <(e2e_window_pos "$main")
  [ "$((E2E_MX - x)) $((E2E_MY - y))" = "100 50" ] ||
    e2e_fail "dragging the title bar by 100,50 moved the window from $x,$y to $E2E_MX,$E2E_MY"
}

# The About window, twice, from the main window at E2E_MX, E2E_MY; its hot zone closes it.
e2e_about_twice() {
  local main=$1 round about ax ay state
  for round in 1 2; do
    e2e_click $((E2E_MX + 4 + 34)) $((E2E_MY + 350 + 16))
    about=$(e2e_wait_window "About")
    read -r ax ay < <(e2e_window_pos "$about")
    [ "$(xdotool getwindowgeometry --shell "$about" | sed -n 's/^WIDTH=//p;s/^HEIGHT=//p' | xargs)" = "610 389" ] ||
      e2e_fail "About window is not 610x389"
    e2e_click $((ax + 508 + 48)) $((ay + 345 + 16))
    wait_window_gone "About"
    state=$(map_state "$main")
    [ "$state" = IsViewable ] || e2e_fail "main window is $state after About round $round"
  done
}

# The close hot zone of the main window at E2E_MX, E2E_MY ends the program (process $1) with
# status 0.
e2e_close_ends_cleanly() {
  e2e_close_within "$1" 10000 "the program"
}

# Closes the main window by its close hot zone (at E2E_MX, E2E_MY) and fails unless program PID
# has ended within LIMIT_MS milliseconds with status 0; LABEL names it in the failure. Sets
# E2E_CLOSE_MS to the time it took.
e2e_close_within() {
  local pid=$1 limit=$2 label=$3 t0 rc=0
  t0=$(date +%s%N)
  xdotool mousemove --sync $((E2E_MX + 590 + 9)) $((E2E_MY + 4 + 9)) click 1
  while kill -0 "$pid" 2>/dev/null; do
    E2E_CLOSE_MS=$((($(date +%s%N) - t0) / 1000000))
    [ "$E2E_CLOSE_MS" -lt "$limit" ] ||
      e2e_fail "$label still runs $E2E_CLOSE_MS ms after the close hot zone"
    sleep 0.02
  done
  E2E_CLOSE_MS=$((($(date +%s%N) - t0) / 1000000))
  wait "$pid" || rc=$?
  [ "$rc" = 0 ] || e2e_fail "$label ended with status $rc"
  [ "$E2E_CLOSE_MS" -lt "$limit" ] || e2e_fail "$label took $E2E_CLOSE_MS ms to end after the close"
}

# A picture disc for the slow drive: COUNT items in one group "Slike", each naming a picture of
# about 0.7 MB in Slike/ (slika001.jpg, ...); the second item's picture is plain green, to be told
# on the screen, the others noise. The menu's application folder, DISC/Menu, is left for the
# caller to put the program in. Its pictures are made in folder WORK.
#   e2e_make_picture_disc DISC COUNT WORK
e2e_make_picture_disc() {
  local disc=$1 count=$2 work=$3 i src
  mkdir -p "$disc/Menu" "$disc/Slike"
  convert -size 1200x900 xc:'#3050d0' +noise Random -quality 85 "$work/noise.jpg"
  convert -size 1200x900 xc:'#00c000' -quality 85 "$work/green.jpg"
  {
    printf '[Grupa]\r\nSlike=\r\n[Slike]\r\n'
    for i in $(seq 1 "$count"); do printf 'Stavka %03d=\r\n' "$i"; done
    for i in $(seq 1 "$count"); do
      printf '[Stavka %03d]\r\nNaslov=Slika %d\r\nPicPath=\\Slike\\slika%03d.jpg\r\n' "$i" "$i" "$i"
    done
  } >"$disc/Menu/CDIndex.inf"
  for i in $(seq 1 "$count"); do
    if [ "$i" = 2 ]; then src=$work/green.jpg; else src=$work/noise.jpg; fi
    cp "$src" "$(printf '%s/Slike/slika%03d.jpg' "$disc" "$i")"
  done
  echo "== the disc: $count pictures, $(($(du -cb "$disc/Slike" | tail -n1 | cut -f1) / 1024 / 1024)) MB"
}

# The menu put on a disc as a disc carries it: without its debugging sections. The portable menu
# has none, and strip would drop what it carries packed behind its launcher: it is copied.
#   e2e_put_menu MENU DEST
e2e_put_menu() {
  if readelf -S --wide "$1" 2>/dev/null | grep -q '\.debug_'; then strip -o "$2" "$1"; else cp "$1" "$2"; fi
}

# The main window of a menu started at START (date +%s%N) from the slow drive (slowfs, mounted
# through tests/support/slowfs/mount.sh) on a picture disc of COUNT pictures: says how long it
# took and what the drive had served by then, and fails when a quarter of the pictures had been
# read before it came up. Prints the window's id.
#   main=$(e2e_wait_window_before_pictures START COUNT)
e2e_wait_window_before_pictures() {
  local start=$1 count=$2 main up_ms files
  main=$(e2e_wait_window "DravixCD")
  up_ms=$((($(date +%s%N) - start) / 1000000))
  files=$(slowfs_stat files)
  echo "== the main window was up after $up_ms ms; the drive had served $files files," \
    "$(($(slowfs_stat bytes) / 1024)) kB, with $(slowfs_stat seeks) seeks" >&2
  [ "$files" -lt $((count / 4)) ] ||
    e2e_fail "the drive had served $files files when the window came up: the pictures were read first"
  echo "$main"
}

# On a picture disc of e2e_make_picture_disc whose first picture the drive holds up: opens the
# group, selects the first item (no picture shown for it, and the window still answers), then
# the second, whose green picture arrives while the first is still held up. The main window is
# at E2E_MX, E2E_MY; screenshots go to folder $1.
e2e_held_then_next_picture() {
  local shots=$1 mx=$E2E_MX my=$E2E_MY
  xdotool key --delay 200 Right Down
  sleep 0.5
  expect_screen "$shots/held.png" "no picture for the item whose file is held up" \
    "$((mx + 456)) $((my + 154)) r<60&&g<60&&b<60"
  xdotool key Down
  expect_screen "$shots/green.png" "the selected item's picture" \
    "$((mx + 456)) $((my + 154)) g>150&&r<80&&b<80" "$((mx + 340)) $((my + 70)) g>150&&r<80&&b<80"
}

# A window's place and size on the screen: X Y WIDTH HEIGHT.
e2e_window_box() {
  xdotool getwindowgeometry --shell "$1" | awk -F= '{v[$1]=$2} END{print v["X"], v["Y"], v["WIDTH"], v["HEIGHT"]}'
}

# Fails unless two windows on the screen do not overlap: e2e_assert_apart WINDOW OTHER NAME OTHER_NAME
e2e_assert_apart() {
  local ax ay aw ah bx by bw bh
  read -r ax ay aw ah < <(e2e_window_box "$1")
  read -r bx by bw bh < <(e2e_window_box "$2")
  if [ "$ax" -lt $((bx + bw)) ] && [ $((ax + aw)) -gt "$bx" ] && [ "$ay" -lt $((by + bh)) ] &&
    [ $((ay + ah)) -gt "$by" ]; then
    e2e_fail "$3 ($ax,$ay ${aw}x$ah) lies over $4 ($bx,$by ${bw}x$bh)"
  fi
}
