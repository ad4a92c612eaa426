# Shared by the run-mode scripts: polling with timeouts (a loaded machine
# is slow, never wrong), screenshots and the saver's process.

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
