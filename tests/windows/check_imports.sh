#!/usr/bin/env bash
# Each Windows program is one file on the disc: it may import only DLLs that every Windows 10
# has, never Qt's, the compiler's runtimes (libstdc++, libgcc, winpthread) or libjpeg.
#   check_imports.sh PROGRAM.exe...
set -euo pipefail
system_dlls=" advapi32 authz bcrypt comctl32 comdlg32 crypt32 d3d9 d3d11 d3d12 dwmapi dwrite dxgi
  gdi32 imm32 kernel32 mpr msvcrt netapi32 ntdll ole32 oleaut32 opengl32 secur32 setupapi shcore
  shell32 shlwapi user32 userenv uxtheme version winmm ws2_32 wtsapi32 "
system_dlls=" $(echo $system_dlls) "
status=0
for exe in "$@"; do
  mapfile -t dlls < <(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' |
    tr 'A-Z' 'a-z' | sed 's/\.dll$//' | sort -u)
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
