#!/usr/bin/env bash
# CPU per presented frame of two builds of marevia side by side: the
# full-screen saver (/s) for N frames, the two programs interleaved over R
# rounds on one Xvfb screen of its own; user + system time of the whole
# process (start-up included) over the frames, frames per second and peak RSS,
# medians and the ratio this/base.
#
#   bench/process/cpu_per_frame.sh --against BASE [--rounds R] [--frames N] [--screen WxH]
#
#   MAREVIA_BIN  this build (default: build/linux/platform/linux/marevia)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
rounds=7 frames=200 size=1920x1080 against=""
while [ $# -gt 0 ]; do
  case "$1" in
    --against) against="$2"; shift 2 ;;
    --rounds) rounds="$2"; shift 2 ;;
    --frames) frames="$2"; shift 2 ;;
    --screen) size="$2"; shift 2 ;;
    *) echo "usage: $0 --against BASE [--rounds R] [--frames N] [--screen WxH]" >&2; exit 2 ;;
  esac
done
bin="${MAREVIA_BIN:-$root/build/linux/platform/linux/marevia}"
[ -x "$bin" ] || { echo "no program at $bin (build the linux preset)" >&2; exit 1; }
[ -n "$against" ] && [ -x "$against" ] || { echo "--against needs a program" >&2; exit 2; }
if [ -z "${CPU_PER_FRAME_INNER:-}" ]; then
  export CPU_PER_FRAME_INNER=1
  exec "$(dirname "$0")/../../scripts/with-xvfb" -s "-screen 0 ${size}x24" bash "$0" --against "$against" \
    --rounds "$rounds" --frames "$frames" --screen "$size"
fi

tmp="$(mktemp -d)"; trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp" XDG_CONFIG_HOME="$tmp/config" XDG_STATE_HOME="$tmp/state"
rows=("this|$bin" "base|$against")
for row in "${rows[@]}"; do  # warm-up: files and the shader cache in memory
  MAREVIA_TEST_FRAMES=5 "${row#*|}" /s >/dev/null 2>&1
done
for ((i = 0; i < rounds; i++)); do
  for row in "${rows[@]}"; do
    label="${row%%|*}"
    /usr/bin/time -f "%U %S %e %M" -o "$tmp/time" env MAREVIA_TEST_FRAMES="$frames" \
      "${row#*|}" /s >/dev/null 2>&1
    read -r user sys wall rss <"$tmp/time"
    awk -v l="$label" -v u="$user" -v s="$sys" -v e="$wall" -v f="$frames" -v m="$rss" \
      'BEGIN { printf "%s %.2f %.2f %.1f\n", l, (u + s) * 1000 / f, f / e, m / 1024 }' >>"$tmp/runs"
  done
done
echo "/s for $frames frames, $rounds rounds interleaved; screen $size; $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"
median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.1f %.1f %.1f\n", v[int((NR + 1) / 2)], v[1], v[NR] }'; }
declare -A cpu
for row in "${rows[@]}"; do
  label="${row%%|*}"
  read -r med lo hi < <(grep "^$label " "$tmp/runs" | cut -d' ' -f2 | median)
  read -r fps _ _ < <(grep "^$label " "$tmp/runs" | cut -d' ' -f3 | median)
  read -r rss _ _ < <(grep "^$label " "$tmp/runs" | cut -d' ' -f4 | median)
  cpu[$label]=$med
  printf "  %-4s CPU ms per frame: median %6.1f (min %6.1f, max %6.1f)   frames/s %5.1f   peak RSS %6.1f MB\n" \
    "$label" "$med" "$lo" "$hi" "$fps" "$rss"
done
awk -v a="${cpu[this]}" -v b="${cpu[base]}" 'BEGIN { printf "  ratio this/base (CPU medians): %.3f\n", a / b }'
