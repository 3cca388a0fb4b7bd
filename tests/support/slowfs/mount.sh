#!/usr/bin/env bash
# Serves a folder through slowfs for as long as a command runs, or, sourced, for as long as the
# calling script runs.
#
# Run:
#   mount.sh SLOWFS SOURCE [SLOWFS OPTIONS...] -- COMMAND [ARGS...]
#     mounts SOURCE at a new temporary folder, runs COMMAND with SLOWFS_MOUNT, SLOWFS_CONTROL
#     (the command FIFO) and SLOWFS_STATS (the counters) in its environment, unmounts and
#     returns COMMAND's status.
#
# Sourced:
#   slowfs_mount SLOWFS SOURCE [SLOWFS OPTIONS...]
#     sets the same three variables (and SLOWFS_LOG, SLOWFS_PID); unmounted by slowfs_unmount,
#     which an EXIT trap calls too (chain it if the caller sets its own trap).
#   slowfs_command LINE      sends a command ("stall Slike/a.jpg 5", "eio Slike/a.jpg 4096",
#                            "gone", "reset"; slowfs.cpp lists them) and waits until slowfs has
#                            carried it out
#   slowfs_stat NAME         prints one counter from the stats file (opens, files, bytes, ...)

SLOWFS_PID=""
SLOWFS_DIR=""

slowfs_unmount() {
  if [ -n "${SLOWFS_MOUNT:-}" ] && grep -qs " $SLOWFS_MOUNT fuse" /proc/mounts; then
    fusermount3 -u "$SLOWFS_MOUNT" 2>/dev/null || umount "$SLOWFS_MOUNT" 2>/dev/null || true
  fi
  if [ -n "$SLOWFS_PID" ]; then
    # Unmounting ends it; a kill only if it hangs on for longer.
    for _ in $(seq 1 50); do kill -0 "$SLOWFS_PID" 2>/dev/null || break; sleep 0.1; done
    kill "$SLOWFS_PID" 2>/dev/null || true
    wait "$SLOWFS_PID" 2>/dev/null || true
    SLOWFS_PID=""
  fi
  if [ -n "$SLOWFS_DIR" ]; then
    rmdir "$SLOWFS_MOUNT" 2>/dev/null || true
    rm -rf "$SLOWFS_DIR"
    SLOWFS_DIR=""
  fi
}

slowfs_mount() {
  local binary=$1 source=$2
  shift 2
  if [ ! -c /dev/fuse ]; then
    echo "slowfs: /dev/fuse is missing" >&2
    return 1
  fi
  SLOWFS_DIR=$(mktemp -d "${TMPDIR:-/tmp}/slowfs.XXXXXX")
  export SLOWFS_MOUNT=$SLOWFS_DIR/mnt SLOWFS_CONTROL=$SLOWFS_DIR/control
  export SLOWFS_STATS=$SLOWFS_DIR/stats SLOWFS_LOG=$SLOWFS_DIR/opened
  mkdir "$SLOWFS_MOUNT"
  "$binary" --control "$SLOWFS_CONTROL" --stats "$SLOWFS_STATS" --log "$SLOWFS_LOG" "$@" \
    "$source" "$SLOWFS_MOUNT" 2>"$SLOWFS_DIR/stderr" &
  SLOWFS_PID=$!
  trap slowfs_unmount EXIT
  for _ in $(seq 1 100); do
    if grep -qs " $SLOWFS_MOUNT fuse" /proc/mounts; then return 0; fi
    if ! kill -0 "$SLOWFS_PID" 2>/dev/null; then break; fi
    sleep 0.05
  done
  echo "slowfs: could not mount $source: $(cat "$SLOWFS_DIR/stderr" 2>/dev/null)" >&2
  slowfs_unmount
  return 1
}

slowfs_stat() {
  sed -n "s/^$1 //p" "$SLOWFS_STATS"
}

slowfs_command() {
  local before
  before=$(slowfs_stat commands)
  printf '%s\n' "$1" >"$SLOWFS_CONTROL"
  for _ in $(seq 1 200); do
    [ "$(slowfs_stat commands)" != "$before" ] && return 0
    sleep 0.01
  done
  echo "slowfs: no answer to '$1'" >&2
  return 1
}

# Makes FILE fail in one of the ways the tests use: "eio" (a read error at byte AT), "end" (the
# data end at byte AT, before the file's size) or "vanish" (gone once opened; AT unused).
slowfs_fault() {
  local fault=$1 file=$2 at=${3:-0}
  case $fault in
    vanish) slowfs_command "vanish $file" ;;
    *) slowfs_command "$fault $file $at" ;;
  esac
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  if [ $# -lt 4 ]; then
    echo "usage: mount.sh SLOWFS SOURCE [SLOWFS OPTIONS...] -- COMMAND [ARGS...]" >&2
    exit 2
  fi
  binary=$1 source=$2
  shift 2
  options=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done
  [ $# -gt 1 ] || { echo "mount.sh: no command after --" >&2; exit 2; }
  shift
  slowfs_mount "$binary" "$source" "${options[@]}"
  status=0
  "$@" || status=$?
  slowfs_unmount
  exit "$status"
fi

# The end of an end-to-end test that ran programs on slowfs (tests/e2e/lib.sh sourced): the
# programs first (E2E_PIDS), then the drive carries out RELEASE (lets a held read go, or brings
# the medium back: a reading helper may still wait on it), then it is unmounted, and last what
# e2e_cleanup ends (slowfs runs until it is unmounted).
slowfs_finish() {  # RELEASE
  local p
  for p in "${E2E_PIDS[@]:-}"; do [ -n "$p" ] && kill "$p" 2>/dev/null || true; done
  if [ -n "${SLOWFS_CONTROL:-}" ] && [ -p "$SLOWFS_CONTROL" ]; then
    slowfs_command "$1" 2>/dev/null || true
    sleep 0.5
  fi
  slowfs_unmount
  e2e_cleanup
}
