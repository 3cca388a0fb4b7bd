#!/usr/bin/env bash
# A Linux author's first hour with the release, in the bare Debian 12 system of the portable
# tests (no Qt, no libjpeg, nothing of the project): the tar checked against SHA256SUMS and
# unpacked there; in its folder, as the README says, the sample disc checked and its image made
# with no program options (both menus found beside the tool, with autorun.inf and autorun.sh);
# the image mounted, and the Linux menu started from it by its autorun.sh, used and closed.
#   first_hour.sh DIST_DIR
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/../e2e/lib.sh"
here=$(cd "$(dirname "$0")" && pwd)
dist=$(cd "${1:?usage: first_hour.sh DIST_DIR}" && pwd)
tarball=$(ls "$dist"/dravixcd-*-linux-x86_64.tar.xz 2>/dev/null | head -1)
[ -f "$tarball" ] || e2e_fail "no Linux tar in $dist"
command -v fuseiso >/dev/null && [ -e /dev/fuse ] || { echo "no fuseiso or /dev/fuse: skipped"; exit 0; }
# shellcheck source=lib.sh
source "$here/lib.sh"
portable_root x11
work=$PORTABLE_WORK
mnt=$work/mnt
# shellcheck disable=SC2064  # this run's folders, now
trap "fusermount -u '$PORTABLE_ROOT$mnt' 2>/dev/null; portable_finish; echo 'kept for a look: $work' >&2" EXIT

(cd "$dist" && sha256sum -c --ignore-missing SHA256SUMS) || e2e_fail "SHA256SUMS does not match the tar"
cp "$tarball" "$work/"
top=$(basename "$tarball" .tar.xz)
L=$work/$top
# Unpacked in the root, with its own tar, where it has xz; a root without it, on the host.
if [ -x "$PORTABLE_ROOT/usr/bin/xz" ]; then
  in_root /bin/tar -C "$work" -xJf "$work/$(basename "$tarball")"
else
  echo "(the bare root has no xz: unpacked on the host)"
  tar -C "$work" -xJf "$tarball"
fi
[ -x "$L/dravixcd-check" ] && [ -x "$L/dravixcd" ] && [ -f "$L/dravixcd.exe" ] ||
  e2e_fail "the tar lacks a program: $(ls -l "$L")"
mkdir "$work/home" "$work/run"
chmod 700 "$work/run"
in_dir() {  # DIR COMMAND...: run in the root, in DIR, as an author's shell would
  local dir=$1
  shift
  in_root HOME="$work/home" XDG_RUNTIME_DIR="$work/run" /bin/sh -c 'cd "$0" && exec "$@"' "$dir" "$@"
}

in_dir "$L" ./dravixcd-check --version
status=0
in_dir "$L" ./dravixcd-check sample-disc/Menu >"$work/check.log" 2>&1 || status=$?
[ "$status" = 0 ] || e2e_fail "the check ended with $status: $(cat "$work/check.log")"
grep -q '^clean: .*7 items' "$work/check.log" || e2e_fail "the check said: $(cat "$work/check.log")"
echo "== $(cat "$work/check.log")"

status=0
in_dir "$L" ./dravixcd-check --image disc.iso sample-disc/Menu >"$work/image.log" 2>&1 || status=$?
[ "$status" = 0 ] || e2e_fail "--image ended with $status: $(cat "$work/image.log")"
for line in '^adds Menu/dravixcd.exe, the menu for Windows, from .*/dravixcd\.exe$' \
  '^adds Menu/dravixcd, the menu for Linux, from .*/dravixcd$' '^adds autorun.sh' \
  '^wrote .*disc\.iso: [0-9]* bytes, ISO 9660 with Joliet and Rock Ridge'; do
  grep -q "$line" "$work/image.log" || e2e_fail "--image did not say /$line/: $(cat "$work/image.log")"
done
# Mounted where the root sees it.
mkdir "$mnt"
fuseiso "$L/disc.iso" "$PORTABLE_ROOT$mnt" || e2e_fail "fuseiso cannot mount the image"
cmp "$PORTABLE_ROOT$mnt/Menu/dravixcd" "$L/dravixcd" || e2e_fail "the image's Linux menu is not the tar's"
cmp "$PORTABLE_ROOT$mnt/Menu/dravixcd.exe" "$L/dravixcd.exe" || e2e_fail "the image's Windows menu is not the tar's"
[ -f "$PORTABLE_ROOT$mnt/autorun.inf" ] && [ -x "$PORTABLE_ROOT$mnt/autorun.sh" ] ||
  e2e_fail "the image lacks autorun.inf or an executable autorun.sh"
echo "== disc.iso: both menus, autorun.inf and autorun.sh"

# The menu from the image, started by autorun.sh as the desktop offers it.
e2e_start_x
(in_root HOME="$work/home" XDG_RUNTIME_DIR="$work/run" DISPLAY="$DISPLAY" "$mnt/autorun.sh" \
  >"$work/menu.log" 2>&1) &
pid=$!
E2E_PIDS+=("$pid")
main=$(e2e_enter_past_splash)
read -r E2E_MX E2E_MY < <(e2e_window_pos "$main")
# Down to "Dokumenti", open it: the tree answers.
xdotool key --delay 150 Down Down Right
sleep 1
e2e_screenshot "$work/menu.png"
e2e_close_ends_cleanly "$pid"
echo "== the Linux menu from the image, through autorun.sh: splash, tree, closed with status 0"
fusermount -u "$PORTABLE_ROOT$mnt"
trap portable_finish EXIT
portable_finish
rm -rf "$work"
echo "ok: the Linux first hour from $(basename "$tarball")"
