#!/usr/bin/env bash
# The author's tool built for Windows tells the same story as the Linux one: on the sample disc,
# the skinned sample disc and a disc full of mistakes, `dravixcd-check.exe --json` under Wine
# and `dravixcd-check --json` give the same tree, details, controls and problems, once each
# program's own form of the disc's path is set aside; and both exit with the same status.
#   e2e_check.sh BUILD_WINDOWS_DIR LINUX_BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: e2e_check.sh BUILD_WINDOWS_DIR LINUX_BUILD_DIR}" && pwd)
linux=${2:-}
if [ -z "$linux" ] || [ ! -x "$linux/dravixcd-check" ]; then
  echo "FAIL: no Linux build with dravixcd-check to compare with (scripts/build first)" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A disc with one of most mistakes an author makes: a missing picture and program, a name in
# the wrong letter case, a subgroup in itself, a bad skin value.
bad=$work/bad
mkdir -p "$bad/Menu" "$bad/Slike"
cp "$here/../../examples/sample-disc/Slike/sah.bmp" "$bad/Slike/Sah.BMP"
printf '%s\r\n' '[Grupa]' 'Prva=' '!Petlja=' '' '[Prva]' 'Stavka=' 'Druga stavka=' '' \
  '[!Petlja]' '!Petlja=' '' '[Stavka]' 'Naslov=Stavka' 'PicPath=\Slike\sah.bmp' \
  'CMDPath=\Programi\nema.exe' '' '[Druga stavka]' 'Naslov=Druga' 'PicPath=\Slike\nema.jpg' \
  >"$bad/Menu/CDIndex.inf"
printf '%s\r\n' '[frmMain]' 'Width=sto' >"$bad/Menu/DravixCD.inf"

# Each program's JSON, with its own spelling of the application folder (and the content root
# above it) replaced by one placeholder; Windows' drive letter and backslashes, Linux' slashes.
normalize() {
  python3 -c '
import json, sys
doc = json.load(open(sys.argv[1]))
app = doc["appFolder"].replace("\\", "/").rstrip("/")
root = app.rsplit("/", 1)[0]
# The content root is named both ways: "<app>/.." (Windows resolves ".." when it opens a file)
# and as the folder itself (Linux resolves it first).
def norm(v):
    if isinstance(v, str):
        v = v.replace("\\", "/").replace(app, "<APP>").replace(root + "/", "<APP>/../")
        return v
    if isinstance(v, list):
        return [norm(x) for x in v]
    if isinstance(v, dict):
        return {k: norm(x) for k, x in v.items()}
    return v
print(json.dumps(norm(doc), indent=1, sort_keys=True, ensure_ascii=False))
' "$1"
}

status=0
for case in "$linux/sample-disc|Dokumenti/Popis igara" "$linux/sample-disc-skinned|Igre/Šah i dama" \
  "$bad|Prva/Stavka"; do
  disc=${case%%|*}
  name=$(basename "$disc")
  for select in "" "${case#*|}"; do
    args=(--json)
    [ -n "$select" ] && args+=(--select "$select")
    lrc=0 wrc=0
    "$linux/dravixcd-check" "${args[@]}" "$disc/Menu" >"$work/linux.json" 2>"$work/linux.err" || lrc=$?
    # Under an English system code page (1252): the catalogue is still read as Windows-1250.
    DRAVIX_WINE_LOCALE=en_US.UTF-8 "$here/../../scripts/windows/wine-run" "$build/dravixcd-check.exe" "${args[@]}" \
      "$(WINEDEBUG=-all winepath -w "$disc/Menu")" >"$work/win.json" 2>"$work/win.err" || wrc=$?
    tr -d '\r' <"$work/win.json" >"$work/win.lf.json"
    if [ "$lrc" != "$wrc" ]; then
      echo "FAIL: $name ${select:+--select $select}: Linux exits $lrc, Windows $wrc ($(head -c 400 "$work/win.err"))"
      status=1
      continue
    fi
    normalize "$work/linux.json" >"$work/linux.n.json"
    normalize "$work/win.lf.json" >"$work/win.n.json"
    if ! diff -u "$work/linux.n.json" "$work/win.n.json" >"$work/diff"; then
      echo "FAIL: $name ${select:+--select $select}: the Windows tool differs:"
      head -60 "$work/diff"
      status=1
    else
      echo "ok: $name ${select:+--select $select} (status $lrc)"
    fi
  done
done
exit "$status"
