#!/usr/bin/env bash
# "Marevia 3D.scr /s" on the whole Xvfb screen: the scene fills it; the
# sixth distinct mouse position ends the saver and the fifth does not; a key
# ends it; Alt or F10 alone (system keys) and Alt+F4 (the close command,
# swallowed) do not, a click does; another
# application becoming active ends it. The first position the saver sees is
# usually where the pointer rests: Wine reports it when the full-screen window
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

# The saver reports every input message once it has handled it
# (MAREVIA_REPORT_INPUT): "Marevia 3D: input WHAT, positions N, running|ending".
reports() { grep -a "^Marevia 3D: input " "$err"; }
# seen WHAT: the saver has handled WHAT ("mouse 160,120", "system key 0x12"), or it is gone.
seen() { grep -aq "^Marevia 3D: input $1," "$err" || gone $pid; }
# The distinct positions the saver has counted so far.
counted() { reports | awk -F', ' '$1 ~ /input mouse/ { n = $2 } END { sub(/positions /, "", n); print n + 0 }'; }
ending() { reports | grep -q ', ending$'; }
show_reports() { echo "the saver handled:"; reports | sed 's/^Marevia 3D: input /  /'; }

start_saver() {
  xdotool mousemove $(( sw - 50 )) $(( sh - 50 ))
  : >"$err"
  MAREVIA_REPORT_FIRST_FRAME=1 MAREVIA_REPORT_INPUT=1 "$emulator" "$scr" /s 2>"$err" &
  pid=$!
  wait_until 90 saver_ready $pid "$err" && alive $pid || { fail "no first frame"; cat "$err"; }
  wait_until 90 saver_active && alive $pid || fail "the saver's window never became the foreground"
}

# 1. The picture, then the mouse.
start_saver
if alive $pid; then
  wait_until 60 fills_screen "$shotfile" "$sw" "$sh" || fail "the scene does not fill the ${sw}x${sh} screen"
  echo "screenshot: $shotfile"
  # One fresh position at a time, each until the saver has handled it: a busy
  # saver reads moves late and the system keeps only the last it has not read
  # (Windows does too), so a move it never reports was merged into a later one.
  # Xvfb starts with the pointer at the screen's centre: a position it had.
  made="$(( sw / 2 )),$(( sh / 2 )) $(( sw - 50 )),$(( sh - 50 ))"
  i=0
  while alive $pid && [ "$(counted)" -lt 5 ] && [ $i -lt 12 ]; do
    i=$(( i + 1 ))
    xdotool mousemove $(( 100 + 60 * i )) $(( 80 + 40 * i ))
    made="$made $(( 100 + 60 * i )),$(( 80 + 40 * i ))"
    wait_until 10 seen "mouse $(( 100 + 60 * i )),$(( 80 + 40 * i ))" || true
  done
  # Every position counted is one the pointer had.
  for p in $(reports | sed -n 's/^Marevia 3D: input mouse \([-0-9]*,[-0-9]*\),.*/\1/p'); do
    case " $made " in *" $p "*) ;; *) fail "the saver saw the pointer at $p, where it never was" ;; esac
  done
  if [ "$(counted)" = 5 ] && ! ending && alive $pid; then
    echo "five distinct positions: still running"
  else
    fail "five distinct positions: counted $(counted), $(ending && echo ending || echo running)"
    show_reports
  fi
  # The sixth; again a later one if it was merged.
  moves=0
  until ending || gone $pid || [ $moves -ge 6 ]; do
    xdotool mousemove $(( 700 - 40 * moves )) $(( 500 - 30 * moves ))
    moves=$(( moves + 1 ))
    wait_until 10 seen "mouse $(( 740 - 40 * moves )),$(( 530 - 30 * moves ))" || true
  done
  finish $pid 30; code=$?
  if [ $code = 0 ] && [ "$(counted)" = 6 ] && ending; then
    echo "sixth position: ended (0) after $moves more"
  else
    fail "sixth position: exit $code, counted $(counted)"
    show_reports
  fi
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
  # Each until the saver has handled it: a key sent before Wine gives the
  # window the keyboard goes elsewhere. Alt+F4 arrives as the close command.
  for k in "alt:system key 0x12" "F10:system key 0x79" "alt+F4:system command 0xf060"; do
    n=0
    until seen "${k#*:}" || [ $n -ge 30 ]; do
      xdotool key "${k%%:*}"
      n=$(( n + 1 ))
      wait_until 1 seen "${k#*:}" || true
    done
  done
  if ! ending && alive $pid; then
    echo "Alt, F10, Alt+F4: still running"
  else
    fail "ended on Alt, F10 or Alt+F4"
    show_reports
  fi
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
