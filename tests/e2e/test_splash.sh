#!/usr/bin/env bash
# The splash on a real X server, once without a window manager and once with openbox: it comes
# up above the main window and stays there, keys typed meanwhile do not reach the tree beneath it, its hot
# zone dismisses it and shows the main window; the About window opens over the main window and
# closes from its own hot zone; the main window's close button ends the program with status 0.
#
#   test_splash.sh BUILD_DIR [none|openbox]     (without a mode: both, one after the other)

BUILD=${1:?usage: test_splash.sh BUILD_DIR [none|openbox]}
MODE=${2:-}
HERE=$(cd "$(dirname "$0")" && pwd)
if [ -z "$MODE" ]; then
  bash "$0" "$BUILD" none && bash "$0" "$BUILD" openbox
  exit
fi

source "$HERE/lib.sh"

DISC="$BUILD/sample-disc/Menu"
ART="$HERE/../../resources/images"
SHOT=$(mktemp -d)
E2E_TMP_SHOT=$SHOT
trap 'e2e_cleanup; rm -rf "$E2E_TMP_SHOT"' EXIT
[ -x "$DISC/dravixcd" ] || e2e_fail "no staged program at $DISC/dravixcd"

# Two colours "r g b" within a tolerance that allows for two JPEG decoders.
near() {
  local a=($1) b=($2) i d
  for i in 0 1 2; do
    d=$((a[i] - b[i]))
    [ "${d#-}" -le 32 ] || return 1
  done
}

# Whether the screenshot shows the given colours: pairs "X,Y=r g b" in screen coordinates.
shows() {
  local shot=$1 point x y
  shift
  for point in "$@"; do
    x=${point%%,*}
    y=${point#*,}
    y=${y%%=*}
    near "$(e2e_pixel "$shot" "$x" "$y")" "${point#*=}" || return 1
  done
}

# Waits (at most ~4 s) until the screen shows the given colours; fails with WHAT otherwise.
wait_shows() {
  local what=$1 name=$2
  shift 2
  for _ in $(seq 1 20); do
    e2e_screenshot "$SHOT/$name.png"
    shows "$SHOT/$name.png" "$@" && return 0
    sleep 0.2
  done
  cp "$SHOT/$name.png" "/tmp/dravix-e2e-splash-$MODE-$name.png" 2>/dev/null || true
  e2e_fail "[$MODE] $what (screenshot kept in /tmp/dravix-e2e-splash-$MODE-$name.png)"
}

# Checkpoints "X,Y=r g b" in screen coordinates for a window at LEFT TOP showing a picture,
# with the picture's own colours at the given points of the picture.
art_at() {
  local left=$1 top=$2 picture=$3 p
  shift 3
  for p in "$@"; do
    echo "$((left + ${p%,*})),$((top + ${p#*,}))=$(e2e_pixel "$picture" "${p%,*}" "${p#*,}")"
  done
}

e2e_start_x "$MODE"

"$DISC/dravixcd" &
APP=$!
E2E_PIDS+=("$APP")

splash=$(e2e_wait_window "Dravix CD")
main=$(e2e_wait_window "DravixCD")
read -r SX SY < <(e2e_window_pos "$splash")
read -r MX MY < <(e2e_window_pos "$main")
[ "$SX $SY" = "$MX $MY" ] || e2e_fail "[$MODE] splash at $SX,$SY but main window at $MX,$MY"

# Smooth parts of the splash picture (the disc's face); the main window is dark there.
mapfile -t SPLASH < <(art_at "$SX" "$SY" "$ART/splash.jpg" 100,100 290,120 305,194 150,300)
wait_shows "the splash is not above the main window" up "${SPLASH[@]}"
sleep 0.5  # still there once the main window has settled
wait_shows "the splash went below the main window" still-up "${SPLASH[@]}"

# What a task bar lists of the window manager's clients: not transient for another window, not
# a splash screen, not asking to be left out. The program has one entry: the main window.
taskbar_entries() {
  local w props
  for w in $(xprop -root _NET_CLIENT_LIST | sed -n 's/.*# //p' | tr -d ','); do
    props=$(xprop -id "$w" WM_TRANSIENT_FOR _NET_WM_WINDOW_TYPE _NET_WM_STATE 2>/dev/null)
    grep -q 'WM_TRANSIENT_FOR(WINDOW)' <<<"$props" && continue
    grep -q '_NET_WM_WINDOW_TYPE_SPLASH\|_NET_WM_STATE_SKIP_TASKBAR' <<<"$props" && continue
    printf '%d\n' "$w"
  done
}
check_taskbar() {
  [ "$MODE" = openbox ] || return 0  # only a window manager keeps the list
  local entries
  entries=$(taskbar_entries)
  [ "$entries" = "$(printf '%d' "$main")" ] ||
    e2e_fail "[$MODE] $1: the task bar would list $(echo "$entries" | wc -w) windows ($entries), not only the main window ($main)"
}
check_taskbar "with the splash up"

# The main window has the keyboard, not the splash.
for _ in $(seq 1 20); do
  [ "$(xdotool getwindowfocus 2>/dev/null || true)" = "$main" ] && break
  sleep 0.2
done
[ "$(xdotool getwindowfocus)" = "$main" ] || e2e_fail "[$MODE] the main window does not have the keyboard"

# Keys typed while the splash is up are the splash's: End does not move in the tree beneath it.
ROOTS=$(tr -d '\r' <"$DISC/CDIndex.inf" |
  awk '/^\[/{in_root = ($0 == "[Grupa]"); next} in_root && /=/ && !/^;/ && !/^\.PicPath=/{n++} END{print n+0}')
[ "$ROOTS" -ge 2 ] || e2e_fail "the sample catalogue has fewer than two top-level nodes"
xdotool key End
sleep 0.3
wait_shows "a key dismissed the splash" keyed "${SPLASH[@]}"

# Its hot zone dismisses it: the main window's picture is there now.
e2e_click $((SX + 480 + 64)) $((SY + 346 + 16))
STRIP="$((MX + 300)),$((MY + 370))=246 204 38"
TREE="$((MX + 100)),$((MY + 250))=0 0 0"
# Node images at the left of the tree's rows (16 pixels apart): the last one still grey, End
# having gone to the splash; once it is gone End reaches the tree and selects it.
LAST_NODE="$((MX + 15)),$((MY + 80 + 16 * (ROOTS - 1)))"
wait_shows "the main window does not show after the splash hot zone" main \
  "$STRIP" "$TREE" "$LAST_NODE=150 150 150"
xdotool key End
wait_shows "End does not reach the tree once the splash is gone" main-end \
  "$STRIP" "$TREE" "$LAST_NODE=255 170 0"
[ -z "$(xdotool search --onlyvisible --name '^Dravix CD$' 2>/dev/null || true)" ] ||
  e2e_fail "[$MODE] the splash is still mapped"
[ "$(xdotool getwindowfocus)" = "$main" ] || e2e_fail "[$MODE] the main window lost the keyboard"

# The About window over the main window, closed by its own hot zone.
e2e_click $((MX + 4 + 34)) $((MY + 350 + 16))
about=$(e2e_wait_window "About")
read -r AX AY < <(e2e_window_pos "$about")
mapfile -t ABOUT < <(art_at "$AX" "$AY" "$ART/about.jpg" 100,100 60,150 150,200)
wait_shows "the About window is not above the main window" about "${ABOUT[@]}"
check_taskbar "with the About window up"
e2e_click $((AX + 508 + 48)) $((AY + 345 + 16))
wait_shows "the About window did not close from its hot zone" closed-about "$STRIP" "$TREE"

# The close button ends the program, with status 0.
e2e_click $((MX + 590 + 9)) $((MY + 4 + 9))
for _ in $(seq 1 50); do
  kill -0 "$APP" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$APP" 2>/dev/null && e2e_fail "[$MODE] the program is still running after its close button"
status=0
wait "$APP" || status=$?
[ "$status" -eq 0 ] || e2e_fail "[$MODE] the program ended with status $status"
echo "[$MODE] splash, keyboard, About and close: ok"
