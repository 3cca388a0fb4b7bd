#!/usr/bin/env bash
# The disc's dravixcd on Linux: the launcher with the menu packed behind it (app/linux-launcher).
# With a small program packed in its place (the system's sh, told by its arguments what to tell),
# the launcher starts it from a memory file with its arguments, its environment and the
# application folder; through the program loader from a copy without executable bits; and, where
# memory files may not be run, from a temporary file that leaves nothing behind. Damaged, cut
# short and lengthened files, and a drive that fails half way through, each give one line on
# standard error and status 1, and nothing runs. From a fresh drive the file is read once. The
# real menu, packed: a damaged copy is refused the same way, and through the loader from a copy
# without executable bits it runs, as far as its own word on the missing display.
# Usage: test_packed_menu.sh PORTABLE_BUILD_DIR DEBIAN_BUILD_DIR
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/../e2e/lib.sh"

usage="usage: test_packed_menu.sh PORTABLE_BUILD_DIR DEBIAN_BUILD_DIR"
portable=$(cd "${1:?$usage}" && pwd)
debian=$(cd "${2:?$usage}" && pwd)
launcher=$portable/dravixcd-launcher pack=$portable/dravixcd-pack menu=$portable/dravixcd
for f in "$launcher" "$pack" "$menu"; do [ -x "$f" ] || e2e_fail "no $f"; done
loader=/lib64/ld-linux-x86-64.so.2
work=$(mktemp -d)
work=$(cd "$work" && pwd -P)
# shellcheck disable=SC2064  # this run's folder, now
trap "e2e_cleanup; echo 'kept for a look: $work' >&2" EXIT
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir "$work/disc" "$work/stick" "$work/bad"

# ---- a small program packed in place of the menu ------------------------------------------------

# In pieces of 16 kB, as the menu is in pieces of 1 MB: several streams, inflated at once.
packed=$work/disc/dravixcd
"$pack" --piece-size 16384 "$launcher" "$(readlink -f /bin/sh)" "$packed" >/dev/null
size=$(stat -c %s "$packed")
field() { od -An -tu8 -j "$2" -N8 "$1" | tr -d ' '; }  # FILE OFFSET: a size in a header
# Where the launcher's file ends, rounded up to 16, the header: its mark, the menu's size, a
# piece's, the number of pieces, each piece's stream size; behind it the streams.
header_at=$((($(stat -c %s "$launcher") + 15) / 16 * 16))
menu_size=$(field "$packed" $((header_at + 8)))
pieces=$(field "$packed" $((header_at + 24)))
[ "$menu_size" = "$(stat -c %s "$(readlink -f /bin/sh)")" ] && [ "$pieces" -gt 2 ] ||
  e2e_fail "the header tells a menu of $menu_size bytes in $pieces pieces"
stream_at=$((header_at + 32 + 8 * pieces))
first_stream=$(field "$packed" $((header_at + 32)))
second_stream=$(field "$packed" $((header_at + 40)))

# What the packed program was given, as it tells it: its own executable, $0 (its first argument,
# or what follows the command), $1, a word from the environment, the application folder.
report='printf "exe=%s\n0=%s\n1=%s\nword=%s\nfolder=%s\n" "$(readlink /proc/$$/exe)" "$0" "${1:-}" "${DRAVIX_WORD:-}" "$DRAVIXCD_APP_FOLDER"'
expect() {  # LABEL OUTPUT LINE...: each LINE is in OUTPUT
  local label=$1 out=$2 line
  shift 2
  for line in "$@"; do
    grep -qxF -- "$line" <<<"$out" || e2e_fail "$label: no line '$line' in: $out"
  done
}

out=$(cd / && DRAVIX_WORD=riječ "$packed" -c "$report")
expect "started from its folder" "$out" "0=$packed" "word=riječ" "folder=$work/disc"
[[ $out == *"exe=/memfd:dravixcd (deleted)"* ]] || e2e_fail "not run from a memory file: $out"
out=$(cd / && DRAVIXCD_APP_FOLDER=/given/folder "$packed" -c "$report")
expect "given its folder" "$out" "folder=/given/folder"
echo "== started from a memory file, with its arguments, its environment and its folder"

cp "$packed" "$work/stick/dravixcd"
chmod 644 "$work/stick/dravixcd"
out=$(cd / && "$loader" "$work/stick/dravixcd" -c "$report" "one arg" two)
expect "through the loader" "$out" "0=one arg" "1=two" "folder=$work/stick"
[[ $out == *"exe=/memfd:dravixcd (deleted)"* ]] || e2e_fail "through the loader: not run from memory: $out"
echo "== through the program loader, from a copy without executable bits"

# Memory files that may not be run: vm.memfd_noexec=2, set in a process namespace of the test's
# own (the system's setting stays as it is). The launcher goes on from a temporary file in
# XDG_RUNTIME_DIR, which holds nothing afterwards.
if [ "$(id -u)" = 0 ] && [ -f /proc/sys/vm/memfd_noexec ]; then
  out=$(cd / && unshare --pid --fork --mount-proc sh -c \
    '[ $$ = 1 ] && echo 2 >/proc/sys/vm/memfd_noexec && exec "$0" -c "$1"' "$packed" "$report") ||
    e2e_fail "with memory files that may not be run: status $?: $out"
  [[ $out == *"exe=$XDG_RUNTIME_DIR/#"*" (deleted)"* ]] || e2e_fail "not run from a temporary file: $out"
  expect "from a temporary file" "$out" "folder=$work/disc"
  [ -z "$(ls -A "$XDG_RUNTIME_DIR")" ] || e2e_fail "left behind: $(ls -A "$XDG_RUNTIME_DIR")"
  echo "== where memory files may not be run: from a temporary file, nothing left behind"
else
  echo "== memory files that may not be run: not tried (needs root and vm.memfd_noexec)"
fi

# ---- damaged files --------------------------------------------------------------------------

flip() {  # OFFSET: that byte of $bad inverted
  local b
  b=$(od -An -tu1 -j "$1" -N1 "$bad" | tr -d ' ')
  printf "$(printf '\\%03o' $((b ^ 255)))" | dd of="$bad" bs=1 seek="$1" conv=notrunc status=none
}
put_size() {  # OFFSET VALUE: a size field of the header set to VALUE
  perl -e 'print pack("Q<", $ARGV[0])' "$2" | dd of="$bad" bs=1 seek="$1" conv=notrunc status=none
}
cut() { truncate -s "$1" "$bad"; }  # BYTES: $bad cut to that length
append() { printf x >>"$bad"; }
# Each case: what is done to the file, and what the one line says.
cases=(
  "a byte of a stream flipped|flip $((stream_at + (size - stream_at) / 2))|is damaged"
  "the first stream's checksum flipped|flip $((stream_at + first_stream - 1))|incorrect data check"
  "the last stream's checksum flipped|flip $((size - 1))|incorrect data check"
  "cut short in the streams|cut $((size - 1000))|is cut short"
  "its last byte cut|cut $((size - 1))|is cut short"
  "cut where the launcher ends, as strip leaves it|cut $(stat -c %s "$launcher")|carries no menu"
  "cut in the header|cut $((header_at + 10))|carries no menu"
  "its header's mark changed|flip $header_at|carries no menu"
  "a menu one byte larger in the header|put_size $((header_at + 8)) $((menu_size + 1))|smaller than its header says"
  "a menu one byte smaller in the header|put_size $((header_at + 8)) $((menu_size - 1))|larger than its header says"
  "a menu of a terabyte in the header|put_size $((header_at + 8)) $((1 << 40))|carries no menu"
  "a piece more in the header|put_size $((header_at + 24)) $((pieces + 1))|carries no menu"
  "two streams' sizes a byte apart in the header|eval put_size $((header_at + 32)) $((first_stream - 1)); put_size $((header_at + 40)) $((second_stream + 1))|a stream goes on past its size"
  "a byte after the streams|append|goes on after the menu"
)
refused() {  # LABEL SAYS COMMAND...: status 1, one line "dravixcd: ..." that SAYS, nothing run
  local label=$1 says=$2 status=0
  shift 2
  rm -f "$work/ran"
  "$@" -c "touch $work/ran" >"$work/stdout" 2>"$work/stderr" || status=$?
  [ "$status" = 1 ] || e2e_fail "$label: status $status: $(cat "$work/stderr")"
  [ -e "$work/ran" ] && e2e_fail "$label: the packed program ran"
  [ "$(wc -l <"$work/stderr")" = 1 ] || e2e_fail "$label: not one line: $(cat "$work/stderr")"
  grep -q "^dravixcd: .*$says" "$work/stderr" || e2e_fail "$label: it said: $(cat "$work/stderr")"
  [ -s "$work/stdout" ] && e2e_fail "$label: printed: $(cat "$work/stdout")"
  echo "== $label: $(cat "$work/stderr")"
}
# The intact file runs what it is told: the cases below fail where the damage is, not elsewhere.
"$packed" -c "touch $work/ran" && [ -e "$work/ran" ] || e2e_fail "the intact file did not run its program"
# A file of its own for each case: a file just run may stay busy for writing for a moment after
# its threads ended.
n=0
for c in "${cases[@]}"; do
  IFS='|' read -r label damage says <<<"$c"
  bad=$work/bad/dravixcd-$((++n))
  cp "$packed" "$bad"
  $damage
  refused "$label" "$says" "$bad"
done

# ---- from a drive ---------------------------------------------------------------------------

slowfs=$debian/tests/support/slowfs/slowfs
if [ -x "$slowfs" ] && [ -c /dev/fuse ] && command -v fusermount3 >/dev/null; then
  # shellcheck source=../support/slowfs/mount.sh
  source "$(dirname "$0")/../support/slowfs/mount.sh"
  mkdir "$work/disc/Menu"
  cp "$menu" "$work/disc/Menu/dravixcd"
  slowfs_mount "$slowfs" "$work/disc"
  # shellcheck disable=SC2064
  trap "slowfs_unmount; e2e_cleanup; echo 'kept for a look: $work' >&2" EXIT
  rm -f "$work/ran"
  "$SLOWFS_MOUNT/dravixcd" -c "touch $work/ran" && [ -e "$work/ran" ] || e2e_fail "from the drive: did not run"
  # The menu read once, in order: the drive serves the file, and again the pages of the launcher
  # that the loader brought in before the launcher opened itself (this drive's files keep no
  # cache across opens) with the system's read-around of them, but never the menu twice. Without
  # a display, the menu says so once it has started, and reads nothing more.
  slowfs_command reset
  (cd / && env -u DISPLAY -u WAYLAND_DISPLAY "$SLOWFS_MOUNT/Menu/dravixcd" >/dev/null 2>&1) || true
  served=$(slowfs_stat bytes) menu_file=$(stat -c %s "$menu")
  echo "== the menu from a fresh drive: $served bytes served of a file of $menu_file, $(slowfs_stat seeks) seeks"
  [ "$served" -ge "$menu_file" ] && [ "$served" -le $((menu_file + 512 * 1024)) ] ||
    e2e_fail "the drive served $served bytes of a file of $menu_file"
  # A failed read, and a file whose data end before its size: never taken for a shorter file.
  slowfs_command "eio dravixcd $((stream_at + (size - stream_at) / 2))"
  refused "a drive that fails half way through the streams" "cannot read .*Input/output error" \
    "$SLOWFS_MOUNT/dravixcd"
  slowfs_command "clear dravixcd"
  slowfs_command "end dravixcd $((stream_at + (size - stream_at) / 2))"
  refused "a drive whose file ends before its size" "ends after [0-9]* of its $size bytes" \
    "$SLOWFS_MOUNT/dravixcd"
  slowfs_command "clear dravixcd"
  slowfs_unmount
else
  echo "== from a drive: not tried (slowfs needs libfuse3-dev, fusermount3 and /dev/fuse)"
fi

# ---- the menu itself ------------------------------------------------------------------------

bad=$work/bad/dravixcd-menu
cp "$menu" "$bad"
flip $((($(stat -c %s "$menu") + header_at) / 2))
refused "the menu with a byte flipped" "is damaged" "$bad"
cp "$menu" "$work/stick/dravixcd"
chmod 644 "$work/stick/dravixcd"
status=0
msg=$(cd / && env -u DISPLAY -u WAYLAND_DISPLAY "$loader" "$work/stick/dravixcd" 2>&1) || status=$?
[ "$status" = 1 ] && [[ $msg == *"there is no display to show the menu on"* ]] ||
  e2e_fail "the menu through the loader: status $status: $msg"
echo "== the menu through the program loader, from a copy without executable bits: it ran"

trap e2e_cleanup EXIT
rm -rf "$work"
echo "== passed"
