#!/usr/bin/env bash
# Frames per second of one hack alone in an xscreensaver-style window (the
# root window of a 640 x 480 Xvfb screen, as --window-id hands it over),
# this build against another, interleaved over rounds: what drawing for the
# shared clock's ticks costs an instance with no other to keep step with.
# F frames each, timed from the first presented one to the end.
#
#   bench/process/paced_alone.sh --against BASE [--rounds R] [--frames F] [--screen WxH]
#
#   MAREVIA_BIN  this build (default: build/linux/platform/linux/marevia)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
rounds=5 frames=300 size=640x480 against=""
while [ $# -gt 0 ]; do
  case "$1" in
    --against) against="$2"; shift 2 ;;
    --rounds) rounds="$2"; shift 2 ;;
    --frames) frames="$2"; shift 2 ;;
    --screen) size="$2"; shift 2 ;;
    *) echo "usage: $0 --against BASE [--rounds R] [--frames F] [--screen WxH]" >&2; exit 2 ;;
  esac
done
bin="${MAREVIA_BIN:-$root/build/linux/platform/linux/marevia}"
[ -x "$bin" ] || { echo "no program at $bin (build the linux preset)" >&2; exit 1; }
[ -n "$against" ] && [ -x "$against" ] || { echo "--against needs a program" >&2; exit 2; }

work=$(mktemp -d)
xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
window=$(xwininfo -root | awk '/Window id:/ { print $4 }')

# fps of one run on stdout: F frames (MAREVIA_TEST_FRAMES), timed from the
# first one (its process age, MAREVIA_REPORT_FIRST_FRAME) to the process's end.
fps_of() {
  local t0 t1
  t0=$(date +%s.%N)
  XDG_CONFIG_HOME="$work/cfg" XDG_STATE_HOME="$work/cfg" SDL_AUDIODRIVER=dummy \
    MAREVIA_TEST_FRAMES="$frames" MAREVIA_REPORT_FIRST_FRAME=1 \
    timeout -s TERM 120 "$1" --window-id "$window" >/dev/null 2>"$work/err" || true
  t1=$(date +%s.%N)
  local age
  age=$(sed -n 's/.*process age \([0-9.]*\) ms.*/\1/p' "$work/err" | head -n 1)
  awk -v t0="$t0" -v t1="$t1" -v age="${age:-0}" -v f="$frames" \
    'BEGIN { printf "%.2f\n", (f - 1) / (t1 - t0 - age / 1000) }'
}
this=() base=()
for r in $(seq "$rounds"); do
  this+=("$(fps_of "$bin")")
  base+=("$(fps_of "$against")")
  echo "round $r: this ${this[-1]} fps, base ${base[-1]} fps"
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
m_this=$(median "${this[@]}") m_base=$(median "${base[@]}")
echo "median fps: this $m_this, base $m_base, ratio this/base $(awk -v a="$m_this" -v b="$m_base" 'BEGIN { printf "%.3f", a / b }')"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
