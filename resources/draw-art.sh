#!/usr/bin/env bash
# Builds the drawing program and draws every picture of our own again: the built-in art and icon,
# the sample disc's pictures and the green skin. Usage: resources/draw-art.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${BUILD_DIR:-$root/build}}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target dravix-draw-art -j2
draw="$build/resources/dravix-draw-art"
export QT_QPA_PLATFORM=offscreen
"$draw" builtin "$root/resources/images"
"$draw" sample "$root/examples/sample-disc"
"$draw" skin "$root/examples/skins/zeleni"
