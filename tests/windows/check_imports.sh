#!/usr/bin/env bash
# Each Windows program is one file on the disc: it may import only DLLs that every Windows 10
# has, never Qt's, the compiler's runtimes (libstdc++, libgcc, winpthread) or libjpeg.
#   check_imports.sh [--late] PROGRAM.exe...
# The DLLs are those of scripts/windows/system-dlls, the list the build reads too. With --late,
# those it marks "late" must not be loaded before the program starts: loaded at their first
# call, or not imported at all (the file dialogs pull in the print spooler, Direct3D a graphics
# runtime, and a disc menu's start waits for neither).
set -euo pipefail
list=$(dirname "$0")/../../scripts/windows/system-dlls
[ -r "$list" ] || { echo "FAIL: no list of system DLLs at $list"; exit 1; }
system_dlls=" $(awk '/^[a-z]/ {print $1}' "$list" | tr '\n' ' ') "
late=""
if [ "${1:-}" = --late ]; then
  late=" $(awk '/^[a-z]/ && / late( |$)/ {print $1}' "$list" | tr '\n' ' ') "
  shift
fi
[ "$system_dlls" != "  " ] || { echo "FAIL: $list names no DLL"; exit 1; }
# The DLLs a program loads late (at their first call) are imports too; objdump does not name them.
delay_loaded() {
  python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
pe = struct.unpack_from("<I", data, 0x3C)[0]
nsec, optsize = struct.unpack_from("<H", data, pe + 6)[0], struct.unpack_from("<H", data, pe + 20)[0]
opt = pe + 24
rva, size = struct.unpack_from("<II", data, opt + 112 + 13 * 8)  # PE32+: data directory 13
sections = [struct.unpack_from("<IIII", data, opt + optsize + 40 * i + 8) for i in range(nsec)]
def at(r):
    for vsize, vaddr, rawsize, rawptr in sections:
        if vaddr <= r < vaddr + max(vsize, rawsize):
            return rawptr + r - vaddr
    raise SystemExit("delay import outside every section")
off = at(rva) if size else None
while off is not None:
    name_rva = struct.unpack_from("<I", data, off + 4)[0]
    if not name_rva:
        break
    start = at(name_rva)
    print(data[start:data.index(b"\0", start)].decode())
    off += 32
PY
}

status=0
for exe in "$@"; do
  mapfile -t at_start < <(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' |
    tr 'A-Z' 'a-z' | sed 's/\.dll$//' | sort -u)
  mapfile -t dlls < <({ printf '%s\n' "${at_start[@]}"; delay_loaded "$exe" | tr 'A-Z' 'a-z' |
    sed 's/\.dll$//'; } | sort -u)
  for dll in "${at_start[@]}"; do
    if [[ $late == *" $dll "* ]]; then
      echo "FAIL: $(basename "$exe") loads $dll.dll before it starts; it should wait for its first call"
      status=1
    fi
  done
  [ ${#dlls[@]} -gt 0 ] || { echo "FAIL: $exe: no import table read"; status=1; continue; }
  for dll in "${dlls[@]}"; do
    case $dll in
      api-ms-win-*) continue ;;  # the system's own forwarders
    esac
    if [[ $system_dlls != *" $dll "* ]]; then
      echo "FAIL: $(basename "$exe") imports $dll.dll, which Windows does not have"
      status=1
    fi
  done
  echo "$(basename "$exe"): imports ${dlls[*]/%/.dll}"
  # A GUI program opens no console window beside the menu.
  subsystem=$(x86_64-w64-mingw32-objdump -p "$exe" | awk '/^Subsystem/{print $2}')
  echo "$(basename "$exe"): subsystem $subsystem"
done
exit "$status"
