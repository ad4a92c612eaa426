#!/usr/bin/env bash
# "Marevia 3D.scr /s" on the whole Xvfb screen: the scene fills it; the
# sixth distinct mouse position ends the saver and the fifth does not; a key
# ends it; Alt or F10 alone (system keys) and Alt+F4 (the close command,
# swallowed) do not, a click does; another
# application becoming active ends it. The first position the saver sees is
# where the pointer rests: Wine reports it when the full-screen window
# appears under the pointer.
set -uo pipefail
emulator=$1 scr=$2 dir=$3 host=$4
. "$(dirname "$0")/run_lib.sh"
status=0
err="$dir/win32_fullscreen.err"
shotfile="$dir/win32_fullscreen.png"
read -r sw sh < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')

# The saver's window is the foreground window: a busy Wine activates it late,
# and input sent before then (or the activation itself) reaches it otherwise.
saver_active() { "$emulator" "$host" foreground "Marevia 3D Screensaver" 2>/dev/null || gone $pid; }

start_saver() {
  xdotool mousemove $(( sw - 50 )) $(( sh - 50 ))
  : >"$err"
  MAREVIA_REPORT_FIRST_FRAME=1 "$emulator" "$scr" /s 2>"$err" &
  pid=$!
  wait_until 90 saver_ready $pid "$err" && alive $pid || { fail "no first frame"; cat "$err"; }
  wait_until 90 saver_active && alive $pid || fail "the saver's window never became the foreground"
}

# 1. The picture, then the mouse.
start_saver
if alive $pid; then
  wait_until 60 fills_screen "$shotfile" "$sw" "$sh" || fail "the scene does not fill the ${sw}x${sh} screen"
  echo "screenshot: $shotfile"
  for i in 1 2 3 4; do
    xdotool mousemove $(( 100 + 60 * i )) $(( 80 + 40 * i ))
    sleep 0.3
  done
  # Nothing to wait for: two seconds to see that five positions do not end it.
  sleep 2
  alive $pid && echo "five distinct positions: still running" ||
    fail "ended after five distinct positions"
  # A busy saver reads moves late, and the system keeps only the last of
  # those it has not read (Windows does too): if one of the five was merged,
  # the sixth is a later one. One more position at a time until it ends.
  moves=0
  until gone $pid || [ $moves -ge 6 ]; do
    xdotool mousemove $(( 700 - 40 * moves )) $(( 500 - 30 * moves ))
    moves=$(( moves + 1 ))
    wait_until 10 gone $pid || true
  done
  finish $pid 30; code=$?
  [ $code = 0 ] && echo "sixth position: ended (0) after $moves more" || fail "sixth position: exit $code"
fi

# 2. A key.
start_saver
if alive $pid; then
  # A key sent before Wine gives the window the keyboard goes elsewhere (X
  # has no focus of its own to wait for here): space again until it ends.
  keys=0
  until gone $pid || [ $keys -ge 30 ]; do
    xdotool key space
    keys=$(( keys + 1 ))
    wait_until 1 gone $pid || true
  done
  finish $pid 30; code=$?
  [ $code = 0 ] && echo "key: ended (0)" || fail "key: exit $code"
fi
# 3. System keys alone, then a click.
start_saver
if alive $pid; then
  xdotool key alt
  sleep 0.3
  xdotool key F10
  sleep 0.3
  xdotool key alt+F4
  # Nothing to wait for: two seconds to see that they do not end it.
  sleep 2
  alive $pid && echo "Alt, F10, Alt+F4: still running" || fail "ended on Alt, F10 or Alt+F4"
  # Not closed either: the window is still there.
  saver_window_shown && echo "Alt+F4: the window stays" || fail "Alt+F4 closed the window"
  xdotool click 1
  finish $pid 30; code=$?
  [ $code = 0 ] && echo "click: ended (0)" || fail "click: exit $code"
fi

# 4. Another application becomes active.
start_saver
if alive $pid; then
  "$emulator" "$host" activate
  finish $pid 30; code=$?
  [ $code = 0 ] && echo "loss of activation: ended (0)" || fail "loss of activation: exit $code"
fi
exit $status
