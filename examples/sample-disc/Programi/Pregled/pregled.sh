#!/bin/sh
# Pregled: the sample disc's small document viewer. The menu starts it with the document as one
# argument, in this folder.
#
# With DRAVIX_LAUNCH_LOG set, it only writes down how it was started, one "key=value" per line:
#   argc=<number of arguments>
#   arg1=<first argument> ... argN=<last argument>
#   pwd=<working folder>
# Otherwise it shows the document through the desktop (xdg-open), or prints it.

if [ -n "${DRAVIX_LAUNCH_LOG:-}" ]; then
    {
        printf 'argc=%s\n' "$#"
        i=0
        for a in "$@"; do
            i=$((i + 1))
            printf 'arg%s=%s\n' "$i" "$a"
        done
        printf 'pwd=%s\n' "$(pwd)"
    } >"$DRAVIX_LAUNCH_LOG"
    exit 0
fi

doc=${1:-}
# A path written the catalogue's way (backslashes) is also accepted.
if [ -n "$doc" ] && [ ! -e "$doc" ]; then
    doc=$(printf '%s' "$doc" | tr '\\' '/')
fi
if [ -z "$doc" ] || [ ! -e "$doc" ]; then
    echo "pregled: nema dokumenta: ${1:-}" >&2
    exit 1
fi
if command -v xdg-open >/dev/null 2>&1 && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec xdg-open "$doc"
fi
exec cat "$doc"
