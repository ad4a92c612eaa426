#!/usr/bin/env bash
# Whole-process comparison of three programs on one Xvfb screen, interleaved
# over several rounds at each size:
#   ours      marevia (the OpenGL device)
#   wine      "Marevia 3D.scr" under Wine (Wine's own Direct3D 8 on the same GL)
#   atlantis  xscreensaver's atlantis -delay 10000 (the figure users compare against)
# For each: CPU ms (user + system, all threads) per presented frame, presented
# frames per second, peak resident memory, and start to first presented frame;
# medians over the rounds with their range, and the ratios ours/wine and
# ours/atlantis taken from the medians.
#
#   bench/process/compare_peers.sh [--frames N] [--rounds R] [--sizes "600x400 1920x1080"]
#                                  [--skip wine|atlantis]
#
#   MAREVIA_BIN       default build/linux/platform/linux/marevia
#   MAREVIA_SCR       default build/windows/platform/win32/Marevia 3D.scr
#   MAREVIA_WINEPREFIX  Wine prefix (scripts/wine-run creates it on first use)
#   LP_NUM_THREADS    passed through to every program when set
#
# 600x400 is the test window (/t; atlantis -window -geometry 600x400). Any other
# size is a screen of exactly that size, full screen (/s; atlantis -root); a
# program that presents nothing there (a build without that mode) shows n/a.
# marevia and the .scr stop after exactly N presented frames
# (MAREVIA_TEST_FRAMES); atlantis runs for the wall time ours took. Frames and
# the first frame's time come from swap_counter.c, preloaded, where the program's
# swaps reach it; both builds of ours also report their first frame themselves
# (MAREVIA_REPORT_FIRST_FRAME, the process's age: Wine's start included).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
frames=200 rounds=3 sizes="600x400 1920x1080" skip="" wine_start=0
while [ $# -gt 0 ]; do
  case "$1" in
    --frames) frames="$2"; shift 2 ;;
    --rounds) rounds="$2"; shift 2 ;;
    --sizes) sizes="$2"; shift 2 ;;
    --skip) skip="$skip $2"; shift 2 ;;
    *) echo "usage: $0 [--frames N] [--rounds R] [--sizes \"WxH ...\"] [--skip wine|atlantis]" >&2
       exit 2 ;;
  esac
done
marevia="${MAREVIA_BIN:-$root/build/linux/platform/linux/marevia}"
scr="${MAREVIA_SCR:-$root/build/windows/platform/win32/Marevia 3D.scr}"
export MAREVIA_WINEPREFIX="${MAREVIA_WINEPREFIX:-$HOME/.cache/marevia/wineprefix-bench}"
atlantis=/usr/libexec/xscreensaver/atlantis
delay_us=10000   # atlantis -delay in microseconds: our frame loop's Sleep(10)

missing=()
# A peer left out need not be installed.
[[ " $skip " == *" atlantis "* ]] || [ -x "$atlantis" ] || missing+=(xscreensaver-gl-extra)
[ -x /usr/bin/time ] || missing+=(time)
command -v Xvfb >/dev/null || missing+=(xvfb)
command -v cc >/dev/null || missing+=(gcc)
command -v bc >/dev/null || missing+=(bc)
command -v wine64 >/dev/null || command -v wine >/dev/null || missing+=(wine64)
if [ ${#missing[@]} -gt 0 ]; then
  echo "missing: ${missing[*]}; install with" >&2
  echo "  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
[ -x "$marevia" ] || { echo "no marevia at $marevia (cmake --build --preset linux)" >&2; exit 1; }
if [[ " $skip " != *" wine "* ]] && [ ! -f "$scr" ]; then
  echo "no Windows build at $scr (cmake --preset windows && cmake --build --preset windows)," \
    "or --skip wine" >&2
  exit 1
fi

work="$(mktemp -d)"
xvfb_pid=
stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
  fi
}
cleanup() {
  WINEPREFIX="$MAREVIA_WINEPREFIX" wineserver -k 2>/dev/null || true
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
cc -O2 -shared -fPIC -o "$work/swap_counter.so" "$here/swap_counter.c" -ldl

start_xvfb() {
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(cat "$work/display")"
}

now() { date +%s.%N; }
calc() { printf "%.${2:-2}f" "$(echo "$1" | bc -l)"; }
# One run: writes "cpu_ms fps rss_mb first_ms" (n/a where unknown) to $work/row.
#   run NAME WALL_LIMIT COMMAND...
run() {
  local name=$1 limit=$2
  shift 2
  rm -f "$work/$name.count" "$work/$name.time" "$work/$name.err"
  local t0 t1
  t0=$(now)
  /usr/bin/time -o "$work/$name.time" -f '%U %S %M' timeout -s TERM "$limit" \
    env SWAP_COUNTER_OUT="$work/$name.count" LD_PRELOAD="$work/swap_counter.so" "$@" \
    >/dev/null 2>"$work/$name.err" || true
  t1=$(now)
  local wall user sys rss
  wall=$(echo "$t1 - $t0" | bc -l)
  read -r user sys rss < <(grep -E '^[0-9.]+ [0-9.]+ [0-9]+$' "$work/$name.time" | tail -n 1)
  local counted first
  counted=$(tr -d '\0' <"$work/$name.count" 2>/dev/null | sed -n 's/.*frames=\([0-9]*\).*/\1/p')
  first=$(tr -d '\0' <"$work/$name.count" 2>/dev/null | sed -n 's/.*first_ms=\([0-9.]*\).*/\1/p')
  local own
  own=$(sed -n 's/.*process age \([0-9.]*\) ms.*/\1/p' "$work/$name.err" | head -n 1)
  [ -n "$own" ] && first=$own
  local n=${counted:-0}
  last_valid=1
  # The two builds of ours end after exactly $frames frames, each after the
  # frame loop's Sleep(10): a run shorter than that (beyond Wine's own start)
  # presented nothing (a mode this build does not have).
  if [ "$name" != atlantis ] && [ -z "$counted" ]; then
    n=$frames
    local overhead=0
    [ "$name" = wine ] && overhead=$wine_start
    if awk -v w="$wall" -v o="$overhead" -v f="$frames" 'BEGIN { exit !(w - o < f * 0.01) }'; then
      n=0
    fi
  fi
  last_wall=$wall
  if [ "$n" = 0 ] || [ -z "$user" ]; then
    last_valid=0
    echo "n/a n/a n/a n/a" >"$work/row"
    return
  fi
  echo "$(calc "($user + $sys) / $n * 1000") $(calc "$n / $wall" 1) $(calc "$rss / 1024" 1)" \
    "${first:-n/a}" >"$work/row"
}

median() {  # median and range of numbers, "n/a" ignored
  local v
  v=$(printf '%s\n' "$@" | grep -v 'n/a' | sort -n || true)
  [ -z "$v" ] && { echo "n/a"; return; }
  local count mid lo hi
  count=$(wc -l <<<"$v")
  mid=$(sed -n "$(( (count + 1) / 2 ))p" <<<"$v")
  lo=$(head -n 1 <<<"$v")
  hi=$(tail -n 1 <<<"$v")
  echo "$mid $lo $hi"
}

ratio() {
  if [ "$1" = n/a ] || [ "$2" = n/a ]; then echo n/a; else calc "$1 / $2"; fi
}

renderer() {
  command -v glxinfo >/dev/null || { echo "unknown (glxinfo: Debian mesa-utils)"; return; }
  glxinfo -B 2>/dev/null | sed -n 's/.*renderer string: //p'
}

for size in $sizes; do
  w=${size%x*} h=${size#*x}
  if [ "$size" = 600x400 ]; then
    start_xvfb 1280x1024
    ours_cmd=("$marevia" /t)
    wine_cmd=(bash "$root/scripts/wine-run" "$scr" /t)
    atl_args=(-window -geometry "${w}x${h}")
  else
    start_xvfb "$size"
    ours_cmd=("$marevia" /s)
    wine_cmd=(bash "$root/scripts/wine-run" "$scr" /s)
    atl_args=(-root)
  fi
  if [[ " $skip " != *" wine "* ]]; then
    # One persistent server for the whole size: runs do not pay its start.
    WINEPREFIX="$MAREVIA_WINEPREFIX" bash "$root/scripts/wine-run" cmd /c exit >/dev/null 2>&1 || true
    WINEPREFIX="$MAREVIA_WINEPREFIX" wineserver -p 2>/dev/null || true
    # What starting a Windows program costs here, frames aside.
    t0=$(now)
    bash "$root/scripts/wine-run" cmd /c exit >/dev/null 2>&1 || true
    wine_start=$(echo "$(now) - $t0" | bc -l)
  fi
  declare -A col=()
  for r in $(seq "$rounds"); do
    # Rotate who goes first, so no program always runs on a cooler machine.
    order=(ours wine atlantis)
    for _ in $(seq $(( (r - 1) % 3 ))); do order=("${order[@]:1}" "${order[0]}"); done
    ours_wall=""
    for who in "${order[@]}"; do
      [[ " $skip " == *" $who "* ]] && continue
      case $who in
        ours)
          MAREVIA_TEST_FRAMES=$frames MAREVIA_REPORT_FIRST_FRAME=1 run ours 600 "${ours_cmd[@]}"
          [ "$last_valid" = 1 ] && ours_wall=$last_wall ;;
        wine)
          MAREVIA_TEST_FRAMES=$frames MAREVIA_REPORT_FIRST_FRAME=1 run wine 600 "${wine_cmd[@]}" ;;
        atlantis)
          # As long as ours ran (10 s when ours has not run yet this round or
          # presented nothing).
          run atlantis "${ours_wall:-10}" "$atlantis" "${atl_args[@]}" -delay "$delay_us" ;;
      esac
      read -r c f m s <"$work/row"
      col[$who.cpu]+=" $c"; col[$who.fps]+=" $f"; col[$who.rss]+=" $m"; col[$who.first]+=" $s"
    done
  done
  echo
  echo "== $size: $rounds rounds of $frames frames, $(nproc) CPUs, renderer $(renderer)," \
    "LP_NUM_THREADS=${LP_NUM_THREADS-unset}; $([ "$size" = 600x400 ] && echo "test window /t" ||
    echo "full screen /s, atlantis -root")"
  printf '%-26s %-20s %-20s %-20s %9s %9s\n' "" "ours" "wine" "atlantis" "ours/wine" "ours/atl"
  for metric in cpu fps rss first; do
    case $metric in
      cpu) label="CPU ms / presented frame" ;;
      fps) label="frames per second" ;;
      rss) label="peak RSS (MB)" ;;
      first) label="start to first frame ms" ;;
    esac
    cells=() meds=()
    for who in ours wine atlantis; do
      read -r med lo hi <<<"$(median ${col[$who.$metric]:-n/a})"
      meds+=("$med")
      if [ "$med" = n/a ]; then cells+=("n/a"); else cells+=("$med ($lo-$hi)"); fi
    done
    printf '%-26s %-20s %-20s %-20s %9s %9s\n' "$label" "${cells[@]}" \
      "$(ratio "${meds[0]}" "${meds[1]}")" "$(ratio "${meds[0]}" "${meds[2]}")"
    [ "$metric" = cpu ] && cpu_ratio=$(ratio "${meds[0]}" "${meds[1]}")
    [ "$metric" = rss ] && rss_ours=${meds[0]}
    [ "$metric" = first ] && first_ours=${meds[0]}
  done
  echo "targets: CPU/frame <= 0.6 x wine (${cpu_ratio:-n/a}), peak RSS <= 100 MB (${rss_ours:-n/a})," \
    "first frame < 250 ms (${first_ours:-n/a})"
  unset col
  if [[ " $skip " != *" wine "* ]]; then
    WINEPREFIX="$MAREVIA_WINEPREFIX" wineserver -k 2>/dev/null || true
  fi
  stop_xvfb
done
echo
echo "rerun: $0 --frames $frames --rounds $rounds --sizes \"$sizes\"${skip:+ --skip$skip}"
