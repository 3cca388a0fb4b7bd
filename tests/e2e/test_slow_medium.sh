#!/usr/bin/env bash
# The menu run from a slow drive, as a person meets it on a CD: a large picture disc served by
# slowfs (every open and every seek waits 80 ms, all reads share 6 MB/s), with the first item's
# picture file held up by the drive for two minutes. The main window comes up long before the
# drive could have served the pictures; the selected picture appears while the other one is held
# up; the window moves by its title bar; closing it ends the program at once.
# Usage: test_slow_medium.sh BUILD_DIR [MENU_PROGRAM]
# BUILD_DIR gives slowfs (and the menu, unless MENU_PROGRAM names another build's, such as the
# portable one).
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/lib.sh"

build=$(cd "${1:?usage: test_slow_medium.sh BUILD_DIR}" && pwd)
slowfs=$build/tests/support/slowfs/slowfs
if [ ! -x "$slowfs" ] || [ ! -c /dev/fuse ] || ! command -v fusermount3 >/dev/null; then
  echo "SKIPPED: slowfs needs libfuse3-dev, fusermount3 and /dev/fuse"
  exit 77
fi
menu=${2:-$build/dravixcd}
[ -x "$menu" ] || e2e_fail "no $menu"
# shellcheck source=../support/slowfs/mount.sh
source "$(dirname "$0")/../support/slowfs/mount.sh"

work=$(mktemp -d)
# Kept when a step fails, with its screenshots. The programs go first, then the drive lets the
# held file go (a reading helper of the menu may still wait for it) and is unmounted, and only
# then is everything started here waited for: slowfs runs until it is unmounted.
finish() { slowfs_finish "stall Slike/slika001.jpg 0"; }
# shellcheck disable=SC2064  # this test's folder, now
trap "finish; echo 'kept for a look: $work' >&2" EXIT

# ---- a large picture disc: 60 items, each with a picture of about 0.7 MB ------------------

count=60
disc=$work/disc
e2e_make_picture_disc "$disc" "$count" "$work"
# The menu itself on the disc, as on a CD; without its debugging sections, which a CD would not
# carry either.
e2e_put_menu "$menu" "$disc/Menu/dravixcd"

# ---- the drive ------------------------------------------------------------------------------

slowfs_mount "$slowfs" "$disc" --open-delay-ms 80 --seek-delay-ms 80 \
  --bytes-per-second $((6 * 1024 * 1024))
# slowfs_mount put its own trap in place of ours.
# shellcheck disable=SC2064
trap "finish; echo 'kept for a look: $work' >&2" EXIT
slowfs_command "stall Slike/slika001.jpg 120"
slowfs_command reset
e2e_start_x openbox

start=$(date +%s%N)
(cd / && exec "$SLOWFS_MOUNT/Menu/dravixcd" >"$work/stdout" 2>"$work/stderr") &
pid=$!
E2E_PIDS+=("$pid")

# The main window is up, with only what it needs read: the drive has served the program, the
# catalogue and at most the odd picture, nowhere near the disc's pictures.
main=$(e2e_wait_window_before_pictures "$start" "$count")
# The seeks are only told: about 8, the loader's and one for the program read through at start
# (18 when each stretch of it came from the drive as it first ran), but a reading helper started
# just before the window is seen re-reads the program and adds its own. The read-through itself
# is tested in tests/unit/platform/ReadAheadTest.cpp.

# The splash on top; its hot zone puts it away.
e2e_splash_then_main "$work"

# The group open, then the first item, whose picture the drive holds up: the window stays
# responsive and shows no picture for it; the next item's picture arrives meanwhile.
e2e_held_then_next_picture "$work"

# The window moves by its title bar while the read is still held up.
e2e_drag_title_bar "$main"

# Closing ends the program at once, though the drive still holds the file for a long while.
before=$(date +%s%N)
e2e_close_ends_cleanly "$pid"
closed_ms=$((($(date +%s%N) - before) / 1000000))
echo "== closed and gone after $closed_ms ms"
[ "$closed_ms" -lt 5000 ] || e2e_fail "the program took $closed_ms ms to end after the close"
[ -z "$(cat "$work/stdout" "$work/stderr")" ] ||
  e2e_fail "the menu printed: $(cat "$work/stdout" "$work/stderr")"

trap finish EXIT
rm -rf "$work"
echo "== passed"
