#!/usr/bin/env bash
# The author tool's preview: the real, interactive menu on a disc folder that holds no copy of
# the menu, started from elsewhere, running exactly as the menu would run from that folder
# (splash, tree, launching with the disc's own paths, closing). And the preview's wrong uses.
# Usage: test_preview.sh BUILD_DIR
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/lib.sh"

build=$(cd "${1:?usage: test_preview.sh BUILD_DIR}" && pwd)
source_disc=$(cd "$(dirname "$0")/../../examples/sample-disc" && pwd)
check=$build/dravixcd-check
[ -x "$check" ] || e2e_fail "no $check"

e2e_start_x
work=$(mktemp -d)
# shellcheck disable=SC2064  # this run's folder, now
trap "e2e_cleanup; rm -rf '$work'" EXIT
disc=$work/disc
cp -r "$source_disc" "$disc"
[ ! -e "$disc/Menu/dravixcd" ] || e2e_fail "the disc copy already holds the menu"

# ---- wrong uses: said at once, nothing opens --------------------------------------------------

rc=0
out=$("$check" --preview "$disc" 2>&1) || rc=$?
[ "$rc" = 2 ] || e2e_fail "--preview on the disc root: status $rc"
grep -qF "$disc/Menu does" <<<"$out" || e2e_fail "--preview on the disc root does not name Menu: $out"
rc=0
"$check" --preview --json "$disc/Menu" >/dev/null 2>&1 || rc=$?
[ "$rc" = 2 ] || e2e_fail "--preview with --json: status $rc"

# ---- the menu on the disc, from another folder ------------------------------------------------

(cd / && exec env DRAVIX_LAUNCH_LOG="$work/launch.log" "$check" --preview "$disc/Menu" \
  >"$work/stdout" 2>"$work/stderr") &
pid=$!
E2E_PIDS+=("$pid")

splash=$(e2e_wait_window "Dravix CD")
main=$(e2e_wait_window "DravixCD")
read -r sx sy < <(e2e_window_pos "$splash")
read -r mx my < <(e2e_window_pos "$main")
e2e_click $((sx + 480 + 64)) $((sy + 346 + 16))

# Down to "Dokumenti", open it, down past "Upute" to "Popis igara", then the launch hot zone:
# the disc's own viewer starts with the disc's own document.
xdotool key --delay 150 Down Down Right Down Down
sleep 0.3
e2e_click $((mx + 504 + 48)) $((my + 350 + 16))
for _ in $(seq 1 50); do
  grep -qs '^pwd=' "$work/launch.log" && break
  sleep 0.1
done
grep -qs '^pwd=' "$work/launch.log" || e2e_fail "the viewer was not started from the previewed disc"
arg1=$(sed -n 's/^arg1=//p' "$work/launch.log")
wd=$(sed -n 's/^pwd=//p' "$work/launch.log")
[ "$(realpath "$arg1")" = "$(realpath "$disc/Dokumenti/Moji dokumenti/Popis igara.txt")" ] ||
  e2e_fail "the viewer got '$arg1', not the previewed disc's document"
[ "$(realpath "$wd")" = "$(realpath "$disc/Programi/Pregled")" ] ||
  e2e_fail "the viewer ran in '$wd', not in the previewed disc's Programi/Pregled"

# The close hot zone ends the preview as it ends the menu.
e2e_click $((mx + 590 + 9)) $((my + 4 + 9))
for _ in $(seq 1 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && e2e_fail "the preview is still running after the close hot zone"
rc=0
wait "$pid" || rc=$?
[ "$rc" = 0 ] || e2e_fail "the preview ended with status $rc"
[ -z "$(cat "$work/stdout" "$work/stderr")" ] ||
  e2e_fail "the preview printed: $(cat "$work/stdout" "$work/stderr")"
echo "== preview passed"
