#!/usr/bin/env bash
# The portable menu heard by a screen reader on a machine with no Qt: a bare Debian 12 with the
# X11 and font libraries, libdbus and the accessibility bus (at-spi2-core), the menu run there
# in a chroot on the host's session and accessibility buses. The reader (pyatspi, on the host)
# hears every control by the same role and name as in Debian's build of the menu, on the same
# disc at the same item.
# Usage: test_bare_root_accessibility.sh PORTABLE_BUILD_DIR DEBIAN_BUILD_DIR
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/../e2e/lib.sh"

portable=$(cd "${1:?usage: test_bare_root_accessibility.sh PORTABLE_BUILD_DIR DEBIAN_BUILD_DIR}" && pwd)
debian=$(cd "${2:?usage: test_bare_root_accessibility.sh PORTABLE_BUILD_DIR DEBIAN_BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$launcher" ] || e2e_fail "no $launcher (scripts/setup installs at-spi2-core)"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || e2e_fail "no pyatspi (scripts/setup installs python3-pyatspi)"
# shellcheck source=lib.sh
source "$here/lib.sh"

# Runs inside a session bus of its own, listening in the work folder too, which the root sees.
if [ -z "${E2E_INSIDE_BUS:-}" ]; then
  portable_root a11y
  # shellcheck disable=SC2064  # this run's folder, now
  trap "portable_finish; echo 'kept for a look: $PORTABLE_WORK' >&2" EXIT
  e2e_start_x none
  export E2E_INSIDE_BUS=1 PORTABLE_ROOT PORTABLE_WORK
  cat >"$PORTABLE_WORK/session.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <include>/usr/share/dbus-1/session.conf</include>
  <listen>unix:dir=$PORTABLE_WORK</listen>
</busconfig>
CONF
  dbus-run-session --config-file="$PORTABLE_WORK/session.conf" -- bash "$0" "$@" || exit 1
  trap portable_finish EXIT
  portable_finish
  rm -rf "$PORTABLE_WORK"
  exit 0
fi

work=$PORTABLE_WORK
# The accessibility bus's socket goes in the runtime folder, which the root sees at the same path.
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR" "$work/home"
chmod 700 "$XDG_RUNTIME_DIR"
"$launcher" --launch-immediately >/dev/null 2>&1 &
E2E_PIDS+=($!)
cp -r "$portable/sample-disc" "$work/disc"
cp "$debian/dravixcd" "$work/debian-dravixcd"

# One menu at "Popis igara" (a title and a description), its tree as the reader hears it:
# role|name for every object, the states left out (focus and showing depend on the moment).
heard() {
  local label=$1 pid
  shift
  "$@" >"$work/$label.out" 2>&1 &
  pid=$!
  E2E_PIDS+=("$pid")
  e2e_enter_past_splash >/dev/null
  xdotool key --delay 150 Down Down Right Down Down
  sleep 0.5
  /usr/bin/python3 "$here/../e2e/atspi_tree.py" DravixCD "Pokreni" >"$work/$label.tree" ||
    e2e_fail "$label: the menu is not on the accessibility bus: $(cat "$work/$label.out")"
  sed 's/|[^|]*$//' "$work/$label.tree" >"$work/$label.heard"
  xdotool key ctrl+q
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && e2e_fail "$label: Ctrl+Q did not close the menu"
  return 0
}

heard debian env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 DRAVIXCD_APP_FOLDER="$work/disc/Menu" \
  "$work/debian-dravixcd"
heard portable in_root DISPLAY="$DISPLAY" HOME="$work/home" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" \
  DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
  "$work/disc/Menu/dravixcd"

grep -q "^ *push button|Pokreni" "$work/portable.heard" ||
  e2e_fail "the portable menu's launch button is not heard: $(cat "$work/portable.tree")"
diff "$work/debian.heard" "$work/portable.heard" >"$work/heard.diff" ||
  e2e_fail "the reader hears the portable menu otherwise than Debian's build: $(head -40 "$work/heard.diff")"
echo "== the reader hears the same $(wc -l <"$work/portable.heard") objects in both builds"
