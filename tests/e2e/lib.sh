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

# Starts Xvfb on a free display (1024x768x24) and, when asked ("openbox"), a window manager.
# Xvfb picks the display itself and names it once it accepts connections, so tests running at
# the same time never share a server. -noreset: without a window manager the check below is the
# only client, and when it disconnects the server resets, refusing the program started next
# while it does ("could not connect to display").
e2e_start_x() {
  local wm=${1:-none} n="" numfile
  numfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$numfile" >/dev/null 2>&1 &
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
