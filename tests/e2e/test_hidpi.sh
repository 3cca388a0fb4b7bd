#!/usr/bin/env bash
# The menu at 200 % (QT_SCALE_FACTOR=2) on a bare X server, as a person with a dense screen
# sees it. On 1920 x 1080 it fits, centred, and its built-in pictures are the sharp double-size
# drawings (the close key on the screen against resources/images/close@2x.jpg). On 1024 x 768,
# too small for the scaled window, the window's top and right end stay on the screen: the title
# bar and the close button can be seen, and the close button closes it. Screenshots at 100 %
# and 200 % are kept in $E2E_SHOTS when it is set. Usage: test_hidpi.sh BUILD_DIR
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/lib.sh"

build=$(cd "${1:?usage: test_hidpi.sh BUILD_DIR}" && pwd)
art=$(cd "$(dirname "$0")/../../resources/images" && pwd)
staged=$build/sample-disc
[ -x "$staged/Menu/dravixcd" ] || e2e_fail "no staged sample disc in $staged"

# Mean difference (0..1) of a screen area and a picture of the same size.
difference() {
  local shot=$1 geometry=$2 picture=$3
  convert "$shot" -crop "$geometry" +repage "$work/crop.png"
  # compare's status says whether the two differ at all; the measure is what counts here.
  { compare -metric MAE "$work/crop.png" "$picture" null: 2>&1 || true; } | sed 's/.*(\(.*\)).*/\1/'
}

session() {
  local screen=$1 scale=$2 pid main x y w h
  echo "== $screen at $scale x"
  E2E_PIDS=()
  E2E_SCREEN=${screen}x24 e2e_start_x none
  work=$(mktemp -d)
  # shellcheck disable=SC2064
  trap "e2e_cleanup; echo 'kept for a look: $work' >&2" EXIT
  cp -r "$staged" "$work/disc"
  (cd / && exec env QT_SCALE_FACTOR="$scale" "$work/disc/Menu/dravixcd" >/dev/null 2>&1) &
  pid=$!
  E2E_PIDS+=("$pid")
  main=$(e2e_enter_past_splash)
  sleep 0.5
  read -r x y < <(e2e_window_pos "$main")
  read -r w h < <(xdotool getwindowgeometry --shell "$main" | awk -F= '/^WIDTH=/{w=$2} /^HEIGHT=/{h=$2} END{print w, h}')
  [ "$w $h" = "$((611 * scale)) $((388 * scale))" ] || e2e_fail "[$screen x$scale] window is $w x $h"
  local sw=${screen%x*} sh=${screen#*x}
  e2e_screenshot "$work/menu.png"
  [ -n "${E2E_SHOTS:-}" ] && cp "$work/menu.png" "$E2E_SHOTS/menu-${screen}-x${scale}.png"
  # The close key, wherever the window is: on the screen and drawn as the double-size art.
  local cx=$((x + 590 * scale)) cy=$((y + 4 * scale)) k=$((18 * scale))
  [ "$cx" -ge 0 ] && [ $((cx + k)) -le "$sw" ] && [ "$cy" -ge 0 ] ||
    e2e_fail "[$screen x$scale] the close button at $cx,$cy is off the screen"
  # The title bar's top edge on the screen, its yellow visible.
  [ "$y" -ge 0 ] || e2e_fail "[$screen x$scale] the title bar is above the screen ($y)"
  expect_screen "$work/title.png" "[$screen x$scale] no title bar" \
    "$((x + 450 * scale)) $((y + 12 * scale)) r>200&&g>150&&b<100"
  if [ "$w" -le "$sw" ]; then
    # Centred in pixels, which are $scale device pixels each.
    [ "$x $y" = "$(((sw / scale - 611) / 2 * scale)) $(((sh / scale - 388) / 2 * scale))" ] ||
      e2e_fail "[$screen x$scale] not centred: $x,$y"
  fi
  if [ "$scale" = 2 ]; then
    local sharp blown
    sharp=$(difference "$work/menu.png" "${k}x${k}+$cx+$cy" "$art/close@2x.jpg")
    convert "$art/close.jpg" -filter triangle -resize "${k}x${k}!" "$work/blown.png"
    blown=$(difference "$work/menu.png" "${k}x${k}+$cx+$cy" "$work/blown.png")
    awk -v s="$sharp" -v b="$blown" 'BEGIN{exit !(s < 0.03 && s * 2 < b)}' ||
      e2e_fail "[$screen x$scale] the close key is not the sharp drawing (difference $sharp, blown-up $blown)"
  fi
  # The close button closes it.
  e2e_click $((cx + k / 2)) $((cy + k / 2))
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && e2e_fail "[$screen x$scale] the close button did not close the menu"
  trap e2e_cleanup EXIT
  rm -rf "$work"
  echo "== passed: $screen at $scale x"
}

(session 1920x1080 2)
(session 1024x768 2)
(session 1024x768 1)
