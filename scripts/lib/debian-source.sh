# Shared by the scripts that build libraries from Debian's source packages (sourced, not run).
#   ensure_deb_src          adds a deb-src entry beside every deb one, once, and says if apt
#                           must be updated (returns 0 when it added one)
#   source_version PKG      the newest version of source package PKG that apt knows
#   fetch_source WORK PKG   downloads and unpacks PKG into WORK/src-PKG; prints that folder
#   check_qt_version SRC    refuses (1, and says why) a Qt source that is not the Qt our options
#                           and patches are written for
#   apply_patches PKG SRC PATCH...
#                           tries each patch on the unpacked source and applies it, in order,
#                           and names the first that does not apply, with the version (1)
#   package_versions PKG... the installed version of each package, one "PKG=VERSION" a line
#
# The callers say who speaks: RECIPE_NAME (default: the script's name).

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

recipe_say() {
  echo "${RECIPE_NAME:-$(basename "$0")}: $*" >&2
}

# The Qt that scripts/qt-common-options.cmake, the platforms' options and the patches are written
# for: another minor version renames features and moves the lines the patches change, which
# would otherwise be found half an hour into its build, or not at all.
QT_WRITTEN_FOR=6.4

check_qt_version() {
  local src=$1 version
  version=$(sed -n 's/^set(QT_REPO_MODULE_VERSION "\([^"]*\)").*/\1/p' "$src/.cmake.conf" 2>/dev/null)
  if [ -z "$version" ]; then
    recipe_say "$src/.cmake.conf names no Qt version: is this Qt's source?"
    return 1
  fi
  case $version in
    "$QT_WRITTEN_FOR" | "$QT_WRITTEN_FOR".*) return 0 ;;
  esac
  recipe_say "the Qt source is Qt $version; the options and patches here are written for Qt $QT_WRITTEN_FOR"
  recipe_say "bring them up to date with Qt $version (its features and the lines the patches change), then QT_WRITTEN_FOR in scripts/lib/debian-source.sh"
  return 1
}

apply_patches() {
  local pkg=$1 src=$2 version p out
  shift 2
  version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version 2>/dev/null || true)
  for p in "$@"; do
    # Tried first, so that a patch that does not apply leaves the source as it was.
    if ! out=$(patch -d "$src" -p1 --dry-run --batch --forward <"$p" 2>&1); then
      recipe_say "$(basename "$p") does not apply to $pkg ${version:-(version unknown)}, the version Debian serves now:"
      grep -i -m5 'fail\|hunk\|reject\|can.t find\|no file' <<<"$out" >&2 || true
      recipe_say "bring $p up to date with that version's source (apt-get source $pkg)"
      return 1
    fi
    patch -d "$src" -p1 --batch --forward --quiet <"$p" >/dev/null
  done
}

package_versions() {
  local p
  for p in "$@"; do
    echo "$p=$(dpkg-query -W -f='${Version}' "$p" 2>/dev/null || echo none)"
  done
}
