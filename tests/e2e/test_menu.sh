#!/usr/bin/env bash
# The menu on the sample disc as a person uses it, once on a bare X server and once under a
# window manager: the splash, choosing an item with the keyboard, launching it, moving the
# window by its title bar, minimizing, the About window, closing. The disc copy and the home
# folder are read-only (the menu runs as "nobody" when we are root, so that this holds), and
# neither may change. Usage: test_menu.sh BUILD_DIR
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/lib.sh"

build=$(cd "${1:?usage: test_menu.sh BUILD_DIR}" && pwd)
staged=$build/sample-disc
[ -x "$staged/Menu/dravixcd" ] || e2e_fail "no staged sample disc in $staged (build stage-sample-disc)"
[ -x "$build/dravixcd-check" ] || e2e_fail "no $build/dravixcd-check"

# ---- the author tool has nothing to say about the sample disc -------------------------------

export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
for disc in "$build/sample-disc" "$build/sample-disc-skinned"; do
  out=$("$build/dravixcd-check" "$disc/Menu" 2>&1) || e2e_fail "dravixcd-check $disc: status $?: $out"
  # Its one summary line and nothing else.
  [ "$(wc -l <<<"$out")" = 1 ] && [[ $out == clean:* ]] || e2e_fail "dravixcd-check $disc printed: $out"
done

# ---- one session, on a fresh X server ---------------------------------------------------------

session() {
  local wm=$1 work disc home out runtime pid main mx my nx ny
  echo "== session with window manager: $wm"
  E2E_PIDS=()
  trap e2e_cleanup EXIT
  e2e_start_x "$wm"

  work=$(mktemp -d)
  chmod 755 "$work"
  # Kept when a step fails, with its screenshots.
  # shellcheck disable=SC2064  # the folder of this session, now
  trap "e2e_cleanup; echo 'kept for a look: $work' >&2" EXIT
  disc=$work/disc home=$work/home out=$work/out runtime=$work/run
  cp -r "$staged" "$disc"
  chmod -R a-w "$disc"
  mkdir "$home" "$out" "$runtime" "$work/bin"
  chmod a-w "$home"
  chmod 700 "$runtime"
  # A desktop opener that only notes its call: the item chosen below starts the disc's own
  # viewer, and anything that reaches the opener instead is a wrong launch.
  printf '#!/bin/sh\necho "$@" >>"%s/opener.log"\n' "$out" >"$work/bin/xdg-open"
  chmod 755 "$work/bin/xdg-open"

  local -a as_user=()
  if [ "$(id -u)" = 0 ]; then
    chown 65534:65534 "$out" "$runtime"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
  fi
  local before
  before=$(snapshot "$disc"; echo "-- home"; snapshot "$home")

  # The menu reads no command line, Qt's own options included: with "-reverse" obeyed, the
  # Right key below would close a group instead of opening it. It says so in one line.
  (cd / && exec env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
    XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$runtime" PATH="$work/bin:$PATH" \
    DRAVIX_LAUNCH_LOG="$out/launch.log" "${as_user[@]}" "$disc/Menu/dravixcd" -reverse \
    >"$work/stdout" 2>"$work/stderr") &
  pid=$!
  E2E_PIDS+=("$pid")

  # The splash, centred and on top of the main window, which is centred beneath it; its hot
  # zone uncovers the main window.
  e2e_splash_then_main "$work"
  main=$E2E_MAIN mx=$E2E_MX my=$E2E_MY

  # The tree has the keyboard and its first node is current: down to "Dokumenti", open it,
  # down past "Upute" to "Popis igara"; then the launch hot zone.
  xdotool key --delay 150 Down Down Right Down Down
  sleep 0.3
  e2e_click $((mx + 504 + 48)) $((my + 350 + 16))
  for _ in $(seq 1 50); do
    [ -s "$out/launch.log" ] && grep -q '^pwd=' "$out/launch.log" && break
    sleep 0.1
  done
  [ -s "$out/launch.log" ] ||
    e2e_fail "the viewer was not started (no launch log); opener: $(cat "$out/opener.log" 2>/dev/null)"
  [ ! -e "$out/opener.log" ] || e2e_fail "the desktop opener was called: $(cat "$out/opener.log")"
  local argc arg1 wd
  argc=$(sed -n 's/^argc=//p' "$out/launch.log")
  arg1=$(sed -n 's/^arg1=//p' "$out/launch.log")
  wd=$(sed -n 's/^pwd=//p' "$out/launch.log")
  [ "$argc" = 1 ] || e2e_fail "the viewer got $argc arguments: $(cat "$out/launch.log")"
  [ -f "$arg1" ] || e2e_fail "the viewer's argument is not a file: '$arg1'"
  [ "$(realpath "$arg1")" = "$(realpath "$disc/Dokumenti/Moji dokumenti/Popis igara.txt")" ] ||
    e2e_fail "the viewer's argument is not the document's native path: '$arg1'"
  [ "$(realpath "$wd")" = "$(realpath "$disc/Programi/Pregled")" ] ||
    e2e_fail "the viewer ran in '$wd', not in the viewer's folder"

  e2e_drag_title_bar "$main"
  nx=$E2E_MX ny=$E2E_MY

  # Minimize, then bring it back the way the desktop would. A bare X server has nobody to
  # iconify a window: there the window stays and only its request for the iconic state shows.
  e2e_click $((nx + 569 + 9)) $((ny + 4 + 9))
  if [ "$wm" = none ]; then
    for _ in $(seq 1 30); do
      xprop -id "$main" WM_HINTS | grep -q "Iconic State" && break
      sleep 0.1
    done
    xprop -id "$main" WM_HINTS | grep -q "Iconic State" || e2e_fail "minimize: no iconic state asked for"
  else
    wait_map_state "$main" "minimize" IsUnMapped IsUnviewable
    xdotool windowactivate "$main"
  fi
  wait_map_state "$main" "restore" IsViewable
  sleep 0.3

  e2e_about_twice "$main"
  e2e_close_ends_cleanly "$pid"

  # The menu says nothing but the one line that it takes no arguments, and nothing was written
  # anywhere but the launch log.
  [ -z "$(cat "$work/stdout")" ] && [ "$(wc -l <"$work/stderr")" = 1 ] &&
    grep -q '^dravixcd: the menu takes no arguments (given: -reverse)' "$work/stderr" ||
    e2e_fail "the menu printed: $(cat "$work/stdout" "$work/stderr")"
  local after
  after=$(snapshot "$disc"; echo "-- home"; snapshot "$home")
  [ "$before" = "$after" ] || e2e_fail "the disc copy or home changed: $(diff <(echo "$before") <(echo "$after"))"
  [ -z "$(ls -A "$home")" ] || e2e_fail "home is not empty"
  [ "$(ls -A "$out")" = launch.log ] || e2e_fail "unexpected files beside the launch log: $(ls -A "$out")"

  trap e2e_cleanup EXIT
  chmod -R u+w "$work"
  rm -rf "$work"
  echo "== passed with window manager: $wm"
}

(session none)
(session openbox)
