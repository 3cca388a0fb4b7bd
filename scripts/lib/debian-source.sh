# Shared by the scripts that build libraries from Debian's source packages (sourced, not run).
#   ensure_deb_src          adds a deb-src entry beside every deb one, once, and says if apt
#                           must be updated (returns 0 when it added one)
#   source_version PKG      the newest version of source package PKG that apt knows
#   fetch_source WORK PKG   downloads and unpacks PKG into WORK/src-PKG; prints that folder

ensure_deb_src() {
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  local list=/etc/apt/sources.list.d/dravixcd-deb-src.sources
  [ -f "$list" ] && return 1
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed -e 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $sudo tee "$list" >/dev/null
  else
    grep -h '^deb ' /etc/apt/sources.list | sed -e 's/^deb /deb-src /' \
      | $sudo tee /etc/apt/sources.list.d/dravixcd-deb-src.list >/dev/null
    $sudo touch "$list"
  fi
  return 0
}

source_version() {
  apt-cache showsrc "$1" | sed -n 's/^Version: //p' | sort -V | tail -1
}

fetch_source() {
  local work=$1 pkg=$2
  (cd "$work" && apt-get source --download-only "$pkg" >/dev/null 2>&1 || apt-get source --download-only "$pkg" >&2)
  local dsc
  dsc=$(ls "$work"/"$pkg"_*.dsc | sort -V | tail -1)
  (cd "$work" && dpkg-source --no-check -x "$dsc" "src-$pkg" >/dev/null)
  echo "$work/src-$pkg"
}
