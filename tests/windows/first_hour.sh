#!/usr/bin/env bash
# A Windows author's first hour with the release, under Wine in a fresh prefix, with nothing
# from the project's tree: the zip checked against SHA256SUMS and unpacked; in its folder, as
# the README's three steps say, the sample disc checked, its image made with no program options
# (both menus found beside the tool), the menu started from the mounted image, and --preview;
# then the tool as Explorer starts it (e2e_console.sh on the unpacked tool).
#   first_hour.sh DIST_DIR   (WINDOWS_BUILD_DIR: the build whose console-peek.exe reads the
#                             tool's console window; build-windows by default)
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/../e2e/lib.sh"
here=$(cd "$(dirname "$0")" && pwd)
dist=$(cd "${1:?usage: first_hour.sh DIST_DIR}" && pwd)
build=$(cd "${WINDOWS_BUILD_DIR:-$here/../../build-windows}" && pwd)
zip=$(ls "$dist"/dravixcd-*-windows-x86_64.zip 2>/dev/null | head -1)
[ -f "$zip" ] || e2e_fail "no Windows zip in $dist"
command -v fuseiso >/dev/null && [ -e /dev/fuse ] || { echo "no fuseiso or /dev/fuse: skipped"; exit 0; }
wine_run=$here/../../scripts/windows/wine-run
windows() { WINEDEBUG=-all winepath -w "$1" 2>/dev/null; }

work=$(mktemp -d)
mnt=$work/mnt
# shellcheck disable=SC2064  # this run's folder
trap "e2e_cleanup; wineserver -k 2>/dev/null; fusermount -u '$mnt' 2>/dev/null; echo 'kept for a look: $work' >&2" EXIT

# The download, checked as the README says, and unpacked.
(cd "$dist" && sha256sum -c --ignore-missing SHA256SUMS) || e2e_fail "SHA256SUMS does not match the zip"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$work/unpacked"
top=$(basename "$zip" .zip)
W=$work/unpacked/$top
[ -f "$W/dravixcd-check.exe" ] && [ -f "$W/dravixcd.exe" ] && [ -f "$W/dravixcd" ] &&
  [ -f "$W/sample-disc/Menu/CDIndex.inf" ] || e2e_fail "the zip lacks a program or the sample disc: $(ls "$W")"

export WINEPREFIX=$work/prefix
wineserver -k 2>/dev/null || true
bash "$here/../../scripts/windows/wine-prefix" "$WINEPREFIX"
e2e_start_x
echo "== a fresh Wine prefix; the zip unpacked into $W"

# 1. The sample disc checked, from the folder the zip made.
status=0
(cd "$W" && "$wine_run" dravixcd-check.exe 'sample-disc\Menu' >"$work/check.txt" 2>&1) || status=$?
tr -d '\r' <"$work/check.txt" >"$work/check.log"
[ "$status" = 0 ] || e2e_fail "the check ended with $status: $(cat "$work/check.log")"
grep -q '^clean: .*7 items' "$work/check.log" || e2e_fail "the check said: $(cat "$work/check.log")"
echo "== 1. $(cat "$work/check.log")"

# 3. The image, with both menus beside the tool taken without being named.
status=0
(cd "$W" && "$wine_run" dravixcd-check.exe --image disc.iso 'sample-disc\Menu' >"$work/image.txt" 2>&1) || status=$?
tr -d '\r' <"$work/image.txt" >"$work/image.log"
[ "$status" = 0 ] || e2e_fail "--image ended with $status: $(cat "$work/image.log")"
grep -q '^adds Menu/dravixcd.exe, the menu for Windows, from .*dravixcd\.exe$' "$work/image.log" ||
  e2e_fail "the Windows menu beside the tool was not taken: $(cat "$work/image.log")"
grep -q '^adds Menu/dravixcd, the menu for Linux, from .*dravixcd$' "$work/image.log" ||
  e2e_fail "the Linux menu beside the tool was not taken: $(cat "$work/image.log")"
grep -q '^adds autorun.sh' "$work/image.log" || e2e_fail "no autorun.sh: $(cat "$work/image.log")"
mkdir "$mnt"
fuseiso "$W/disc.iso" "$mnt" || e2e_fail "fuseiso cannot mount the image"
cmp "$mnt/Menu/dravixcd.exe" "$W/dravixcd.exe" || e2e_fail "the image's Windows menu is not the zip's"
cmp "$mnt/Menu/dravixcd" "$W/dravixcd" || e2e_fail "the image's Linux menu is not the zip's"
[ -x "$mnt/Menu/dravixcd" ] && [ -x "$mnt/autorun.sh" ] || e2e_fail "the Linux menu or autorun.sh is not executable"
grep -q '^open=Menu\\dravixcd.exe' "$mnt/autorun.inf" || e2e_fail "autorun.inf: $(cat "$mnt/autorun.inf")"
echo "== 3. disc.iso: both menus, autorun.inf and autorun.sh"

# The menu from the mounted image, as AutoPlay starts it.
(cd / && exec "$wine_run" "$mnt/Menu/dravixcd.exe" >"$work/menu.out" 2>&1) &
pid=$!
E2E_PIDS+=("$pid")
e2e_splash_then_main "$work"
e2e_close_ends_cleanly "$pid"
echo "== the menu started from the image: the splash, the main window, closed with status 0"

# 2. --preview: the real menu on the author's folder.
(cd "$W" && exec "$wine_run" dravixcd-check.exe --preview 'sample-disc\Menu' >"$work/preview.out" 2>&1) &
pid=$!
E2E_PIDS+=("$pid")
e2e_splash_then_main "$work"
e2e_close_ends_cleanly "$pid"
echo "== 2. --preview: the menu on sample-disc\\Menu, closed with status 0"
fusermount -u "$mnt"

# The tool double-clicked and given a folder by Explorer, from the unpacked zip.
DRAVIX_TOOL_DIR=$W bash "$here/e2e_console.sh" "$build"
trap e2e_cleanup EXIT
wineserver -k 2>/dev/null || true
rm -rf "$work"
echo "ok: the Windows first hour from $(basename "$zip")"
