# Shared by the scripts that time whole runs of the menus (bench/windows/run, bench/portable/run):
# sourced, after tests/e2e/lib.sh (xdotool on a virtual screen) and tests/support/slowfs/mount.sh.

# The median of the numbers on standard input, one a line; -1 when there are none.
median() { sort -n | awk '{v[NR]=$1} END {if (NR == 0) print -1; else print v[int((NR + 1) / 2)]}'; }

# One row of a table: FIGURE OURS REFERENCE RATIO TARGET MET.
row() { printf '| %s | %s | %s | %s | %s | %s |\n' "$@"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0 || a < 0) print "-"; else printf "%.2f", a / b }'; }
met() { awk -v v="$1" -v t="$2" 'BEGIN { print (v != "-" && v >= 0 && v <= t) ? "yes" : "**no**" }'; }

# Starts COMMAND (from /), waits until a visible window named NAME is on the screen (polled every
# 10 ms), then ends it with STOP (a command; default: kill) and waits until the window is gone.
# Prints "MS BYTES": the time to the window (-1 when none came within a minute) and what the slow
# drive had served by then (0 when not from the drive).
#   measure_window NAME STOP COMMAND...
measure_window() {
  local name=$1 stop=$2 start ms bytes=0 pid
  shift 2
  start=$(date +%s%N)
  (cd / && exec "$@" >/dev/null 2>&1) &
  pid=$!
  for _ in $(seq 1 6000); do
    xdotool search --onlyvisible --name "^$name\$" >/dev/null 2>&1 && break
    sleep 0.01
  done
  ms=$((($(date +%s%N) - start) / 1000000))
  if [ -n "${SLOWFS_STATS:-}" ] && [ -f "$SLOWFS_STATS" ]; then bytes=$(slowfs_stat bytes); fi
  xdotool search --onlyvisible --name "^$name\$" >/dev/null 2>&1 || ms=-1
  kill "$pid" 2>/dev/null || true
  [ -n "$stop" ] && $stop >/dev/null 2>&1
  wait "$pid" 2>/dev/null || true
  for _ in $(seq 1 200); do
    xdotool search --name "^$name\$" >/dev/null 2>&1 || break
    sleep 0.05
  done
  echo "$ms $bytes"
}
