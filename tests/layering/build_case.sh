#!/usr/bin/env bash
# build_case.sh BUILD_DIR TARGET HEADER builds|refused
set -uo pipefail
build=$1 target=$2 header=$3 expected=$4
out=$(cmake --build "$build" --target "$target" 2>&1)
status=$?
case $expected in
  builds)
    [ $status -eq 0 ] && exit 0
    echo "$target: including $header should build, but:"; echo "$out"; exit 1 ;;
  refused)
    if [ $status -eq 0 ]; then
      echo "$target: including $header built, but that include goes the wrong way"; exit 1
    fi
    # Refused for the right reason: the header is not reachable from this library.
    # (GCC: "HEADER: No such file or directory"; Clang: "'HEADER' file not found".)
    if grep -qE "$header: No such file|'$header' file not found" <<<"$out"; then exit 0; fi
    echo "$target: failed, but not because $header is out of reach:"; echo "$out"; exit 1 ;;
esac
echo "build_case.sh: expected 'builds' or 'refused', not '$expected'" >&2
exit 2
