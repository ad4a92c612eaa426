#!/usr/bin/env bash
# The Linux program in its run modes on its own Xvfb server, one case per
# call:  run_modes.sh CASE MAREVIA WINDOW_HELPER OUT_DIR [MONITOR_HELPER]
# Screenshots (import -window root) are left in OUT_DIR/CASE for a look.
# Every wait polls with a generous deadline: the machine may be loaded.
set -uo pipefail

case_name="$1"; marevia="$2"; helper="$3"; out="$4/$case_name"; monitors="${5:-}"
seam_figure="$(dirname "$0")/../packaging/seam_figure.py"

# Each case on a fresh server; screens as the case needs them.
screens_for() {
  case "$1" in
    two_screens) echo "-screen 0 1024x768x24 -screen 1 800x600x24" ;;
    screen_4k) echo "-screen 0 3840x2160x24" ;;
    screen_ultrawide) echo "-screen 0 3440x1440x24" ;;
    two_monitors) echo "-screen 0 2560x1024x24" ;;
    second_instance) echo "-screen 0 1280x480x24" ;;
    *) echo "-screen 0 1024x768x24" ;;
  esac
}
if [ -z "${RUN_MODES_INNER:-}" ]; then
  export RUN_MODES_INNER=1
  # Each case on a server of its own, which picks a free display number
  # itself: cases, and other checkouts' runs, start side by side.
  # An X server that goes away under the program (status 3) is the
  # machine's trouble, not the program's: one more try on a new server.
  for attempt in 1 2; do
    mkdir -p "$out"
    rm -rf "${out:?}"/*
    "$(dirname "$0")/../../../scripts/with-xvfb" -e "$4/$case_name.xvfb.txt" -s "$(screens_for "$case_name")" \
      bash "$0" "$@" \
      2>"$4/$case_name.stderr"
    status=$?
    cat "$4/$case_name.stderr" >&2
    [ "$status" = 3 ] || exit "$status"
    echo "[$case_name] the X server went away; once more" >&2
  done
  exit 1
fi

log="$out/stderr.txt"
fail() {
  echo "FAIL [$case_name]: $*" >&2
  [ -f "$log" ] && sed 's/^/  saver: /' "$log" >&2
  [ -f "$log" ] && grep -qE "XIO: *fatal IO error|cannot open the X display" "$log" && exit 3
  exit 1
}
say() { echo "[$case_name] $*"; }
export MAREVIA_REPORT_FIRST_FRAME=1 MAREVIA_REPORT_BACK_BUFFER=1
# Settings of the run stay in the case's folder.
export XDG_CONFIG_HOME="$out/config" XDG_STATE_HOME="$out/state" HOME="$out"

# Waits until FILE has COUNT lines matching PATTERN (default 1), or fails.
wait_for() {
  local pattern="$1" file="$2" count="${3:-1}" deadline=$((SECONDS + 120))
  local n
  while n="$(grep -c -- "$pattern" "$file" 2>/dev/null)"; [ "${n:-0}" -lt "$count" ]; do
    [ $SECONDS -lt $deadline ] || fail "no \"$pattern\" after 120 s"
    [ -z "${pid:-}" ] || kill -0 "$pid" 2>/dev/null || fail "the saver ended early"
    sleep 0.1
  done
}

# Waits for the saver to end with the given status. The saver runs at the
# lowest priority: with every core busy its frames come slowly.
expect_end_by() {
  local deadline=$((SECONDS + 90))
  while kill -0 "$pid" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || { kill -KILL "$pid"; fail "still running 90 s after $1"; }
    sleep 0.1
  done
  wait "$pid"; local rc=$?
  [ "$rc" = "$2" ] || fail "exit status $rc after $1, not $2"
  say "ended with status $rc after $1"
}

# Waits for the saver to end by itself; its exit status must be 0.
expect_clean_end() { expect_end_by "$1" 0; }
# Waits for the saver to end by the signal it was sent (after its cleanup),
# as xscreensaver's daemon expects of a hack it ends: status 128 + N.
expect_signal_end() { expect_end_by "SIG$1" $((128 + $(kill -l "$1"))); }

start_saver() {
  # Emptied here, not by the child's redirection: a wait that ran before the
  # child did would read the last run's lines.
  : >"$log"
  "$marevia" "$@" 2>>"$log" &
  pid=$!
}

start_helper() {  # start_helper W H [X Y]
  rm -f "$out/helper_id.txt"  # a second helper's id is not the first's
  "$helper" "$@" >"$out/helper_id.txt" &
  helper_pid=$!
  local deadline=$((SECONDS + 20))
  until [ -s "$out/helper_id.txt" ]; do
    [ $SECONDS -lt $deadline ] || fail "the test window did not appear"
    sleep 0.05
  done
  helper_id="$(head -1 "$out/helper_id.txt")"
}

# side_by_side_monitors W H: two RandR monitors of W x H on the one screen.
side_by_side_monitors() {
  [ -n "$monitors" ] || fail "no monitor helper given"
  "$monitors" LEFT "$1x$2+0+0" output RIGHT "$1x$2+$1+0" none >"$out/monitors.txt" ||
    fail "the monitors could not be set"
  say "monitors: $(tr '\n' ' ' <"$out/monitors.txt")"
}

# joined NAME SEAM_X: the two monitors show the two halves of one picture:
# the colour step across the seam is no larger than a few typical steps
# between neighbouring columns. Two centre views side by side measure about
# 80, the halves swapped about 150, two runs' moments 10 to 45. One process
# drawing both measures 1 to 3. Two processes present their frames at their
# own moments (on a machine loaded three times over, a frame of a few
# hundred milliseconds apart: the flickering caustics and shafts, the
# swaying plants differ) and keep water ripples of their own: the best of up
# to ten screenshots counts, and measures 2 to 5 there.
joined() {
  local name="$1" x="$2" figure best="" try
  for try in 1 2 3 4 5 6 7 8 9 10; do
    shot "$name-try"
    figure="$(python3 "$seam_figure" "$out/$name-try.png" x "$x")" || fail "no seam figure"
    if [ -z "$best" ] || awk -v f="${figure##* }" -v b="${best##* }" 'BEGIN { exit !(f < b) }'; then
      best=$figure
      mv "$out/$name-try.png" "$out/$name.png"
    fi
    awk -v f="${best##* }" 'BEGIN { exit !(f < 10) }' && break
    sleep 0.3
  done
  say "$name: $best"
  awk -v f="${best##* }" 'BEGIN { exit !(f < 10) }' || fail "$name does not join across the seam"
}

# A field of the scene record the saver's instances share.
shared_field() {
  xprop -root _MAREVIA_SHARED_SCENE 2>/dev/null | grep -o "$1[^\\]*" | head -n 1
}
shared_record() { shared_field members; }
# wait_for_members N: the record lists N instances (0: no record).
wait_for_members() {
  local deadline=$((SECONDS + 90)) want="$1" n
  while n="$(shared_record | wc -w)"; [ "$n" -gt 0 ] && n=$((n - 1)); [ "$n" != "$want" ]; do
    [ $SECONDS -lt $deadline ] || fail "the shared record lists $n instances, not $want"
    sleep 0.1
  done
}

# shot NAME [SCREEN]: a screenshot of a whole X screen.
shot() {
  local screen="${2:-0}"
  import -display "${DISPLAY%.*}.$screen" -window root "$out/$1.png" || fail "no screenshot"
}

# shows_scene NAME WxH+X+Y [SCREEN]: screenshots until the region shows the
# scene (drawn), for up to 60 s: a loaded machine draws its first frames late.
shows_scene() {
  local deadline=$((SECONDS + 60)) stats
  while :; do
    shot "$1" "${3:-0}"
    stats="$(convert "$out/$1.png" -crop "$2" +repage -format "%[fx:standard_deviation] %[fx:mean.b] %[fx:mean.r]" info:)"
    if awk -v s="$stats" 'BEGIN { split(s, v, " "); exit !(v[1] > 0.03 && v[2] > v[3] + 0.05) }'; then
      say "$1 $2 shows the scene ($stats)"
      return 0
    fi
    [ $SECONDS -lt $deadline ] || fail "$1 $2 does not show the scene after 60 s (sd, blue, red: $stats)"
    [ -z "${pid:-}" ] || kill -0 "$pid" 2>/dev/null || fail "the saver ended early"
    sleep 0.5
  done
}

# observe SECONDS: for checks that something does NOT happen (input that must
# not end the saver): nothing to wait for, so a short look.
observe() { sleep "$1"; }

# wait_for_dialog WHAT: the saver ($pid) shows its configuration dialog.
wait_for_dialog() {
  local deadline=$((SECONDS + 60))
  until xdotool search --onlyvisible --name "^Marevia 3D Screensaver$" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || fail "$1: no configuration dialog"
    kill -0 "$pid" 2>/dev/null || fail "$1: ended without a configuration dialog"
    sleep 0.2
  done
}
# as_user CMD... &: CMD in place of the background shell, as an unprivileged
# user when the tests run as root (a process limit binds no root process),
# with a home of its own in the case's folder and the display's authority
# readable to it ($! is CMD's pid).
test_uid=$((61000 + $$ % 4000))
as_user() {
  if [ "$(id -u)" != 0 ]; then exec "$@"; fi
  local home="$out/user" lib
  mkdir -p "$home/lib"
  [ -n "${XAUTHORITY:-}" ] && cp "$XAUTHORITY" "$home/xauth"
  # A library the program finds in root's home (the sanitized build's kept
  # copy of the driver) comes along where that user can read it.
  for lib in $(ldd "$marevia" | awk '$3 ~ "^/root/" { print $3 }'); do
    ln -sf "$(readlink -f "$lib")" "$home/lib/${lib##*/}"
  done
  # A user id of this run's own: a process limit counts every task of the
  # user, and other tests (or another checkout's run) start processes as
  # nobody at any moment.
  chown -R "$test_uid:$test_uid" "$home"
  exec setpriv --reuid="$test_uid" --regid="$test_uid" --clear-groups env HOME="$home" XDG_CONFIG_HOME="$home/config" \
    XDG_STATE_HOME="$home/state" XAUTHORITY="$home/xauth" LD_LIBRARY_PATH="$home/lib" "$@"
}
# with_spare_tasks N CMD...: CMD (as_user) under a process limit (ulimit -u,
# which counts every process and thread of the user) that leaves it N
# besides itself. The count is made by the process that then becomes CMD, so
# it sees what CMD will see; each status file is read whole (bash's read
# takes a line at a time and seeks back, and a file that changed meanwhile
# comes out garbled: an Uid line lost counted another user's process).
spare_tasks_exec='
import os, resource, sys
uid, n = os.getuid(), 0
for pid in os.listdir("/proc"):
    if not pid.isdigit():
        continue
    try:
        with open("/proc/" + pid + "/status") as f:
            fields = dict(line.split(":", 1) for line in f.read().splitlines() if ":" in line)
    except OSError:
        continue
    if int(fields["Uid"].split()[0]) == uid:
        n += int(fields["Threads"])
limit = n + int(sys.argv[1])
resource.setrlimit(resource.RLIMIT_NPROC, (limit, limit))
os.execvp(sys.argv[2], sys.argv[2:])'
with_spare_tasks() {
  local n="$1"; shift
  # What an earlier case left running as that user (a D-Bus or accessibility
  # helper the dialog started) would be counted now and gone by the time the
  # program counts: the user starts with nothing.
  if [ "$(id -u)" = 0 ]; then
    pkill -KILL -U "$test_uid" 2>/dev/null || true
    local deadline=$((SECONDS + 20))
    while pgrep -U "$test_uid" >/dev/null 2>&1; do
      [ $SECONDS -lt $deadline ] || fail "processes of user $test_uid do not end"
      sleep 0.1
    done
  fi
  as_user python3 -c "$spare_tasks_exec" "$n" "$@"
}

# reads NAME TEXT [CROP]: screenshots until Tesseract (Italian) reads TEXT
# in the screen (or the crop of it), for up to 20 tries a second apart.
reads() {
  local name="$1" text="$2" crop="${3:-}" i
  for ((i = 0; i < 20; i++)); do
    shot "$name"
    if [ -n "$crop" ]; then
      convert "$out/$name.png" -crop "$crop" +repage -resize 300% "$out/${name}_big.png"
    else
      convert "$out/$name.png" -resize 300% "$out/${name}_big.png"
    fi
    tesseract "$out/${name}_big.png" "$out/$name" -l ita >/dev/null 2>&1 || fail "tesseract failed"
    if grep -q "$text" "$out/$name.txt"; then
      say "$name reads: $(tr '\n' ' ' < "$out/$name.txt")"
      return 0
    fi
    sleep 1
  done
  fail "$name does not read \"$text\": $(tr '\n' ' ' < "$out/$name.txt")"
}

case "$case_name" in
  two_screens)
    # Separate X screens: SDL reports two displays, one window on each.
    start_saver /s
    wait_for "back buffer" "$log" 2
    wait_for "first frame presented" "$log"
    grep -q "back buffer 1024x768" "$log" || fail "screen 0 is not drawn at 1024x768"
    grep -q "back buffer 800x600" "$log" || fail "screen 1 is not drawn at 800x600"
    shows_scene screen0 1024x768+0+0 0
    shows_scene screen1 800x600+0+0 1
    # The panorama: the two screens show different halves.
    cmp -s "$out/screen0.png" "$out/screen1.png" && fail "both screens show the same picture"
    kill -TERM "$pid"
    expect_signal_end TERM
    ;;
  two_monitors)
    # Two monitors of one screen, as two outputs would be: a unit on each,
    # the two halves of one panorama.
    side_by_side_monitors 1280 1024
    start_saver /s
    wait_for "back buffer 1280x1024" "$log" 2
    wait_for "first frame presented" "$log"
    settle 3
    shot both
    drawn both 1280x1024+0+0
    drawn both 1280x1024+1280+0
    joined both 1280
    kill -TERM "$pid"
    expect_signal_end TERM
    ;;
  second_instance)
    # xscreensaver's one hack per monitor, the second starting late: the
    # first draws on, alone, and the second joins its moment.
    # Small monitors keep the two processes' frames short on a loaded machine.
    side_by_side_monitors 640 480
    start_helper 640 480 0 0
    left_helper=$helper_pid
    XSCREENSAVER_WINDOW="$helper_id" start_saver --root
    first_pid=$pid first_log=$log
    wait_for "first frame presented" "$log"
    wait_for_members 1
    origin="$(shared_field origin)" seed="$(shared_field seed)"
    settle 2
    start_helper 640 480 640 0
    log="$out/second.txt"
    XSCREENSAVER_WINDOW="$helper_id" start_saver --root
    wait_for "first frame presented" "$log"
    wait_for_members 2
    # The second keeps the first's clock and seed (its own would start later).
    [ "$(shared_field origin)" = "$origin" ] && [ "$(shared_field seed)" = "$seed" ] ||
      fail "the second instance replaced the shared clock: $origin $seed"
    say "one clock: $origin, $seed"
    kill -0 "$first_pid" 2>/dev/null || { log=$first_log; fail "the first instance ended"; }
    settle 2
    shot both
    drawn both 640x480+0+0
    drawn both 640x480+640+0
    joined both 640
    kill -TERM "$first_pid"
    wait_for_members 1
    kill -0 "$pid" 2>/dev/null || fail "the second instance ended with the first"
    kill -TERM "$pid"
    expect_signal_end TERM
    wait_for_members 0
    pid=$first_pid
    expect_signal_end TERM
    kill "$left_helper" "$helper_pid" 2>/dev/null
    ;;
  window_id | xscreensaver_window)
    start_helper 400 300
    if [ "$case_name" = window_id ]; then
      start_saver -window-id "$helper_id"
    else
      XSCREENSAVER_WINDOW="$helper_id" start_saver --root
    fi
    wait_for "first frame presented" "$log"
    grep -q "back buffer 400x300" "$log" || fail "not drawn at the window's size"
    shows_scene window 400x300+10+10
    # Under the daemon input never ends the saver.
    for p in "100 100" "150 120" "200 140" "250 160" "300 180" "350 200" "120 220"; do
      xdotool mousemove $p
      sleep 0.05
    done
    xdotool key space
    observe 1
    kill -0 "$pid" 2>/dev/null || fail "input ended the saver"
    # The picture follows the window it draws into.
    xdotool windowsize "$helper_id" 500 250
    wait_for "back buffer 500x250" "$log"
    shows_scene grown 500x250+10+10
    if [ "$case_name" = window_id ]; then
      kill -TERM "$pid"
      expect_signal_end TERM
      kill -TERM "$helper_pid"
    else
      # The window going away ends the saver too.
      kill -USR1 "$helper_pid"
      expect_clean_end "its window was destroyed"
    fi
    ;;
  root)
    start_saver -root
    wait_for "first frame presented" "$log"
    grep -q "back buffer 1024x768" "$log" || fail "the root is not drawn at its size"
    shows_scene root 1024x768+0+0
    kill -TERM "$pid"
    expect_signal_end TERM
    ;;
  preview_destroyed)
    # A preview (/p) in a control panel's window ends when the window goes.
    start_helper 200 150
    start_saver /p "$((helper_id))"
    wait_for "first frame presented" "$log"
    shows_scene preview 200x150+10+10
    # The preview's child window follows its parent.
    xdotool windowsize "$helper_id" 320 200
    wait_for "back buffer 320x200" "$log"
    kill -USR1 "$helper_pid"
    expect_clean_end "its window was destroyed"
    ;;
  full_input)
    # Full screen: five distinct pointer positions are tolerated, the sixth
    # ends the saver.
    start_saver /s
    wait_for "first frame presented" "$log"
    for p in "100 100" "110 100" "120 100" "130 100" "140 100"; do
      xdotool mousemove $p || fail "xdotool could not move the pointer"
      sleep 0.3
    done
    observe 1
    kill -0 "$pid" 2>/dev/null || fail "five pointer positions ended the saver"
    xdotool mousemove 150 100 || fail "xdotool could not move the pointer"
    expect_clean_end "the sixth pointer position"
    ;;
  full_focus_loss)
    # Another program taking the focus ends the full-screen saver...
    start_helper 200 150
    start_saver /s
    wait_for "first frame presented" "$log"
    saver_window="$(xdotool search --name "^Marevia 3D Screensaver$" | head -1)"
    deadline=$((SECONDS + 30))
    until [ "$(xdotool getwindowfocus 2>/dev/null)" = "$saver_window" ]; do
      [ $SECONDS -lt $deadline ] || fail "the full-screen window never took the focus"
      sleep 0.1
    done
    xdotool windowfocus "$helper_id"
    expect_clean_end "the focus went to another window"
    # ... but not the test window.
    start_saver /t
    wait_for "first frame presented" "$log"
    window="$(xdotool search --name "^Marevia 3D Screensaver$" | head -1)"
    xdotool windowfocus "$window"
    deadline=$((SECONDS + 30))
    until [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ]; do
      [ $SECONDS -lt $deadline ] || fail "the test window never took the focus"
      sleep 0.1
    done
    xdotool windowfocus "$helper_id" key space click 1
    observe 1
    kill -0 "$pid" 2>/dev/null || fail "the test window ended on input or focus loss"
    kill -TERM "$pid"
    expect_signal_end TERM
    kill -TERM "$helper_pid"
    ;;
  sigint)
    start_saver /t
    wait_for "first frame presented" "$log"
    kill -INT "$pid"
    expect_signal_end INT
    ;;
  test_window_resize)
    start_saver /t
    wait_for "back buffer 600x400" "$log"
    wait_for "first frame presented" "$log"
    window="$(xdotool search --name "^Marevia 3D Screensaver$" | head -1)"
    [ -n "$window" ] || fail "no window titled \"Marevia 3D Screensaver\""
    xdotool windowsize "$window" 900 300
    wait_for "back buffer 900x300" "$log"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    shows_scene resized "900x300+$X+$Y"
    kill -0 "$pid" 2>/dev/null || fail "resizing ended the test window"
    xdotool windowsize "$window" 320 480
    wait_for "back buffer 320x480" "$log"
    shows_scene narrow "320x480+$X+$Y"
    kill -TERM "$pid"
    expect_signal_end TERM
    ;;
  screen_4k | screen_ultrawide)
    size=3840x2160; [ "$case_name" = screen_ultrawide ] && size=3440x1440
    start_saver /s
    wait_for "first frame presented" "$log"
    grep -q "back buffer $size" "$log" || fail "not drawn at the screen's own $size"
    shows_scene full "$size+0+0"
    kill -TERM "$pid"
    expect_signal_end TERM
    ;;
  frame_limit)
    # The test-only frame limit ends every drawing mode as the saver's end does.
    for mode in /s -window /t; do
      MAREVIA_TEST_FRAMES=5 start_saver $mode
      expect_clean_end "5 frames in $mode"
      # Nothing else on stderr (xscreensaver keeps it in the user's log),
      # not even on a machine without a sound card.
      ! grep -vE '^marevia: (back buffer|first frame)' "$log" || fail "unexpected output on stderr in $mode"
    done
    ;;
  error_box)
    # No OpenGL 3.3: the full-screen saver shows the moving error box, and
    # a key ends it.
    MESA_GL_VERSION_OVERRIDE=3.0 start_saver /s
    reads box "Direct3D 8.0 forse non"
    xdotool key space
    expect_clean_end "a key press"
    # Drawing into a window: the box covers all of it and never moves.
    start_helper 300 200
    MESA_GL_VERSION_OVERRIDE=3.0 start_saver -window-id "$helper_id"
    reads preview "Direct3D 8.0 forse non" 300x200+10+10
    white="$(convert "$out/preview.png" -crop 280x30+20+20 +repage -format "%[fx:mean]" info:)"
    awk -v w="$white" 'BEGIN { exit !(w > 0.95) }' || fail "the box does not cover the window ($white)"
    kill -TERM "$pid"
    expect_signal_end TERM
    kill -TERM "$helper_pid"
    # The test-only frame limit counts the box's frames too (it once never ended).
    MESA_GL_VERSION_OVERRIDE=3.0 MAREVIA_TEST_FRAMES=5 start_saver /s
    expect_clean_end "5 frames of the error box"
    # As a user runs it, without the tests' leak rules: the sanitized build
    # carries what it needs and ends cleanly too.
    LSAN_OPTIONS= MESA_GL_VERSION_OVERRIDE=2.1 MAREVIA_TEST_FRAMES=5 start_saver /s
    expect_clean_end "5 frames of the error box, no LSAN_OPTIONS"
    ;;
  config_no_gl)
    # The configuration mode without OpenGL 3.3: the message box of the
    # no-Direct3D text, captioned with the title, owned by no window.
    MESA_GL_VERSION_OVERRIDE=3.0 start_saver /c
    deadline=$((SECONDS + 60))
    until xdotool search --name "^Marevia 3D Screensaver$" >/dev/null 2>&1; do
      [ $SECONDS -lt $deadline ] || fail "no message box"
      kill -0 "$pid" 2>/dev/null || fail "ended without a message box"
      sleep 0.2
    done
    reads message "Direct3D 8.0 forse"
    # Outside the drawing modes SIGTERM ends the program as usual.
    kill -TERM "$pid"
    expect_end_by SIGTERM 143
    ;;
  other_modes)
    # The configuration mode (also with no arguments) shows its dialog and
    # ends when it is cancelled; the password change ends by itself.
    for args in "/c" "/c:5678" ""; do
      # shellcheck disable=SC2086
      start_saver $args
      deadline=$((SECONDS + 60))
      until dialog="$(xdotool search --onlyvisible --name "^Marevia 3D Screensaver$" 2>/dev/null | head -1)" &&
            [ -n "$dialog" ]; do
        [ $SECONDS -lt $deadline ] || fail "\"$args\" showed no configuration dialog"
        kill -0 "$pid" 2>/dev/null || fail "\"$args\" ended without a configuration dialog"
        sleep 0.2
      done
      # A dialog still settling in may miss the key: Escape again until it
      # is gone (each one cancels; the first it sees ends it).
      deadline=$((SECONDS + 60))
      while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
        xdotool windowfocus "$dialog" key Escape 2>/dev/null
        for _ in $(seq 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      done
      expect_clean_end "\"$args\" cancelled"
    done
    start_saver /a 1234
    expect_clean_end "\"/a 1234\""
    ;;
  signals)
    # HUP ends the saver like TERM and INT; PIPE changes nothing (the TERM
    # after it ends the saver); any other signal ends it as it always would,
    # and in every case the log is a complete page. (QUIT is no case: a job
    # started with & inherits it ignored, and an ignored signal stays so.)
    logfile="$out/state/marevia_log.html"
    for c in "HUP 129" "TERM 143" "INT 130" "PIPE 143" "USR1 138" "ALRM 142" "USR2 140" "VTALRM 154"; do
      read -r sig want <<< "$c"
      rm -f "$logfile"
      start_saver /t
      wait_for "first frame presented" "$log"
      kill -"$sig" "$pid"
      [ "$sig" = PIPE ] && kill -TERM "$pid"
      expect_end_by "SIG$sig" "$want"
      [ "$(head -c 6 "$logfile")" = "<HTML>" ] && [ "$(tail -c 14 "$logfile")" = "</BODY></HTML>" ] ||
        fail "the log after SIG$sig is not a complete page: $(head -c 200 "$logfile")"
      ! grep -q "</BODY>.*</BODY>" "$logfile" || fail "the log after SIG$sig has two tails"
    done
    # A TERM that is already waiting when the program starts (its parent
    # handed it down blocked): the program ends by it, and never starts the
    # surf (sound opens after the first frame; it once did after the TERM).
    for args in "/t" "/s"; do
      rm -f "$out/early.raw"
      : >"$log"
      SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/early.raw" python3 -c '
import os, signal, sys
signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGTERM])
os.kill(os.getpid(), signal.SIGTERM)
os.execv(sys.argv[1], sys.argv[1:])' "$marevia" $args 2>>"$log" &
      pid=$!
      expect_signal_end TERM
      [ -e "$out/early.raw" ] && fail "$args: the surf started after a TERM that came before the first frame"
    done
    # Outside the drawing modes too: the configuration dialog ended by HUP.
    start_saver /c
    wait_for_dialog "/c"
    kill -HUP "$pid"
    expect_end_by "SIGHUP in the dialog" 129
    [ "$(tail -c 14 "$logfile")" = "</BODY></HTML>" ] || fail "the dialog's log has no tail"
    ;;
  limits)
    # Too little memory or too few descriptors: one line that says so and
    # status 1, never an abort. A soft descriptor limit is raised instead.
    # Between 800 MiB and 2.4 GiB of address space the OpenGL driver crashed
    # (SIGSEGV, SIGABRT) in every mode that opens it: it is never started.
    # (The sanitized build has no address-space cases: its shadow memory
    # needs more than any of them allows.)
    cases=("-n 8|/c|too few file descriptors" "-n 8|/t|too few file descriptors")
    [ -n "${MAREVIA_SANITIZED:-}" ] ||
      cases+=("-v 300000|/t|too little address space" "-v 300000|/c|too little address space"
              "-v 1000000|/t|too little address space" "-v 2400000|/s|too little address space"
              "-v 1500000|/c|too little address space")
    for c in "${cases[@]}"; do
      IFS='|' read -r limit args words <<< "$c"
      # shellcheck disable=SC2086
      (ulimit $limit && exec "$marevia" $args) 2>"$log" </dev/null; rc=$?
      [ "$rc" = 1 ] || fail "ulimit $limit, $args: status $rc, not 1"
      [ "$(wc -l < "$log")" = 1 ] && grep -qE "^marevia: ($words)" "$log" ||
        fail "ulimit $limit, $args: not one line that says so"
      say "ulimit $limit, $args: $(cat "$log")"
    done
    # Address space so small that allocations fail before the start check:
    # from where the program's own code runs, one line and status 1. Below
    # that the loader or a library's constructor fails first with its own
    # message (where exactly depends on the size of what is linked).
    if [ -z "${MAREVIA_SANITIZED:-}" ]; then
      ours=0
      for kb in $(seq 40000 2000 90000); do
        (ulimit -v "$kb" && exec "$marevia" /t) 2>"$log" </dev/null; rc=$?
        grep -q "^marevia: " "$log" || continue
        [ "$rc" = 1 ] && [ "$(wc -l < "$log")" = 1 ] &&
          grep -qE "^marevia: (out of memory|too little address space)" "$log" ||
          fail "ulimit -v $kb, /t: status $rc, not one line that says so"
        [ "$ours" = 1 ] || say "ulimit -v $kb, /t (the smallest where the program answers): $(cat "$log")"
        ours=1
      done
      [ "$ours" = 1 ] || fail "no address-space limit up to 90000 KiB reached the program"
    fi
    (ulimit -S -n 8 && MAREVIA_TEST_FRAMES=3 exec "$marevia" /t) 2>"$log"; rc=$?
    [ "$rc" = 0 ] || fail "a soft limit of 8 descriptors was not raised: status $rc"
    # No file may grow (ulimit -f 0): the program runs and says once that its
    # log cannot be written (SIGXFSZ ended it, status 153). Its stderr goes
    # through a pipe, which the limit does not bind.
    (ulimit -f 0 && MAREVIA_TEST_FRAMES=3 exec "$marevia" /t) 2>&1 </dev/null >/dev/null | cat >"$log"
    rc=${PIPESTATUS[0]}
    [ "$rc" = 0 ] || fail "ulimit -f 0: status $rc, not 0"
    [ "$(grep -c "^marevia: the log .*: it cannot be written (File too large); running without it" "$log")" = 1 ] ||
      fail "ulimit -f 0: not one line about the log"
    say "ulimit -f 0: $(grep "the log" "$log")"
    # Processes and threads (ulimit -u): too few for the program, one line
    # and status 1; a few more than it needs, every mode runs, with fewer of
    # the driver's threads (it waited for ever in the driver, or GLib aborted
    # in the dialog).
    for c in "3|/s|1" "3|/c|1" "8|/s|run" "8|/c|run" "20|/t|run" "20|/c|run"; do
      IFS='|' read -r spare args want <<< "$c"
      : >"$log"
      # shellcheck disable=SC2086
      MAREVIA_TEST_FRAMES=10 with_spare_tasks "$spare" "$marevia" $args 2>>"$log" </dev/null &
      pid=$!
      what="ulimit -u leaving $spare, $args"
      if [ "$want" = 1 ]; then
        expect_end_by "$what" 1
        [ "$(wc -l < "$log")" = 1 ] && grep -q "^marevia: too few processes" "$log" ||
          fail "$what: not one line that says so"
        say "$what: $(cat "$log")"
      elif [ "$args" = /c ]; then
        wait_for_dialog "$what"
        kill -TERM "$pid"
        expect_signal_end TERM
      else
        expect_clean_end "$what: 10 frames"
      fi
    done
    # More of the driver's threads than the limit leaves (LP_NUM_THREADS, as
    # a user may set it): the main thread waits in the driver for ever, and
    # TERM still ends the program within seconds, with the log's tail. (The
    # driver, its threads not made, loses blocks of its own: no leak check.)
    : >"$log"
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
      LP_NUM_THREADS=15 with_spare_tasks 6 "$marevia" /s 2>>"$log" </dev/null &
    pid=$!
    # Its device made, the first present waits in the driver for threads it
    # never gets (how many threads it holds meanwhile depends on when the
    # picture workers end: no sign of the wait).
    deadline=$((SECONDS + 60))
    until grep -q "back buffer" "$log"; do
      [ $SECONDS -lt $deadline ] || fail "no device made under the limit"
      kill -0 "$pid" 2>/dev/null || fail "ended before its device was made"
      sleep 0.1
    done
    kill -TERM "$pid"
    expect_signal_end TERM
    logfile="$out/user/state/marevia_log.html"
    [ "$(tail -c 14 "$logfile")" = "</BODY></HTML>" ] || fail "the log of a run ended in the driver has no tail"
    ;;
  no_display)
    env -u DISPLAY "$marevia" /s 2>"$log"; rc=$?
    [ "$rc" != 0 ] || fail "exit status 0 without a display"
    grep -qi "display" "$log" || fail "no word about the display"
    # A display no server holds (each server locks its number).
    absent=59999
    while [ -e "/tmp/.X$absent-lock" ]; do absent=$((absent - 1)); done
    DISPLAY=":$absent" "$marevia" /t 2>"$log"; rc=$?
    [ "$rc" != 0 ] || fail "exit status 0 with an absent display"
    say "refused: $(head -1 "$log")"
    ;;
  bad_options)
    # Refused as a stock hack refuses an option: the reason and the usage on
    # stderr, status 1, nothing opened.
    for args in "-window-id" "-window-id abc" "--window-id 0x" "-delay soon" "--bogus /t" \
                "--speed fast --window" "-geometry huge --window"; do
      # shellcheck disable=SC2086
      "$marevia" $args >"$out/stdout.txt" 2>"$log"; rc=$?
      [ "$rc" = 1 ] || fail "\"$args\" gave status $rc, not 1"
      head -1 "$log" | grep -q "^marevia: unknown option ${args%% *}" || fail "\"$args\" does not say it is unknown"
      grep -q "^usage: marevia" "$log" || fail "\"$args\" shows no usage on stderr"
      [ -s "$out/stdout.txt" ] && fail "\"$args\" wrote to stdout"
      say "\"$args\": $(head -1 "$log")"
    done
    xdotool search --name "^Marevia 3D Screensaver$" >/dev/null 2>&1 && fail "a refused start opened a window"
    for args in "-h" "--help" "-root --help"; do
      # shellcheck disable=SC2086
      "$marevia" $args >"$out/stdout.txt" 2>"$log"; rc=$?
      [ "$rc" = 0 ] || fail "\"$args\" gave status $rc, not 0"
      grep -q "^usage: marevia" "$out/stdout.txt" || fail "\"$args\" printed no usage on stdout"
      [ -s "$log" ] && fail "\"$args\" wrote to stderr"
    done
    say "--help: $(grep -c . "$out/stdout.txt") lines of usage on stdout"
    # The id is read decimal or 0x hex either way, and named as it was given.
    for args in "-window-id 0x1ffffff0" "/p 12345" "/p 0x1ffffff0" "-window-id 536870896"; do
      # shellcheck disable=SC2086
      "$marevia" $args 2>"$log"; rc=$?
      [ "$rc" = 1 ] || fail "\"$args\" (no such window) gave status $rc, not 1"
      grep -qx "marevia: no window ${args##* } to draw into" "$log" ||
        fail "\"$args\": $(head -1 "$log")"
      say "\"$args\": $(head -1 "$log")"
    done
    ;;
  window_geometry)
    # -geometry sizes and places the --window window; a value out of range
    # is moved into it with a warning and the saver runs.
    start_saver --window -geometry 320x200+30+40 --speed 12 --volume 300 --fps
    wait_for "first frame presented" "$log"
    grep -q "back buffer 320x200" "$log" || fail "not drawn at 320x200"
    for w in "--speed 12: the range is 1 to 9" "--volume 300: the range is 0 to 100"; do
      [ "$(grep -c -- "^marevia: $w" "$log")" = 1 ] || fail "not one warning \"$w\""
    done
    window="$(xdotool search --name "^Marevia 3D Screensaver$" | head -1)"
    [ -n "$window" ] || fail "no window titled \"Marevia 3D Screensaver\""
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [ "$WIDTH x $HEIGHT at $X,$Y" = "320 x 200 at 30,40" ] || fail "window $WIDTH x $HEIGHT at $X,$Y"
    settle 2
    shot geometry
    drawn geometry "320x200+30+40"
    # --fps reports the size drawn at, the window's, not the screen's.
    reads fps_status "320x200x32" "160x30+30+40"
    kill -TERM "$pid"
    expect_signal_end TERM
    ;;
  surf_once)
    # Four hacks started at once in windows that cover the monitor, as the
    # daemon starts one per monitor: exactly one plays the surf, and when it
    # ends another takes it over. A hack in a small window (the settings
    # program's preview pane) plays none.
    export SDL_AUDIODRIVER=disk
    start_helper 320 240
    SDL_DISKAUDIOFILE="$out/preview.raw" MAREVIA_TEST_FRAMES=12 start_saver --root --window-id "$helper_id"
    expect_clean_end "the preview's frames"
    kill -TERM "$helper_pid"
    grep -q "the surf" "$log" && fail "the preview took part in choosing who plays the surf"
    root="$(xwininfo -root | awk '/Window id:/ { print $4 }')"
    pids=()
    for i in 1 2 3 4; do
      SDL_DISKAUDIOFILE="$out/surf$i.raw" XSCREENSAVER_WINDOW="$root" "$marevia" --root 2>"$out/hack$i.txt" &
      pids+=($!)
    done
    # Each says at its first frame whether it plays; then they end together.
    for i in 1 2 3 4; do
      pid=${pids[$((i - 1))]} wait_for "^marevia: the surf" "$out/hack$i.txt"
    done
    playing="$(cat "$out"/hack?.txt | grep -c "^marevia: the surf plays here")"
    [ "$playing" = 1 ] || fail "$playing of the four hacks say they play the surf"
    files="$(find "$out" -name 'surf*.raw' | wc -l)"
    [ "$files" = 1 ] || fail "$files of the four hacks opened the sound output"
    winner="$(grep -l "^marevia: the surf plays here" "$out"/hack?.txt | sed 's/.*hack\([1-4]\)\.txt$/\1/')"
    say "hack $winner of four plays the surf; the preview none"
    # The daemon replacing the one that plays: another takes the surf over.
    pid=${pids[$((winner - 1))]}
    kill -TERM "$pid"
    expect_signal_end TERM
    deadline=$((SECONDS + 60))
    until [ "$(find "$out" -name 'surf*.raw' | wc -l)" = 2 ]; do
      [ $SECONDS -lt $deadline ] || fail "no other hack took the surf over in 60 s"
      sleep 0.1
    done
    say "then $(find "$out" -name 'surf*.raw' -newer "$out/surf$winner.raw" -printf '%f') took it over"
    rest=()
    for p in "${pids[@]}"; do [ "$p" = "${pids[$((winner - 1))]}" ] || rest+=("$p"); done
    kill -TERM "${rest[@]}"
    for p in "${rest[@]}"; do
      pid=$p
      expect_signal_end TERM
    done
    # Another client holding the surf's selection: the instance stays
    # silent and says so, once, however often it looks again.
    MAREVIA_HELPER_OWNS=_MAREVIA_SURF start_helper 64 64
    SDL_DISKAUDIOFILE="$out/foreign.raw" XSCREENSAVER_WINDOW="$root" MAREVIA_TEST_FRAMES=80 start_saver --root
    expect_clean_end "80 frames beside another holder of the surf"
    kill -TERM "$helper_pid"
    [ "$(grep -c "^marevia: the surf stays silent: another X client (window $helper_id) holds _MAREVIA_SURF$" "$log")" = 1 ] ||
      fail "not one line about the other holder of the surf"
    [ -e "$out/foreign.raw" ] && fail "the sound output opened beside another holder of the surf"
    say "$(grep "the surf stays silent" "$log")"
    ;;
  *)
    fail "no such case"
    ;;
esac
exit 0
