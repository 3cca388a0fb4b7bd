#!/usr/bin/env bash
# The menu writes nothing and leaves nothing running. Started with an empty home folder and no
# session bus (as on a machine where nobody is logged in to a desktop, or a kiosk), opened past
# its splash, a picture shown, and closed from the keyboard: the home folder is still empty, and
# no process that the menu started (the D-Bus library would start a bus for the accessibility
# layer, dbus-launch, if let) is left. Then without a display at all: it says so on standard
# error and ends with status 1. Usage: test_leaves_nothing.sh BUILD_DIR
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/lib.sh"

build=$(cd "${1:?usage: test_leaves_nothing.sh BUILD_DIR}" && pwd)
staged=$build/sample-disc
[ -x "$staged/Menu/dravixcd" ] || e2e_fail "no staged sample disc in $staged"

work=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$work"' EXIT
home=$work/home runtime=$work/runtime disc=$work/disc
mkdir -p "$home" "$runtime"
chmod 700 "$runtime"
cp -r "$staged" "$disc"

# Processes that carry this run's home folder in their environment: the menu and whatever it
# started (a bus started for it inherits the environment of the menu).
started_here() {
  local p
  for p in /proc/[0-9]*; do
    tr '\0' '\n' 2>/dev/null <"$p/environ" | grep -qxF "HOME=$home" && echo "${p#/proc/} $(tr '\0' ' ' 2>/dev/null <"$p/cmdline")"
  done
  return 0
}

# No display: one line on standard error, status 1 (not Qt's abort).
rc=0
(cd / && exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$home" \
  "$disc/Menu/dravixcd" >"$work/stdout" 2>"$work/stderr") || rc=$?
[ "$rc" = 1 ] || e2e_fail "without a display the menu ended with status $rc: $(cat "$work/stderr")"
grep -q "no display" "$work/stderr" || e2e_fail "without a display the menu said: $(cat "$work/stderr")"
[ "$(wc -l <"$work/stderr")" = 1 ] || e2e_fail "more than one line: $(cat "$work/stderr")"

e2e_start_x
command -v dbus-launch >/dev/null ||
  echo "note: no dbus-launch here (dbus-x11): the bus the library would start cannot be started" >&2

(cd / && exec env -u DBUS_SESSION_BUS_ADDRESS -u AT_SPI_BUS_ADDRESS HOME="$home" \
  XDG_RUNTIME_DIR="$runtime" "$disc/Menu/dravixcd" >"$work/stdout" 2>"$work/stderr") &
pid=$!
E2E_PIDS+=("$pid")

e2e_wait_window "Dravix CD" >/dev/null
main=$(e2e_wait_window "DravixCD")
xdotool key Return
wait_window_gone "Dravix CD"
# Through the tree to an item, so that its picture is read and drawn.
xdotool windowfocus --sync "$main" 2>/dev/null || true
xdotool key --delay 150 Down Right Down Down
sleep 1

xdotool key ctrl+q
for _ in $(seq 1 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && e2e_fail "Ctrl+Q did not close the menu"
rc=0
wait "$pid" || rc=$?
[ "$rc" = 0 ] || e2e_fail "the menu ended with status $rc: $(cat "$work/stderr")"
sleep 0.5

left=$(find "$home" -mindepth 1)
[ -z "$left" ] || e2e_fail "the menu wrote into the home folder: $left"
running=$(started_here)
[ -z "$running" ] || e2e_fail "left running: $running"
[ ! -s "$work/stderr" ] || e2e_fail "the menu said: $(cat "$work/stderr")"
echo "== passed: nothing written, nothing left running"
