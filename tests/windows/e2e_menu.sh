#!/usr/bin/env bash
# The Windows menu, dravixcd.exe, on the sample disc under Wine, as a person uses it: once on a
# bare X server and once under a window manager. The splash over the centred main window, its
# hot zone, the tree chosen with the keyboard and the item's details and picture, the launch of
# the disc's program (a recorder standing in for the viewer) with the document as one quoted
# argument in the program's folder, a document opened through its file type, dragging by the
# title bar, About, the same launch and About by the keyboard alone, a search by the keyboard
# with a Croatian letter opening its first result, closing (by the close
# button, and by Ctrl+Q without a window manager) with status 0; and nothing written on the disc.
#   e2e_menu.sh BUILD_WINDOWS_DIR
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/../e2e/lib.sh"
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: e2e_menu.sh BUILD_WINDOWS_DIR}" && pwd)
[ -f "$build/dravixcd.exe" ] || e2e_fail "no $build/dravixcd.exe"
[ -f "$build/tests/windows/launch-recorder.exe" ] || e2e_fail "no launch-recorder.exe"
[ -n "${WINEPREFIX:-}" ] || e2e_fail "WINEPREFIX is not set (scripts/test-windows sets it)"
wine_run=$here/../../scripts/windows/wine-run

# A Windows path of ours as the Unix path it stands for, resolved. Wine's Z: is the Unix root
# in every prefix, so such a path is turned here: winepath, a Wine program started for each
# path, now and then answered nothing while the menu and the viewer were starting.
unix_path() {
  local path=$1
  case $path in
    [Zz]:\\*) path=${path:2} path=${path//\\//} ;;
    *) path=$(WINEDEBUG=-all winepath -u "$path" 2>/dev/null) ;;
  esac
  realpath -m "$path"
}

session() {
  local wm=$1 work disc out pid main mx my
  echo "== Windows menu, window manager: $wm"
  E2E_PIDS=()
  # Wine's desktop process keeps the display it was started on: end it with the last server.
  wineserver -k 2>/dev/null || true
  e2e_start_x "$wm"
  # A Croatian keyboard, as the person at the menu has, where "š" has a key of its own. On
  # another layout xdotool types it by lending a spare key that letter for the moment of the
  # press, and Wine, which looks the key's letter up when it reads the press, found the key lent
  # back already now and then (a press in twenty, under openbox): the query lost its "š" and
  # found nothing to open.
  setxkbmap -layout hr || e2e_fail "setxkbmap (x11-xkb-utils) could not set a Croatian keyboard"
  work=$(mktemp -d)
  # shellcheck disable=SC2064  # this session's folder
  trap "e2e_cleanup; wineserver -k 2>/dev/null; echo 'kept for a look: $work' >&2" EXIT
  # A folder name beyond ASCII, as a disc copied to "Diskovi – čćđšž" would have.
  disc="$work/Diskovi – čćđšž" out=$work/out
  mkdir -p "$out"
  # The sample disc with the Windows menu in its application folder, and the recorder as the
  # disc's viewer: the catalogue names pregled.exe where the Linux disc has its script.
  cp -r "$here/../../examples/sample-disc" "$disc"
  cp "$build/dravixcd.exe" "$disc/Menu/"
  cp "$build/tests/windows/launch-recorder.exe" "$disc/Programi/Pregled/pregled.exe"
  sed -i 's/pregled\.sh/pregled.exe/g' "$disc/Menu/CDIndex.inf"
  # Text documents (and web pages, for the search) open with the recorder too, through their
  # file type, as Explorer would.
  local recorder_w
  recorder_w=$(WINEDEBUG=-all winepath -w "$disc/Programi/Pregled/pregled.exe")
  wine reg add 'HKCR\.txt' /ve /d DravixTestDocument /f >/dev/null 2>&1
  wine reg add 'HKCR\.html' /ve /d DravixTestDocument /f >/dev/null 2>&1
  wine reg add 'HKCR\DravixTestDocument\shell\open\command' /ve \
    /d "\"$recorder_w\" \"%1\"" /f >/dev/null 2>&1
  chmod -R a-w "$disc"
  local before
  before=$(snapshot "$disc")

  (cd / && DRAVIX_LAUNCH_LOG=$(WINEDEBUG=-all winepath -w "$out/launch.log") \
    exec "$wine_run" "$disc/Menu/dravixcd.exe" >"$work/stdout" 2>"$work/stderr") &
  pid=$!
  E2E_PIDS+=("$pid")

  e2e_splash_then_main "$work"
  main=$E2E_MAIN mx=$E2E_MX my=$E2E_MY
  local size
  size=$(xdotool getwindowgeometry --shell "$main" | sed -n 's/^WIDTH=//p;s/^HEIGHT=//p' | xargs)
  [ "$size" = "611 388" ] || e2e_fail "the main window is $size, not 611 388"

  # "Dokumenti", open it, down past "Upute" to "Popis igara": its title and its picture, an
  # 8-bit BMP stretched over the picture box.
  xdotool key --delay 150 Down Down Right Down Down
  sleep 0.5
  e2e_screenshot "$work/details.png"
  compare_details "$work/details.png" "$mx" "$my"

  # The launch hot zone starts the disc's program with the document as one argument, in the
  # program's folder.
  e2e_click $((mx + 504 + 48)) $((my + 350 + 16))
  wait_launch_log "$out/launch.log" "the viewer"
  check_launch "$out/launch.log" "$disc/Dokumenti/Moji dokumenti/Popis igara.txt" \
    "$disc/Programi/Pregled"
  grep -q '^cmdline=.*pregled\.exe.* "[^"]*Popis igara\.txt"$' "$out/launch.log" ||
    e2e_fail "the document is not one quoted argument: $(grep cmdline "$out/launch.log")"
  chmod u+w "$out"; rm -f "$out/launch.log"

  # Back to the top and into "Igre" for "Slagalica", a text document alone: the shell opens it
  # with its file type's program.
  xdotool key --delay 150 Home Right Down
  sleep 0.3
  e2e_click $((mx + 504 + 48)) $((my + 350 + 16))
  wait_launch_log "$out/launch.log" "the document's program"
  local arg1
  arg1=$(sed -n 's/^arg1=//p' "$out/launch.log")
  [ "$(unix_path "$arg1")" = "$(realpath "$disc/Igre/Slagalica/Pravila.txt")" ] ||
    e2e_fail "the document's program got '$arg1'"

  e2e_drag_title_bar "$main"
  e2e_about_twice "$main"

  # The keyboard alone: Enter on "Popis igara" launches it as the hot zone did; Tab twice to
  # the About button, Space opens About, Escape closes it.
  chmod u+w "$out"; rm -f "$out/launch.log"
  xdotool key --delay 150 Home Left Down Down Down Down Return
  wait_launch_log "$out/launch.log" "the viewer, by Enter"
  check_launch "$out/launch.log" "$disc/Dokumenti/Moji dokumenti/Popis igara.txt" \
    "$disc/Programi/Pregled"
  xdotool key --delay 150 Tab Tab space
  e2e_wait_window "About" >/dev/null
  xdotool key Escape
  wait_window_gone "About"

  # Search by the keyboard: Ctrl+F, a query that starts with a Croatian letter, typed as a
  # person types it, and Enter opens the first result, "Šah && dama" by its title, whose page
  # opens through its file type. Without its "š" the query ("ah") would find nothing.
  # A click on the yellow strip outside its hot zones does nothing but give the window the
  # keyboard back, which a window manager may not have done yet since About closed.
  chmod u+w "$out"; rm -f "$out/launch.log"
  e2e_click $((mx + 400)) $((my + 365))
  sleep 0.3
  xdotool key ctrl+f
  sleep 0.3
  xdotool type --delay 150 'šah'
  sleep 0.5
  e2e_screenshot "$work/search.png"
  xdotool key Return
  wait_launch_log "$out/launch.log" "the first result of the search"
  arg1=$(sed -n 's/^arg1=//p' "$out/launch.log")
  [ "$(unix_path "$arg1")" = "$(realpath "$disc/Igre/Sah/Pravila.html")" ] ||
    e2e_fail "the search's first result opened '$arg1'"
  xdotool key Escape

  if [ "$wm" = none ]; then
    # Nothing but the menu itself gives Ctrl+Q its meaning here.
    xdotool key ctrl+q
    local rc=0
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && e2e_fail "Ctrl+Q did not close the menu"
    wait "$pid" || rc=$?
    [ "$rc" = 0 ] || e2e_fail "the program ended with status $rc after Ctrl+Q"
  else
    e2e_close_ends_cleanly "$pid"
  fi

  local after
  after=$(snapshot "$disc")
  [ "$before" = "$after" ] || e2e_fail "the disc changed: $(diff <(echo "$before") <(echo "$after"))"
  [ -z "$(cat "$work/stdout")" ] || e2e_fail "the menu printed: $(cat "$work/stdout")"

  trap e2e_cleanup EXIT
  wineserver -k 2>/dev/null || true
  chmod -R u+w "$work"
  rm -rf "$work"
  echo "== passed, window manager: $wm"
}

wait_launch_log() {
  for _ in $(seq 1 100); do
    [ -s "$1" ] && grep -q '^pwd=' "$1" && return 0
    sleep 0.1
  done
  e2e_fail "$2 was not started (no launch log)"
}

# One argument, the document; the program's own folder to work in.
check_launch() {
  local log=$1 document=$2 folder=$3 argc arg1 wd
  argc=$(sed -n 's/^argc=//p' "$log")
  arg1=$(sed -n 's/^arg1=//p' "$log")
  wd=$(sed -n 's/^pwd=//p' "$log")
  [ "$argc" = 1 ] || e2e_fail "the viewer got $argc arguments: $(cat "$log")"
  [ "$(unix_path "$arg1")" = "$(realpath "$document")" ] ||
    e2e_fail "the viewer's argument is not the document: '$arg1'"
  [ "$(unix_path "$wd")" = "$(realpath "$folder")" ] ||
    e2e_fail "the viewer ran in '$wd', not in its folder"
}

# The details page of "Popis igara": the title's white letters on black, and the picture box
# showing the BMP's colours (compared with the picture file itself, stretched the same way).
compare_details() {
  local shot=$1 mx=$2 my=$3
  # The picture box in the window: the page panel (223, 32), its page control (1, -22), the
  # page (4, 24) and the picture (96, 24), 265 x 193.
  local BOX_X=324 BOX_Y=58 BOX_W=265 BOX_H=193
  local crop=$work/box.png ref=$work/ref.png diff
  convert "$shot" -crop "${BOX_W}x${BOX_H}+$((mx + BOX_X))+$((my + BOX_Y))" +repage "$crop"
  convert "$here/../../examples/sample-disc/Slike/popis.bmp" -resize "${BOX_W}x${BOX_H}!" "$ref"
  # The title: white letters in the title label at (236, 34), 353 x 25.
  local white
  white=$(convert "$shot" -crop "353x25+$((mx + 236))+$((my + 34))" +repage -fuzz 20% \
    -fill black +opaque white -fill white -opaque white -format '%[fx:int(mean*w*h)]' info:)
  [ "$white" -gt 40 ] || e2e_fail "no title shown for the chosen item ($shot)"
  diff=$(compare -metric AE -fuzz 12% "$crop" "$ref" null: 2>&1 || true)
  [ "${diff%%.*}" -lt $((BOX_W * BOX_H / 20)) ] ||
    e2e_fail "the picture box does not show the item's picture ($diff pixels differ; $shot)"
}

(session none)
(session openbox)
