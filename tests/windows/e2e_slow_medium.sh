#!/usr/bin/env bash
# The Windows menu, dravixcd.exe, under Wine from a slow drive: a picture disc served by slowfs
# (every open and every seek waits 80 ms, all reads share 6 MB/s), the first item's picture held
# up by the drive. The main window comes up long before the drive could have served the
# pictures; the next item's picture appears while the first is held up; the window moves by its
# title bar; closing it takes the window away at once.
#   e2e_slow_medium.sh BUILD_WINDOWS_DIR LINUX_BUILD_DIR
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/../e2e/lib.sh"
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: e2e_slow_medium.sh BUILD_WINDOWS_DIR LINUX_BUILD_DIR}" && pwd)
slowfs=${2:-}/tests/support/slowfs/slowfs
[ -f "$build/dravixcd.exe" ] || e2e_fail "no $build/dravixcd.exe"
[ -n "${WINEPREFIX:-}" ] || e2e_fail "WINEPREFIX is not set (scripts/test-windows sets it)"
if [ -z "${2:-}" ] || [ ! -x "$slowfs" ] || [ ! -c /dev/fuse ] || ! command -v fusermount3 >/dev/null; then
  echo "SKIPPED: slowfs (from the Linux build) needs libfuse3-dev, fusermount3 and /dev/fuse"
  exit 0
fi
wine_run=$here/../../scripts/windows/wine-run
# shellcheck source=../support/slowfs/mount.sh
source "$here/../support/slowfs/mount.sh"

work=$(mktemp -d)
# The programs go first, then the drive lets the held file go (Wine's thread in that read can
# end only then) and is unmounted.
finish() {
  local p
  for p in "${E2E_PIDS[@]:-}"; do [ -n "$p" ] && kill "$p" 2>/dev/null || true; done
  if [ -n "${SLOWFS_CONTROL:-}" ] && [ -p "$SLOWFS_CONTROL" ]; then
    slowfs_command "stall-reads Slike/slika001.jpg 0" 2>/dev/null || true
  fi
  wineserver -k 2>/dev/null || true
  slowfs_unmount
  e2e_cleanup
}
# shellcheck disable=SC2064  # this test's folder, now
trap "finish; echo 'kept for a look: $work' >&2" EXIT

count=40
disc=$work/disc
e2e_make_picture_disc "$disc" "$count" "$work"
cp "$build/dravixcd.exe" "$disc/Menu/"

slowfs_mount "$slowfs" "$disc" --open-delay-ms 80 --seek-delay-ms 80 \
  --bytes-per-second $((6 * 1024 * 1024))
# shellcheck disable=SC2064  # slowfs_mount put its own trap in place of ours
trap "finish; echo 'kept for a look: $work' >&2" EXIT
# The held file opens at once and only its reads wait ("stall-reads", a bad sector): under Wine
# a file is opened by the wineserver, which serves every Wine program, so an open held up would
# freeze the whole of Wine, not only the menu's reading thread as it would on Windows.
slowfs_command "stall-reads Slike/slika001.jpg 120"
wineserver -k 2>/dev/null || true
e2e_start_x openbox
slowfs_command reset

start=$(date +%s%N)
(cd / && exec "$wine_run" "$SLOWFS_MOUNT/Menu/dravixcd.exe" >"$work/stdout" 2>"$work/stderr") &
pid=$!
E2E_PIDS+=("$pid")

# Up with the program and the catalogue read, nowhere near the disc's pictures.
main=$(e2e_wait_window_before_pictures "$start" "$count")

e2e_splash_then_main "$work"

# The first item, whose picture the drive holds up: no picture for it. Then the next one: its
# picture arrives while the first is still held up.
e2e_held_then_next_picture "$work"

e2e_drag_title_bar "$main"

# Closing takes the window away at once, though the drive still holds the file. (Under Wine
# the Linux process itself may stay until the drive lets the file go: a thread inside a FUSE
# read cannot be killed before; the Linux build's test covers the process's end.)
before=$(date +%s%N)
xdotool key ctrl+q
for _ in $(seq 1 50); do
  xdotool search --onlyvisible --name '^DravixCD$' >/dev/null 2>&1 || break
  sleep 0.1
done
closed_ms=$((($(date +%s%N) - before) / 1000000))
xdotool search --onlyvisible --name '^DravixCD$' >/dev/null 2>&1 &&
  e2e_fail "the window was still up $closed_ms ms after Ctrl+Q"
echo "== the window went after $closed_ms ms"
slowfs_command "stall-reads Slike/slika001.jpg 0"
for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && e2e_fail "the program did not end once the drive let the file go"
rc=0
wait "$pid" || rc=$?
[ "$rc" = 0 ] || e2e_fail "the program ended with status $rc"
[ -z "$(cat "$work/stdout")" ] || e2e_fail "the menu printed: $(cat "$work/stdout")"

trap finish EXIT
rm -rf "$work"
echo "== passed"
