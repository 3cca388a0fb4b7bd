#!/usr/bin/env bash
# dravixcd-check.exe started as a Windows author starts it: from Explorer it gets a console
# window of its own, which would close as the tool ends. Double-clicked (no arguments) it shows
# its usage and waits for a key; with a disc's folder dropped on it (the folder its one
# argument) it checks it, shows the result and waits likewise; started from a prompt it never
# waits, nor in a pipe.
#
# Under Wine, `wineconsole PROGRAM` gives the program a console of its own, as Explorer does,
# and `wineconsole cmd /c PROGRAM` starts it from a prompt, in cmd's console. What the window
# shows is read, and the key pressed, by console-peek.exe attached to that console. (Wine run
# from a Unix terminal gives the program a console of its own as well: there Wine cannot show
# the difference, so that case is not tested.)
#   e2e_console.sh BUILD_WINDOWS_DIR [LINUX_BUILD_DIR]
#   DRAVIX_TOOL_DIR: take dravixcd-check.exe from there instead (an unpacked release)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: e2e_console.sh BUILD_WINDOWS_DIR [LINUX_BUILD_DIR]}" && pwd)
tool_dir=$(cd "${DRAVIX_TOOL_DIR:-$build}" && pwd)
tool=$tool_dir/dravixcd-check.exe
peek=$build/tests/windows/console-peek.exe
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -f "$tool" ] || fail "no $tool"
[ -f "$peek" ] || fail "no $peek (scripts/build-windows builds it with the tests)"
[ -n "${WINEPREFIX:-}" ] && [ -n "${DISPLAY:-}" ] ||
  fail "WINEPREFIX and DISPLAY must be set (scripts/test-windows sets them): wineconsole opens a window"
export WINEDEBUG=-all WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export LC_ALL=${DRAVIX_WINE_LOCALE:-hr_HR.UTF-8}
windows() { winepath -w "$1" 2>/dev/null; }

work=$(mktemp -d)
pids=()
# shellcheck disable=SC2064  # this run's folder
# A tool left waiting for its key by a failure ends with the prefix's other programs.
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r "$here/../../examples/sample-disc" "$work/disc"
cp "$tool" "$work/dravixcd-check.exe"  # as unpacked: the tool alone in its folder
prompt="Press any key to close this window"

# The text of the console window that PROGRAM.exe runs in, once it shows the line LINE (at most
# 60 s); --key then presses one there.
screen() {  # PROGRAM.exe OUT.txt LINE [--key]
  local i
  for i in $(seq 1 120); do
    if wine "$peek" "$1" "$(windows "$2")" </dev/null >/dev/null 2>"$work/peek.err" &&
      grep -q "$3" "$2"; then
      [ -z "${4:-}" ] && return 0
      wine "$peek" "$1" "$(windows "$work/last.txt")" --key </dev/null >/dev/null 2>&1
      return 0
    fi
    sleep 0.5
  done
  fail "the console never showed \"$3\"; it shows: $(grep . "$2" 2>/dev/null | tail -5) $(cat "$work/peek.err")"
}

# The program started in $work by wineconsole: still running after $2 seconds means waiting.
still_waiting() {  # PID SECONDS
  sleep "$2"
  kill -0 "$1" 2>/dev/null
}

ended_with() {  # PID STATUS WHAT: it ends by itself within 30 s, with STATUS
  local i status=0
  for i in $(seq 1 60); do kill -0 "$1" 2>/dev/null || break; sleep 0.5; done
  kill -0 "$1" 2>/dev/null && fail "$3: still running 30 s after the key"
  wait "$1" || status=$?
  [ "$status" = "$2" ] || fail "$3: ended with status $status, not $2"
}

# ---- double-clicked: the usage, then a key --------------------------------------------------
(cd "$work" && exec wineconsole dravixcd-check.exe) &
pid=$!
pids+=("$pid")
screen dravixcd-check.exe "$work/usage.txt" "$prompt"
grep -q '^Usage: dravixcd-check' "$work/usage.txt" || fail "double-clicked, no usage: $(head -5 "$work/usage.txt")"
grep -q 'drop the application folder' "$work/usage.txt" || fail "double-clicked: not told to drop a folder"
still_waiting "$pid" 2 || fail "double-clicked: the window closed without a key"
screen dravixcd-check.exe "$work/usage.txt" "$prompt" --key
ended_with "$pid" 0 "double-clicked"
echo "== double-clicked: the usage, waited for a key, status 0"

# ---- a folder dropped on it: checked, the result, then a key ----------------------------------
for case in "disc/Menu|0|^clean: .*7 items" "disc|2|holds no CDIndex.inf, but"; do
  IFS='|' read -r folder want line <<<"$case"
  (cd "$work" && exec wineconsole dravixcd-check.exe "$(windows "$work/$folder")") &
  pid=$!
  pids+=("$pid")
  screen dravixcd-check.exe "$work/drop.txt" "$prompt"
  grep -q "$line" "$work/drop.txt" || fail "$folder dropped: the window shows $(grep . "$work/drop.txt" | head -5)"
  still_waiting "$pid" 1 || fail "$folder dropped: the window closed without a key"
  screen dravixcd-check.exe "$work/drop.txt" "$prompt" --key
  ended_with "$pid" "$want" "$folder dropped"
  echo "== the folder $folder dropped: \"$(grep "$line" "$work/drop.txt" | head -1 | cut -c1-60)\", waited, status $want"
done

# ---- from a prompt: never waits ------------------------------------------------------------------
# cmd's own pause holds the window for the look, after the tool has ended without waiting.
menu=$(windows "$work/disc/Menu")
(cd "$work" && exec wineconsole cmd /c "dravixcd-check.exe $menu & echo the tool has ended & pause") &
pid=$!
pids+=("$pid")
screen cmd.exe "$work/prompt.txt" "^the tool has ended"
grep -q '^clean: ' "$work/prompt.txt" || fail "from a prompt: the window shows $(grep . "$work/prompt.txt" | head -5)"
if grep -q "$prompt" "$work/prompt.txt"; then fail "from a prompt, the tool waited for a key"; fi
screen cmd.exe "$work/prompt.txt" "^the tool has ended" --key
ended_with "$pid" 0 "from a prompt"
(cd "$work" && exec timeout 60 wineconsole cmd /c "dravixcd-check.exe $menu") ||
  fail "from a prompt, the tool did not end by itself (status $?)"
echo "== from a prompt: the result, no wait"

# ---- in a pipe, as scripts and the other tests run it: never waits, no usage for no arguments --
status=0
(cd "$work/disc" && timeout 60 wine "$work/dravixcd-check.exe" </dev/null >"$work/pipe.txt" 2>&1) || status=$?
[ "$status" = 2 ] || fail "in a pipe, no arguments: status $status (124: it waited): $(cat "$work/pipe.txt")"
grep -q 'holds no CDIndex.inf' "$work/pipe.txt" || fail "in a pipe: $(cat "$work/pipe.txt")"
if grep -q "$prompt" "$work/pipe.txt"; then fail "in a pipe, the tool waited for a key"; fi
echo "== in a pipe: the current folder checked, no wait"
echo "ok: dravixcd-check.exe from Explorer, a prompt and a pipe"
