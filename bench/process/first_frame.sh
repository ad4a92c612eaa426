#!/usr/bin/env bash
# Start to first presented frame of the full-screen saver (`marevia /s`), on
# an Xvfb screen of its own: the time from main and the process's age when
# the first frame is presented (MAREVIA_REPORT_FIRST_FRAME), over K runs,
# interleaved with the test window (/t) as a reference.
#
#   bench/process/first_frame.sh [--runs K] [--screen WxH] [--screens N]
#
#   MAREVIA_BIN  the marevia program (default: build/linux/platform/linux/marevia)
#   --runs K     runs of each mode (default 10)
#   --screen     size of each X screen (default 1920x1080)
#   --screens N  X screens (default 1; with 2 the saver opens two units)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
runs=10 size=1920x1080 screens=1
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --screen) size="$2"; shift 2 ;;
    --screens) screens="$2"; shift 2 ;;
    *) echo "usage: $0 [--runs K] [--screen WxH] [--screens N]" >&2; exit 2 ;;
  esac
done
bin="${MAREVIA_BIN:-$root/build/linux/platform/linux/marevia}"
[ -x "$bin" ] || { echo "no program at $bin (build the linux preset)" >&2; exit 1; }

if [ -z "${FIRST_FRAME_INNER:-}" ]; then
  spec=""
  for ((s = 0; s < screens; s++)); do spec+=" -screen $s ${size}x24"; done
  export FIRST_FRAME_INNER=1
  exec xvfb-run -a -s "$spec -nolisten tcp" bash "$0" --runs "$runs" --screen "$size" --screens "$screens"
fi

tmp="$(mktemp -d)"; trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp" XDG_CONFIG_HOME="$tmp/config" XDG_STATE_HOME="$tmp/state"
one() {
  MAREVIA_REPORT_FIRST_FRAME=1 MAREVIA_TEST_FRAMES=2 "$bin" "$1" 2>&1 >/dev/null |
    sed -n 's/.*presented \([0-9.]*\) ms after main (process age \([0-9]*\) ms).*/\1 \2/p'
}
one /s >/dev/null  # a warm-up run: files and the shader cache in memory
for ((i = 0; i < runs; i++)); do
  for mode in /s /t; do
    r="$(one "$mode")"
    [ -n "$r" ] || { echo "no first-frame report from $mode" >&2; exit 1; }
    echo "$mode $r" >>"$tmp/runs.txt"
  done
done
echo "first presented frame, $runs runs each, interleaved; $screens screen(s) of $size; $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"
median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.1f %.1f %.1f\n", v[int((NR + 1) / 2)], v[1], v[NR] }'; }
for mode in /s /t; do
  read -r med lo hi < <(grep "^$mode " "$tmp/runs.txt" | cut -d' ' -f2 | median)
  read -r age _ _ < <(grep "^$mode " "$tmp/runs.txt" | cut -d' ' -f3 | median)
  printf "  marevia %-3s  from main: median %6.1f ms (min %6.1f, max %6.1f)   process age: median %4.0f ms\n" \
         "$mode" "$med" "$lo" "$hi" "$age"
done
