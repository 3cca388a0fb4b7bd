#!/usr/bin/env bash
# From folder to disc as an author and then a person at the PC go: the author tool writes the
# sample disc's image (with the Linux menu and autorun.sh), showing its progress on a terminal;
# the image, mounted with fuseiso (no kernel ISO 9660 driver needed), starts the menu through
# autorun.sh on a virtual screen; the tree, an item's details and picture show, and the item
# opens a document that the catalogue names in another letter case than the image holds it.
# An image interrupted while written leaves nothing under its name.
# Usage: test_disc_image.sh BUILD_DIR [PORTABLE_MENU]
# With PORTABLE_MENU, the tool beside it makes the image and finds that menu beside itself, and
# the image is also started from a copy that lost its executable bits (a FAT stick). Without it,
# BUILD_DIR's tool makes it, and the Linux menu on the image is a script that starts BUILD_DIR's
# menu (a build against Debian's shared Qt, which the tool rightly refuses to put on a disc).
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/lib.sh"

build=$(cd "${1:?usage: test_disc_image.sh BUILD_DIR [PORTABLE_MENU]}" && pwd)
portable=${2:-}
staged=$build/sample-disc
[ -x "$staged/Menu/dravixcd" ] || e2e_fail "no staged sample disc in $staged (build stage-sample-disc)"
command -v fuseiso >/dev/null && [ -e /dev/fuse ] || { echo "no fuseiso or /dev/fuse: skipped"; exit 77; }

work=$(mktemp -d)
mnt=$work/mnt
# shellcheck disable=SC2064  # this run's folders, now
trap "e2e_cleanup; fusermount -u '$mnt' 2>/dev/null; echo 'kept for a look: $work' >&2" EXIT

# The author's folder: the sample disc without the menu programs, one document renamed to
# capitals so that the catalogue's "Popis igara.txt" finds it only by ignoring letter case.
cp -r "$staged" "$work/disc"
rm "$work/disc/Menu/dravixcd"
mv "$work/disc/Dokumenti/Moji dokumenti/Popis igara.txt" "$work/disc/Dokumenti/Moji dokumenti/POPIS IGARA.TXT"
printf 'MZ stands for the Windows menu' >"$work/dravixcd.exe"
if [ -n "$portable" ]; then
  tool=$(dirname "$portable")/dravixcd-check linux_menu=$portable linux_args=()
else
  tool=$build/dravixcd-check linux_menu=$work/dravixcd
  printf '#!/bin/sh\nexec "%s/dravixcd"\n' "$build" >"$linux_menu"
  chmod 755 "$linux_menu"
  linux_args=(--linux-program "$linux_menu")
fi
make_image() {
  "$tool" --image "$1" --windows-program "$work/dravixcd.exe" "${linux_args[@]}" \
    --label "DravixCD primjer" "$work/disc/Menu"
}

# ---- the author writes the image, on a terminal ------------------------------------------------

# script(1) gives the tool a terminal: the one progress line shows there, rewritten in place.
status=0
SHELL=/bin/sh script -qfec "$(printf '%q ' "$tool" --image "$work/disc.iso" \
  --windows-program "$work/dravixcd.exe" "${linux_args[@]}" \
  --label "DravixCD primjer" "$work/disc/Menu")" /dev/null >"$work/terminal.txt" || status=$?
# Warned of the document's letter case only: written, status 1.
[ "$status" = 1 ] || e2e_fail "the tool ended with $status: $(cat "$work/terminal.txt")"
grep -q 'is found only as .*POPIS IGARA.TXT, in another letter case' "$work/terminal.txt" ||
  e2e_fail "no word of the letter case: $(cat "$work/terminal.txt")"
grep -aq $'\rwriting the image: [0-9.]* MB of [0-9.]* MB, [0-9.]* MB/s, [0-9]*:[0-9][0-9] left' "$work/terminal.txt" ||
  e2e_fail "no progress line on the terminal: $(cat -A "$work/terminal.txt" | head -c 2000)"
grep -q "wrote $work/disc.iso: [0-9]* bytes, ISO 9660 with Joliet and Rock Ridge, for a CD (700 MB)" "$work/terminal.txt" ||
  e2e_fail "no word of the image: $(cat "$work/terminal.txt")"
[ -s "$work/disc.iso" ] || e2e_fail "no image"

# Not on a terminal: no progress, the same lines otherwise; and the very same image.
make_image "$work/again.iso" >"$work/pipe.txt" 2>&1 || true
if grep -q $'\r' "$work/pipe.txt"; then e2e_fail "progress written into a pipe"; fi
cmp "$work/disc.iso" "$work/again.iso" || e2e_fail "the second image differs from the first"
rm "$work/again.iso"

# ---- the person inserts the disc --------------------------------------------------------------

mkdir "$mnt"
fuseiso "$work/disc.iso" "$mnt" || e2e_fail "fuseiso cannot mount the image"
[ "$(stat -c %a "$mnt/autorun.sh")" = 755 ] || e2e_fail "autorun.sh has mode $(stat -c %a "$mnt/autorun.sh")"
[ "$(stat -c %a "$mnt/Menu/dravixcd")" = 755 ] || e2e_fail "the menu has mode $(stat -c %a "$mnt/Menu/dravixcd")"
[ "$(stat -c %a "$mnt/Programi/Pregled/pregled.sh")" = 755 ] || e2e_fail "the viewer lost its mode"
[ -f "$mnt/Dokumenti/Moji dokumenti/POPIS IGARA.TXT" ] || e2e_fail "the name lost its letter case on the image"
cmp "$mnt/Menu/dravixcd" "$linux_menu" || e2e_fail "the menu on the image is not the one given"

e2e_start_x
mkdir "$work/home" "$work/out"
# The desktop runs autorun.sh, from wherever it is.
(cd / && exec env HOME="$work/home" DRAVIX_LAUNCH_LOG="$work/out/launch.log" "$mnt/autorun.sh" \
  >"$work/stdout" 2>"$work/stderr") &
pid=$!
E2E_PIDS+=("$pid")
e2e_splash_then_main "$work"
mx=$E2E_MX my=$E2E_MY

# Picture box and title on the screen (the details panel at 223, 32 of the window).
spread() {  # how much the pixels of a part of the screen differ (0: one colour)
  convert "$1" -crop "$4x$5+$2+$3" -colorspace gray -format '%[fx:standard_deviation]' info:
}
# "Igre" is current: its items open with Right; the first, "Slagalica", shows its title and picture.
xdotool key --delay 200 Right Down
for _ in $(seq 1 20); do
  e2e_screenshot "$work/slagalica.png"
  title=$(spread "$work/slagalica.png" $((mx + 231)) $((my + 32)) 353 25)
  picture=$(spread "$work/slagalica.png" $((mx + 319)) $((my + 56)) 265 193)
  awk -v t="$title" -v p="$picture" 'BEGIN{exit !(t > 0.02 && p > 0.05)}' && break
  sleep 0.2
done
awk -v t="$title" -v p="$picture" 'BEGIN{exit !(t > 0.02 && p > 0.05)}' ||
  e2e_fail "no title ($title) or no picture ($picture) for Slagalica"

# Down past "Šah i dama", "Memorija" and "Obrazovanje" to "Dokumenti", open it, down to
# "Popis igara" and start it with the launch hot zone.
xdotool key --delay 150 Down Down Down Down Right Down Down
sleep 0.3
e2e_click $((mx + 504 + 48)) $((my + 350 + 16))
for _ in $(seq 1 50); do
  [ -s "$work/out/launch.log" ] && grep -q '^pwd=' "$work/out/launch.log" && break
  sleep 0.1
done
[ -s "$work/out/launch.log" ] || e2e_fail "the viewer on the image was not started"
arg1=$(sed -n 's/^arg1=//p' "$work/out/launch.log")
wd=$(sed -n 's/^pwd=//p' "$work/out/launch.log")
[ "$arg1" = "$mnt/Dokumenti/Moji dokumenti/POPIS IGARA.TXT" ] ||
  e2e_fail "the viewer got '$arg1', not the document on the image"
[ "$wd" = "$mnt/Programi/Pregled" ] || e2e_fail "the viewer ran in '$wd'"
e2e_close_ends_cleanly "$pid"

# ---- the same disc copied to a stick that keeps no executable bits ------------------------------

if [ -n "$portable" ]; then
  cp -r "$mnt" "$work/stick"
  find "$work/stick" -type f -exec chmod 644 {} +
  # The desktop cannot run autorun.sh itself there; a person runs it with sh.
  (cd / && exec env HOME="$work/home" sh "$work/stick/autorun.sh" >"$work/stdout" 2>"$work/stderr") &
  pid=$!
  E2E_PIDS+=("$pid")
  e2e_splash_then_main "$work"
  e2e_close_ends_cleanly "$pid"
  [ -z "$(cat "$work/stdout" "$work/stderr")" ] || e2e_fail "printed: $(cat "$work/stdout" "$work/stderr")"
  echo "== started from a copy without executable bits"
fi

fusermount -u "$mnt"

# ---- an image interrupted while written -------------------------------------------------------

# A large file (sparse: it costs no room here) keeps the writer busy long enough to interrupt it.
truncate -s 1500M "$work/disc/Video.bin"
export TMPDIR=$work/tmp
mkdir "$TMPDIR"
"$tool" --image "$work/big.iso" --medium dvd --force \
  --windows-program "$work/dravixcd.exe" "$work/disc/Menu" >"$work/big.txt" 2>&1 &
writer=$!
# What it adds is said just before it starts writing.
for _ in $(seq 1 200); do
  grep -q '^volume label' "$work/big.txt" && break
  sleep 0.05
done
grep -q '^volume label' "$work/big.txt" || e2e_fail "no image being written: $(cat "$work/big.txt")"
sleep 0.3
kill -INT "$writer"
status=0
wait "$writer" || status=$?
# Ended as Ctrl+C ends a program: a shell sees 130.
[ "$status" = 130 ] || e2e_fail "interrupted, the tool ended with $status: $(cat "$work/big.txt")"
[ ! -e "$work/big.iso" ] || e2e_fail "an interrupted image lies under the final name"
if compgen -G "$work/big.iso*" >/dev/null; then e2e_fail "left behind: $(ls "$work"/big.iso*)"; fi
[ -z "$(ls -A "$TMPDIR")" ] || e2e_fail "the writer's temporary files were left: $(ls -A "$TMPDIR")"
grep -q "interrupted: no image written" "$work/big.txt" || e2e_fail "not said: $(cat "$work/big.txt")"

# ---- a file that cannot be read -----------------------------------------------------------------

# Root reads every file whatever its mode: the tool runs as "nobody" then.
mkdir -p "$work/locked/Menu"
printf '[Grupa]\r\n' >"$work/locked/Menu/CDIndex.inf"
printf 'secret' >"$work/locked/Tajno.txt"
chmod 000 "$work/locked/Tajno.txt"
chmod 755 "$work" "$work/locked" "$work/locked/Menu"
chmod 644 "$work/dravixcd.exe"
as_user=()
if [ "$(id -u)" = 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
  chmod 777 "$work"
fi
status=0
(cd / && "${as_user[@]}" env HOME=/nonexistent TMPDIR=/tmp "$tool" \
  --image "$work/locked.iso" --windows-program "$work/dravixcd.exe" "$work/locked/Menu") \
  >"$work/locked.txt" 2>&1 || status=$?
[ "$status" = 1 ] || e2e_fail "an unreadable file: status $status: $(cat "$work/locked.txt")"
grep -q "Tajno.txt: error: cannot be read (" "$work/locked.txt" ||
  e2e_fail "the unreadable file is not named: $(cat "$work/locked.txt")"
grep -q "^no image written: 1 error" "$work/locked.txt" || e2e_fail "$(cat "$work/locked.txt")"
[ ! -e "$work/locked.iso" ] || e2e_fail "an image was written without the unreadable file"

trap e2e_cleanup EXIT
chmod -R u+rw "$work"
rm -rf "$work"
echo "== passed"
