#!/usr/bin/env bash
# The menu as a screen reader sees it: the real program on a bare X server with a session bus
# and the accessibility bus (AT-SPI), read back through pyatspi. Every control a person meets
# has a Croatian name and the role of what it is: the tree, the four painted buttons as push
# buttons named by what they do, the chosen item's title, rating and description as labels
# that read as they show. Usage: test_accessibility.sh BUILD_DIR
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/lib.sh"

build=$(cd "${1:?usage: test_accessibility.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
staged=$build/sample-disc
[ -x "$staged/Menu/dravixcd" ] || e2e_fail "no staged sample disc in $staged"
launcher=/usr/libexec/at-spi-bus-launcher
# Debian's own Python, which has pyatspi, whatever python3 comes first on the PATH.
[ -x "$launcher" ] || e2e_fail "no $launcher (scripts/setup installs at-spi2-core)"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || e2e_fail "no pyatspi (scripts/setup installs python3-pyatspi)"

# Runs inside its own session bus: the accessibility bus, the menu, the reader.
if [ -z "${E2E_INSIDE_BUS:-}" ]; then
  e2e_start_x none
  work=$(mktemp -d)
  trap 'e2e_cleanup; rm -rf "$work"' EXIT
  export E2E_INSIDE_BUS=1 E2E_WORK=$work
  dbus-run-session -- bash "$0" "$build" || exit 1
  exit 0
fi

work=$E2E_WORK
"$launcher" --launch-immediately >/dev/null 2>&1 &
E2E_PIDS+=($!)
cp -r "$staged" "$work/disc"
(cd / && exec env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$work/disc/Menu/dravixcd" \
  >"$work/stdout" 2>&1) &
pid=$!
E2E_PIDS+=("$pid")

main=$(e2e_enter_past_splash)
# "Popis igara": a title, and a description.
xdotool key --delay 150 Down Down Right Down Down
sleep 0.5

tree=$(/usr/bin/python3 "$here/atspi_tree.py" DravixCD "Pokreni") ||
  e2e_fail "the menu is not on the accessibility bus"
echo "$tree" >"$work/tree.txt"

# role|name, as the reader reports them.
has() {
  grep -q "^ *$1|$2|" "$work/tree.txt" ||
    e2e_fail "no '$1' named '$2' in the accessibility tree:
$(cat "$work/tree.txt")"
}
has "push button" "Pokreni"
has "push button" "O programu"
has "push button" "Smanji"
has "push button" "Zatvori"
has "tree" "Sadržaj"
has "label" "Popis igara"
has "label" "Ocjena :"
has "frame" "DravixCD"
# The tree's nodes are read too.
grep -q "|Dokumenti|" "$work/tree.txt" || e2e_fail "the tree's nodes are not read: $(cat "$work/tree.txt")"
# The buttons can be reached from the keyboard.
grep "^ *push button|Pokreni|" "$work/tree.txt" | grep -q focusable ||
  e2e_fail "the launch button is not focusable"
# Every push button, tree, label and image shown has a name.
unnamed=$(grep -E "^ *(push button|tree|label|image)\|\|.*showing" "$work/tree.txt" || true)
[ -z "$unnamed" ] || e2e_fail "shown controls without a name: $unnamed"

xdotool key ctrl+q
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && e2e_fail "Ctrl+Q did not close the menu"
echo "accessibility tree: ok"
