# Shared by the tests that run the portable programs in a bare Debian system (sourced, after
# tests/e2e/lib.sh). portable_root x11|a11y makes (once) or finds that root (bare-root.sh), and a work
# folder at the same path inside it and out, so that paths read the same in both: PORTABLE_ROOT,
# PORTABLE_WORK. in_root runs a command in it, with a clean environment (ARGS: VAR=VALUE...
# COMMAND...). portable_finish undoes what portable_root did.

portable_root() {
  local here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  [ "$(id -u)" = 0 ] || { echo "SKIPPED: chroot needs root"; exit 77; }
  PORTABLE_ROOT=$("$here/bare-root.sh" "$@")
  PORTABLE_WORK=$(mktemp -d /tmp/dravix-portable.XXXXXX)
  chmod 755 "$PORTABLE_WORK"
  mkdir -p "$PORTABLE_ROOT$PORTABLE_WORK"
  mount --bind "$PORTABLE_WORK" "$PORTABLE_ROOT$PORTABLE_WORK"
}

portable_finish() {
  e2e_cleanup
  if [ -n "${PORTABLE_WORK:-}" ]; then
    umount "$PORTABLE_ROOT$PORTABLE_WORK" 2>/dev/null || true
    rmdir "$PORTABLE_ROOT$PORTABLE_WORK" 2>/dev/null || true
  fi
}

# /proc is there (the menu starts its reading helpers from its own file), in a mount namespace of
# the command's own that goes with it.
in_root() {
  unshare --mount --propagation private -- sh -c \
    'mount -t proc proc "$0/proc" && exec chroot "$0" /usr/bin/env -i "$@"' "$PORTABLE_ROOT" \
    PATH="$PORTABLE_WORK/bin:/usr/bin:/bin" "$@"
}
