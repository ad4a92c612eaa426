#!/usr/bin/env bash
# Start to first presented frame of the full-screen saver (`marevia /s`), on
# an Xvfb screen of its own: the time from main and the process's age when
# the first frame is presented (MAREVIA_REPORT_FIRST_FRAME), over K runs,
# interleaved with the test window (/t) as a reference.
#
#   bench/process/first_frame.sh [--runs K] [--screen WxH] [--screens N] [--against BIN]
#
#   MAREVIA_BIN  the marevia program (default: build/linux/platform/linux/marevia)
#   --runs K     runs of each mode (default 10)
#   --screen     size of each X screen (default 1920x1080)
#   --screens N  X screens (default 1; with 2 the saver opens two units)
#   --against B  instead of /t, interleave /s of another build B (a baseline)
#                and report both medians and the ratio this/B
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
runs=10 size=1920x1080 screens=1 against=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --screen) size="$2"; shift 2 ;;
    --screens) screens="$2"; shift 2 ;;
    --against) against="$2"; shift 2 ;;
    *) echo "usage: $0 [--runs K] [--screen WxH] [--screens N] [--against BIN]" >&2; exit 2 ;;
  esac
done
bin="${MAREVIA_BIN:-$root/build/linux/platform/linux/marevia}"
[ -x "$bin" ] || { echo "no program at $bin (build the linux preset)" >&2; exit 1; }
[ -z "$against" ] || [ -x "$against" ] || { echo "no program at $against" >&2; exit 1; }

if [ -z "${FIRST_FRAME_INNER:-}" ]; then
  spec=""
  for ((s = 0; s < screens; s++)); do spec+=" -screen $s ${size}x24"; done
  export FIRST_FRAME_INNER=1
  exec "$(dirname "$0")/../../scripts/with-xvfb" -s "$spec" bash "$0" --runs "$runs" --screen "$size" \
    --screens "$screens" ${against:+--against "$against"}
fi

tmp="$(mktemp -d)"; trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp" XDG_CONFIG_HOME="$tmp/config" XDG_STATE_HOME="$tmp/state"
one() {
  MAREVIA_REPORT_FIRST_FRAME=1 MAREVIA_TEST_FRAMES=2 "${2:-$bin}" "$1" 2>&1 >/dev/null |
    sed -n 's/.*presented \([0-9.]*\) ms after main (process age \([0-9]*\) ms).*/\1 \2/p'
}
# Each row: a label, the program, its mode.
if [ -n "$against" ]; then
  rows=("this|$bin|/s" "base|$against|/s")
  one /s "$against" >/dev/null
else
  rows=("/s|$bin|/s" "/t|$bin|/t")
fi
one /s >/dev/null  # a warm-up run: files and the shader cache in memory
for ((i = 0; i < runs; i++)); do
  for row in "${rows[@]}"; do
    IFS='|' read -r label program mode <<<"$row"
    r="$(one "$mode" "$program")"
    [ -n "$r" ] || { echo "no first-frame report from $label $mode" >&2; exit 1; }
    echo "$label $r" >>"$tmp/runs.txt"
  done
done
echo "first presented frame, $runs runs each, interleaved; $screens screen(s) of $size; $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"
median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.1f %.1f %.1f\n", v[int((NR + 1) / 2)], v[1], v[NR] }'; }
declare -A med_of
for row in "${rows[@]}"; do
  IFS='|' read -r label program mode <<<"$row"
  read -r med lo hi < <(grep "^$label " "$tmp/runs.txt" | cut -d' ' -f2 | median)
  read -r age _ _ < <(grep "^$label " "$tmp/runs.txt" | cut -d' ' -f3 | median)
  med_of[$label]=$med
  printf "  %-4s marevia %-3s  from main: median %6.1f ms (min %6.1f, max %6.1f)   process age: median %4.0f ms\n" \
         "$label" "$mode" "$med" "$lo" "$hi" "$age"
done
if [ -n "$against" ]; then
  awk -v a="${med_of[this]}" -v b="${med_of[base]}" 'BEGIN { printf "  ratio this/base (medians): %.3f\n", a / b }'
fi
