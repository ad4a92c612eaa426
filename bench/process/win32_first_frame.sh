#!/usr/bin/env bash
# Start to first presented frame of "Marevia 3D.scr" under Wine on Xvfb,
# full screen (/s) and test window (/t) runs interleaved, one frame each
# (MAREVIA_TEST_FRAMES=1, MAREVIA_REPORT_FIRST_FRAME=1). Three figures per run:
#   winmain  ms from WinMain to the first Present returning
#   process  ms from the creation of the Windows process (what Wine's loader
#            did before WinMain is included)
#   launch   ms from starting `wine` to the report appearing (adds Wine's own
#            start-up; polled every 5 ms)
#
#   bench/process/win32_first_frame.sh [--runs K] [--size WxH]
#   MAREVIA_SCR  the program (default: build/windows/platform/win32/Marevia 3D.scr)
#   MAREVIA_WINEPREFIX  the Wine prefix (as scripts/wine-run)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
runs=7 size=1024x768
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --size) size="$2"; shift 2 ;;
    *) echo "usage: $0 [--runs K] [--size WxH]" >&2; exit 2 ;;
  esac
done
scr="${MAREVIA_SCR:-$root/build/windows/platform/win32/Marevia 3D.scr}"
[ -f "$scr" ] || { echo "no program at $scr (build the windows preset)" >&2; exit 1; }

if [ -z "${MAREVIA_BENCH_IN_XVFB:-}" ]; then
  export MAREVIA_BENCH_IN_XVFB=1
  exec "$(dirname "$0")/../../scripts/with-xvfb" -s "-screen 0 ${size}x24" bash "$0" --runs "$runs" --size "$size"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Wine's server and prefix warm, as for every later start of a saver.
MAREVIA_TEST_FRAMES=1 "$root/scripts/wine-run" "$scr" /t >/dev/null 2>&1 || true

one_run() {  # mode -> "winmain process launch"
  local err="$work/err" t0 t1
  : >"$err"
  t0=$(now_ms)
  MAREVIA_TEST_FRAMES=1 MAREVIA_REPORT_FIRST_FRAME=1 "$root/scripts/wine-run" "$scr" "$1" \
    >/dev/null 2>"$err" &
  local pid=$!
  until grep -q "first frame presented" "$err"; do
    kill -0 $pid 2>/dev/null || break
    sleep 0.005
  done
  t1=$(now_ms)
  wait $pid || true
  local w p
  w=$(sed -n 's/.*presented \([0-9.]*\) ms after WinMain.*/\1/p' "$err")
  p=$(sed -n 's/.*process age \([0-9]*\) ms.*/\1/p' "$err")
  [ -n "$w" ] || { echo "no report from $1: $(cat "$err")" >&2; return 1; }
  echo "$w $p $(( t1 - t0 ))"
}

declare -A winmain process launch
for i in $(seq "$runs"); do
  for mode in /s /t; do
    read -r w p l < <(one_run "$mode")
    winmain[$mode]+="$w "
    process[$mode]+="$p "
    launch[$mode]+="$l "
  done
done

median() { tr ' ' '\n' | grep -v '^$' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "Marevia 3D.scr, first presented frame, ${size} Xvfb, $runs runs each (median; all runs)"
for mode in /s /t; do
  printf '%-3s winmain %6s ms  process %5s ms  launch %5s ms   [%s| %s| %s]\n' "$mode" \
    "$(median <<<"${winmain[$mode]}")" "$(median <<<"${process[$mode]}")" \
    "$(median <<<"${launch[$mode]}")" "${winmain[$mode]}" "${process[$mode]}" "${launch[$mode]}"
done
