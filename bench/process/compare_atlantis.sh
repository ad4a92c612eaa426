#!/usr/bin/env bash
# Whole-process comparison of `marevia /t` with xscreensaver's atlantis, one
# after the other on one Xvfb screen, both in a 600x400 window, for the same
# wall time: presented frames per second, CPU seconds (user + system, all
# threads) per presented frame, peak resident memory, and marevia's time from
# start to its first presented frame.
#
#   bench/process/compare_atlantis.sh [--frames N] [--first-frame-runs K]
#
#   MAREVIA_BIN   the marevia program (default: build/linux/platform/linux/marevia)
#   --frames N    marevia presents N frames (default 600); atlantis then runs
#                 for the wall time marevia took
#
# Frame counts: marevia stops after exactly N presented frames
# (MAREVIA_TEST_FRAMES). atlantis has no frame counter on stdout (its -fps is
# drawn into the picture), so swap_counter.c, preloaded, counts its buffer
# swaps: each is one presented frame.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
frames=600
first_runs=5
while [ $# -gt 0 ]; do
  case "$1" in
    --frames) frames="$2"; shift 2 ;;
    --first-frame-runs) first_runs="$2"; shift 2 ;;
    *) echo "usage: $0 [--frames N] [--first-frame-runs K]" >&2; exit 2 ;;
  esac
done
marevia="${MAREVIA_BIN:-$root/build/linux/platform/linux/marevia}"
atlantis=/usr/libexec/xscreensaver/atlantis
delay_us=10000   # atlantis -delay, in microseconds: our Sleep(10)
width=600 height=400

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }
need=()
[ -x "$atlantis" ] || need+=(xscreensaver-gl-extra)
[ -x /usr/bin/time ] || need+=(time)
command -v Xvfb >/dev/null || need+=(xvfb)
command -v cc >/dev/null || need+=(gcc libc6-dev)
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${need[@]}" >/dev/null
fi
if [ ! -x "$marevia" ]; then
  echo "no marevia program at $marevia (build it, or set MAREVIA_BIN)" >&2
  exit 1
fi

work="$(mktemp -d)"
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cc -O2 -shared -fPIC -o "$work/swap_counter.so" "$here/swap_counter.c" -ldl

# One screen for both programs.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"

now() { date +%s.%N; }
# GNU time's figures: user system maxrss_kb
timefmt='%U %S %M'

# marevia: exactly $frames presented frames.
t0=$(now)
MAREVIA_TEST_FRAMES="$frames" /usr/bin/time -o "$work/m.time" -f "$timefmt" \
  "$marevia" /t >/dev/null 2>"$work/m.err"
t1=$(now)
m_wall=$(echo "$t1 - $t0" | bc -l)
read -r m_user m_sys m_rss < <(tail -n 1 "$work/m.time")
m_frames=$frames

# atlantis: the same wall time, its swaps counted.
t0=$(now)
/usr/bin/time -o "$work/a.time" -f "$timefmt" timeout -s TERM "$m_wall" \
  env SWAP_COUNTER_OUT="$work/a.count" LD_PRELOAD="$work/swap_counter.so" \
  "$atlantis" -window -geometry "${width}x${height}" -delay "$delay_us" \
  >/dev/null 2>"$work/a.err" || true
t1=$(now)
a_wall=$(echo "$t1 - $t0" | bc -l)
read -r a_user a_sys a_rss < <(tail -n 1 "$work/a.time")
a_line=$(tr -d '\0' <"$work/a.count")
a_frames=$(sed -n 's/.*frames=\([0-9]*\).*/\1/p' <<<"$a_line")
a_first=$(sed -n 's/.*first_ms=\([0-9.]*\).*/\1/p' <<<"$a_line")
if [ -z "$a_frames" ] || [ "$a_frames" = 0 ]; then
  echo "atlantis presented no frame (see $work/a.err)" >&2
  cat "$work/a.err" >&2
  exit 1
fi

# marevia's start to first presented frame, over a few one-frame runs.
firsts=()
for _ in $(seq "$first_runs"); do
  MAREVIA_TEST_FRAMES=1 MAREVIA_REPORT_FIRST_FRAME=1 "$marevia" /t >/dev/null 2>"$work/f.err"
  ms=$(sed -n 's/.*process age \([0-9.]*\) ms.*/\1/p' "$work/f.err")
  firsts+=("$ms")
done
first_sorted=($(printf '%s\n' "${firsts[@]}" | sort -n))
first_median=${first_sorted[$((${#first_sorted[@]} / 2))]}

calc() { printf "%.${2:-2}f" "$(echo "$1" | bc -l)"; }
m_fps=$(calc "$m_frames / $m_wall" 1)
a_fps=$(calc "$a_frames / $a_wall" 1)
m_cpu=$(calc "($m_user + $m_sys) / $m_frames * 1000" 2)
a_cpu=$(calc "($a_user + $a_sys) / $a_frames * 1000" 2)
m_mb=$(calc "$m_rss / 1024" 1)
a_mb=$(calc "$a_rss / 1024" 1)

renderer=unknown
command -v glxinfo >/dev/null && renderer="$(glxinfo -B 2>/dev/null | sed -n 's/.*renderer string: //p')"
echo "Same Xvfb screen ($DISPLAY, 1280x1024x24), ${width}x${height} windows, $(nproc) CPUs," \
  "renderer: $renderer, LP_NUM_THREADS=${LP_NUM_THREADS-unset}"
echo "marevia /t: $m_frames frames (exact); atlantis -window -delay $delay_us: frames counted" \
  "from its buffer swaps"
printf '%-28s %12s %12s %10s\n' "" "marevia /t" "atlantis" "ratio m/a"
printf '%-28s %12s %12s %10s\n' "wall time (s)" "$(calc "$m_wall")" "$(calc "$a_wall")" ""
printf '%-28s %12s %12s %10s\n' "presented frames" "$m_frames" "$a_frames" ""
printf '%-28s %12s %12s %10s\n' "frames per second" "$m_fps" "$a_fps" "$(calc "$m_fps / $a_fps")"
printf '%-28s %12s %12s %10s\n' "CPU user+sys (s)" "$(calc "$m_user + $m_sys")" \
  "$(calc "$a_user + $a_sys")" ""
printf '%-28s %12s %12s %10s\n' "CPU ms per presented frame" "$m_cpu" "$a_cpu" \
  "$(calc "$m_cpu / $a_cpu")"
printf '%-28s %12s %12s %10s\n' "peak RSS (MB)" "$m_mb" "$a_mb" "$(calc "$m_mb / $a_mb")"
printf '%-28s %12s %12s %10s\n' "start to first frame (ms)" "$first_median" "$a_first" ""
echo "start to first frame: marevia, median of $first_runs one-frame runs (MAREVIA_REPORT_FIRST_FRAME," \
  "process age: ${firsts[*]}); atlantis, its first swap in the run above"
echo "targets: CPU per frame <= atlantis' ($(calc "$m_cpu / $a_cpu") x), peak RSS < 60 MB ($m_mb)," \
  "first frame < 250 ms ($first_median)"
