#!/usr/bin/env bash
# "Marevia 3D.scr /s" on the whole Xvfb screen: the scene fills it; the
# sixth distinct mouse position ends the saver and the fifth does not; a key
# ends it. The first position the saver sees is where the pointer rests:
# Wine reports it when the full-screen window appears under the pointer.
set -uo pipefail
emulator=$1 scr=$2 dir=$3
. "$(dirname "$0")/run_lib.sh"
status=0
err="$dir/win32_fullscreen.err"
shotfile="$dir/win32_fullscreen.png"
read -r sw sh < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')

# Every cell of a 4 x 4 grid over the screen shows something (none black),
# and the whole picture is not flat.
fills_screen() {
  shot "$shotfile" || return 1
  local cw=$(( sw / 4 )) ch=$(( sh / 4 )) x y m
  for x in 0 1 2 3; do
    for y in 0 1 2 3; do
      m=$(convert "$shotfile" -crop "${cw}x${ch}+$(( x * cw ))+$(( y * ch ))" +repage \
            -format '%[fx:mean]' info:)
      awk -v m="$m" 'BEGIN { exit !(m > 0.08) }' || return 1
    done
  done
  awk -v s="$(convert "$shotfile" -format '%[fx:standard_deviation]' info:)" \
    'BEGIN { exit !(s > 0.05) }'
}

start_saver() {
  xdotool mousemove $(( sw - 50 )) $(( sh - 50 ))
  : >"$err"
  MAREVIA_REPORT_FIRST_FRAME=1 "$emulator" "$scr" /s 2>"$err" &
  pid=$!
  wait_until 90 saver_ready $pid "$err" && alive $pid || { fail "no first frame"; cat "$err"; }
}

# 1. The picture, then the mouse.
start_saver
if alive $pid; then
  wait_until 60 fills_screen || fail "the scene does not fill the ${sw}x${sh} screen"
  echo "screenshot: $shotfile"
  for i in 1 2 3 4; do
    xdotool mousemove $(( 100 + 60 * i )) $(( 80 + 40 * i ))
    sleep 0.3
  done
  sleep 2
  alive $pid && echo "five distinct positions: still running" ||
    fail "ended after five distinct positions"
  xdotool mousemove 700 500
  finish $pid 30; code=$?
  [ $code = 0 ] && echo "sixth position: ended (0)" || fail "sixth position: exit $code"
fi

# 2. A key.
start_saver
if alive $pid; then
  sleep 0.5
  xdotool key space
  finish $pid 30; code=$?
  [ $code = 0 ] && echo "key: ended (0)" || fail "key: exit $code"
fi
exit $status
