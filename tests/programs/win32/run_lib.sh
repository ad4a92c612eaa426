# Shared by the run-mode scripts: polling with timeouts (a loaded machine
# is slow, never wrong), screenshots and the saver's process.

# on_own_display SCREEN PREFIX_SUFFIX SCRIPT ARGS...: runs the script again on
# an X server of its own (Wine's desktop belongs to one display) with a Wine
# prefix of its own; returns at once when that is where it runs.
on_own_display() {
  local screen=$1 suffix=$2
  shift 2
  [ -n "${MAREVIA_ON_OWN_DISPLAY:-}" ] && return 0
  export MAREVIA_ON_OWN_DISPLAY=1
  export MAREVIA_WINEPREFIX="${MAREVIA_WINEPREFIX:-${MAREVIA_CACHE:-$HOME/.cache/marevia}/wineprefix}-$suffix"
  exec "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/with-xvfb" -s "-screen 0 $screen" bash "$@"
}

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# wait_until SECONDS COMMAND...: true once COMMAND succeeds, false at the timeout.
wait_until() {
  local end=$(( $(now_ms) + $1 * 1000 )); shift
  until "$@"; do
    [ "$(now_ms)" -ge "$end" ] && return 1
    sleep 0.1
  done
}

alive() { kill -0 "$1" 2>/dev/null; }
gone() { ! kill -0 "$1" 2>/dev/null; }

# The saver reports its first presented frame on stderr (MAREVIA_REPORT_FIRST_FRAME).
first_frame_in() { grep -q "first frame presented" "$1"; }
# saver_ready PID ERRFILE: the first frame is out, or the saver died (false).
saver_ready() { first_frame_in "$2" || gone "$1"; }

# The window title of the saver appears in the X window tree.
saver_window_shown() { xwininfo -root -tree 2>/dev/null | grep -q '"Marevia 3D Screensaver"'; }

shot() { import -window root "$1" 2>/dev/null; }

# fills_screen SHOTFILE WIDTH HEIGHT: a screenshot where every cell of a 4 x 4
# grid over the screen shows something (none black) and the whole picture is
# not flat.
fills_screen() {
  local shotfile=$1 sw=$2 sh=$3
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

# finish PID SECONDS: waits for the end; prints and returns the exit code
# (99 and a kill when it is still running).
finish() {
  if wait_until "$2" gone "$1"; then
    local code=0
    wait "$1" || code=$?
    return $code
  fi
  kill "$1" 2>/dev/null
  wait "$1" 2>/dev/null
  return 99
}

fail() { echo "FAIL: $*"; status=1; }
