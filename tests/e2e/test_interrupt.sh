#!/usr/bin/env bash
# Ctrl+C ends the author tool at once, with status 130, in every phase: while the check reads a
# disc whose drive holds a picture's read up (a reading helper waits there, not the tool), while it copies the disc into a folder for a
# stick and writes an image from a slow drive (what it wrote is taken away again), and while its
# preview shows the menu. Each is a real SIGINT to the real program, started in the background
# of this script, where it begins with SIGINT ignored as bash leaves it.
# Usage: test_interrupt.sh BUILD_DIR
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/lib.sh"

build=$(cd "${1:?usage: test_interrupt.sh BUILD_DIR}" && pwd)
tool=$build/dravixcd-check
slowfs=$build/tests/support/slowfs/slowfs
if [ ! -x "$slowfs" ] || [ ! -c /dev/fuse ] || ! command -v fusermount3 >/dev/null; then
  echo "SKIPPED: slowfs needs libfuse3-dev, fusermount3 and /dev/fuse"
  exit 77
fi
# shellcheck source=../support/slowfs/mount.sh
source "$(dirname "$0")/../support/slowfs/mount.sh"

work=$(mktemp -d)
# The programs first, then the drive lets a held read go (a reading helper may still wait for
# it) and is unmounted.
finish() { slowfs_finish "stall Slike/slika.bmp 0"; }
# shellcheck disable=SC2064  # this run's folder, now
trap "finish; echo 'kept for a look: $work' >&2" EXIT

# A disc with a file that takes the slow drive a while to give (15 s at 2 MB/s).
mkdir -p "$work/disc/Menu"
printf '[Grupa]\r\nFilm=\r\n\r\n[Film]\r\nStavka=\r\n\r\n[Stavka]\r\nNaslov=Film\r\nPicPath=\\Slike\\slika.bmp\r\n' \
  >"$work/disc/Menu/CDIndex.inf"
mkdir "$work/disc/Slike"
cp "$(dirname "$0")/../../examples/sample-disc/Slike/sah.bmp" "$work/disc/Slike/slika.bmp"
truncate -s 30M "$work/disc/Video.bin"
printf 'MZ stands for the Windows menu' >"$work/dravixcd.exe"

# Not ended after a Ctrl+C within 10 s, the tool waited for something: the held read lasts a
# minute, the copy 15 s.
is_running() {
  [ -d "/proc/$1" ] && [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" != Z ]
}
interrupt() {  # PID WHAT
  kill -INT "$1"
  for _ in $(seq 1 100); do is_running "$1" || break; sleep 0.1; done
  if is_running "$1"; then e2e_fail "$2: still running 10 s after Ctrl+C"; fi
  local status=0
  wait "$1" || status=$?
  [ "$status" = 130 ] || e2e_fail "$2: ended with status $status, not 130: $(cat "$work/out.txt")"
  echo "== $2: ended at once, status 130"
}
wait_for() {  # WHAT CONDITION...
  local what=$1
  shift
  for _ in $(seq 1 200); do
    if "$@"; then return 0; fi
    sleep 0.05
  done
  e2e_fail "$what: $(cat "$work/out.txt")"
}

slowfs_mount "$slowfs" "$work/disc" --bytes-per-second 2M
# shellcheck disable=SC2064  # slowfs_mount put its own trap in place of ours
trap "finish; echo 'kept for a look: $work' >&2" EXIT
disc=$SLOWFS_MOUNT

# ---- the check, a picture held up by the drive ------------------------------------------------

slowfs_command "stall Slike/slika.bmp 60"
held() { [ "$(slowfs_stat held)" -ge 1 ]; }
"$tool" "$disc/Menu" >"$work/out.txt" 2>&1 &
pid=$!
wait_for "the picture's read was never held" held
interrupt "$pid" "reading"
slowfs_command "stall Slike/slika.bmp 0"

# ---- the folder for a stick, and the image, while the drive gives the large file ---------------

copying() { [ "$(slowfs_stat bytes)" -gt 1000000 ]; }
mkdir "$work/stick"
for target in "--folder $work/stick" "--image $work/disc.iso"; do
  slowfs_command reset
  # shellcheck disable=SC2086  # the option and its value
  "$tool" $target --windows-program "$work/dravixcd.exe" "$disc/Menu" >"$work/out.txt" 2>&1 &
  pid=$!
  wait_for "${target%% *}: never started copying" copying
  interrupt "$pid" "writing (${target%% *})"
  grep -q "^interrupted: no .* written" "$work/out.txt" || e2e_fail "not said: $(cat "$work/out.txt")"
done
[ -z "$(ls -A "$work/stick")" ] || e2e_fail "the stick's folder kept: $(ls -AR "$work/stick")"
if compgen -G "$work/disc.iso*" >/dev/null; then e2e_fail "left behind: $(ls "$work"/disc.iso*)"; fi

# ---- the preview, the menu on the screen -------------------------------------------------------

e2e_start_x
"$tool" --preview "$work/disc/Menu" >"$work/out.txt" 2>&1 &
pid=$!
E2E_PIDS+=("$pid")
e2e_wait_window "Dravix CD" >/dev/null
interrupt "$pid" "preview"

finish
trap - EXIT
rm -rf "$work"
echo "== passed"
