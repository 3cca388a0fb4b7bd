#!/usr/bin/env bash
# A program's --version: "NAME VERSION (commit C)", with the project's version and, in a git
# tree, the commit checked out (and "-dirty" only when tracked files differ from it); the tool's
# help lists it. A Windows program's version resource says the same (FILEVERSION and the
# ProductVersion string).
#   version.sh SOURCE_DIR VERSION PROGRAM [RUNNER...]
set -euo pipefail
source_dir=${1:?usage: version.sh SOURCE_DIR VERSION PROGRAM [RUNNER...]}
version=$2 program=$3
shift 3
name=$(basename "$program" .exe)
fail() { echo "FAIL: $name: $*" >&2; exit 1; }

line=$("$@" "$program" --version </dev/null | tr -d '\r')
echo "$line"
[[ $line =~ ^$name\ ([0-9.]+)\ \(commit\ ([0-9a-z-]+)\)$ ]] || fail "--version printed: $line"
[ "${BASH_REMATCH[1]}" = "$version" ] || fail "version ${BASH_REMATCH[1]}, the project's is $version"
commit=${BASH_REMATCH[2]}
if head=$(git -C "$source_dir" rev-parse --short=12 HEAD 2>/dev/null); then
  case $commit in
    "$head" | "$head-dirty") ;;
    *) fail "commit $commit, but $head is checked out" ;;
  esac
  if [ "$commit" = "$head-dirty" ] && [ -z "$(git -C "$source_dir" status --porcelain --untracked-files=no)" ]; then
    fail "says dirty, but the tree is clean (built before the last commit?)"
  fi
fi
# The tool lists it among its options.
if [ "$name" = dravixcd-check ]; then
  "$@" "$program" --help </dev/null | tr -d '\r' | grep -q '^  --version  *Print the version' ||
    fail "--help does not list --version"
fi

case $program in
  *.exe)
    python3 - "$program" "$version" "$commit" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
version, commit = sys.argv[2], sys.argv[3]
# VS_FIXEDFILEINFO starts with its signature; FILEVERSION is the two words after the struct
# version.
at = data.find(struct.pack("<I", 0xFEEF04BD))
if at < 0:
    sys.exit("FAIL: no VS_FIXEDFILEINFO in the resources")
ms, ls = struct.unpack_from("<II", data, at + 8)
fixed = f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}"
if fixed != version:
    sys.exit(f"FAIL: FILEVERSION {fixed}, the project's is {version}")
def value(key):
    k = (key + "\0").encode("utf-16-le")
    i = data.find(k)
    if i < 0:
        sys.exit(f"FAIL: no {key} in the version resource")
    i += len(k)
    i += (-i) % 4  # the value is aligned to 32 bits
    end = data.find(b"\0\0", i)
    end += (end - i) % 2
    return data[i:end].decode("utf-16-le")
product = value("ProductVersion")
if product != f"{version} (commit {commit})":
    sys.exit(f"FAIL: ProductVersion {product!r}, --version says {version} (commit {commit})")
print(f"resources: FILEVERSION {fixed}, ProductVersion {product}")
PY
    ;;
esac
echo "ok: $name"
