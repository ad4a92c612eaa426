#!/usr/bin/env bash
# The Linux program on Wayland, under a headless sway of its own (run as an
# unprivileged user when called as root: sway refuses root), one case per
# call:  run_wayland.sh CASE MAREVIA POINTER_HELPER OUT_DIR
# Screenshots (grim) are left in OUT_DIR/CASE for a look. Every wait polls
# with a generous deadline: the machine may be loaded.
set -uo pipefail

case_name="$1"; marevia="$2"; pointer="$3"; out="$4/$case_name"
mkdir -p "$out"
rm -rf "${out:?}"/*
log="$out/stderr.txt"
runtime="$(mktemp -d /tmp/marevia-wayland.XXXXXX)"
sway_pid="" saver_pid="" socket="" idle_pid=""

fail() {
  echo "FAIL [$case_name]: $*" >&2
  [ -f "$log" ] && sed 's/^/  saver: /' "$log" >&2
  [ -f "$out/sway.txt" ] && grep -v "^$" "$out/sway.txt" | tail -n 5 | sed 's/^/  sway: /' >&2
  exit 1
}
say() { echo "[$case_name] $*"; }
cleanup() {
  [ -n "$saver_pid" ] && kill "$saver_pid" 2>/dev/null
  [ -n "$idle_pid" ] && kill "$idle_pid" 2>/dev/null
  [ -n "${POINTER_PID:-}" ] && kill "$POINTER_PID" 2>/dev/null
  [ -n "$sway_pid" ] && kill "$sway_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$runtime"
}
trap cleanup EXIT

# wait_for SECONDS COMMAND...: until the command succeeds; false at the deadline.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.1
  done
}

# start_sway OUTPUT_MODE...: sway with one output per mode given, side by
# side from x = 0, in the order given.
start_sway() {
  local as=() mode x=0 n=1 socket_file
  printf 'output HEADLESS-1 mode %s position 0 0\n' "$1" >"$runtime/config"
  if [ "$(id -u)" = 0 ]; then
    chown 65534:65534 "$runtime"
    as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi
  chmod 700 "$runtime"
  env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless \
    WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 "${as[@]}" sway -c "$runtime/config" \
    >"$out/sway.txt" 2>&1 &
  sway_pid=$!
  wait_for 30 compgen -G "$runtime/sway-ipc.*.sock" >/dev/null || fail "sway did not start"
  socket_file="$(compgen -G "$runtime/wayland-*" | grep -v '\.lock$' | head -n 1)"
  socket="$(basename "$socket_file")"
  export XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket"
  SWAYSOCK="$(compgen -G "$runtime/sway-ipc.*.sock" | head -n 1)"
  export SWAYSOCK
  unset DISPLAY
  x=$((${1%x*}))
  shift
  for mode in "$@"; do
    n=$((n + 1))
    swaymsg -q create_output || fail "no output HEADLESS-$n"
    wait_for 20 output_exists "HEADLESS-$n" || fail "no output HEADLESS-$n"
    swaymsg -q -- output "HEADLESS-$n" mode --custom "$mode" position "$x" 0 ||
      fail "HEADLESS-$n does not take $mode"
    x=$((x + ${mode%x*}))
  done
  wait_for 20 outputs_placed "$@" || fail "the outputs are not where they were put"
  say "outputs: $(swaymsg -t get_outputs -r | python3 -c 'import json,sys; print(" ".join("%s %dx%d+%d+%d" % (o["name"], o["rect"]["width"], o["rect"]["height"], o["rect"]["x"], o["rect"]["y"]) for o in json.load(sys.stdin)))')"
}
output_exists() { swaymsg -t get_outputs -r | grep -q "\"name\": \"$1\""; }
outputs_placed() {
  [ $# -eq 0 ] && return 0
  swaymsg -t get_outputs -r | python3 -c '
import json, sys
modes = sys.argv[1:]
o = {x["name"]: x["rect"] for x in json.load(sys.stdin)}
for i, m in enumerate(modes):
    r = o.get("HEADLESS-%d" % (i + 2))
    w, h = (int(v) for v in m.split("x"))
    if not r or (r["width"], r["height"]) != (w, h): sys.exit(1)' "$@"
}

# start_saver ARG...: the program on the compositor, its surf to a file.
# The last run's log goes first: the new one is truncated only once the
# child runs, and a wait for its first frame must not read the old one.
start_saver() {
  rm -f "$log"
  env MAREVIA_REPORT_BACK_BUFFER=1 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/surf.raw" MAREVIA_REPORT_FIRST_FRAME=1 \
    "$marevia" "$@" 2>"$log" &
  saver_pid=$!
}
first_frame() { grep -q "first frame presented" "$log"; }
wait_first_frame() {
  wait_for 90 first_frame || { running || fail "the saver ended before its first frame"; fail "no first frame"; }
}
running() { kill -0 "$saver_pid" 2>/dev/null; }
# ended SECONDS: the saver ended in time; its status in $status. (It runs
# at the lowest priority: with every core busy it is slow to act.)
ended() {
  wait_for "$1" eval '! running' || fail "the saver did not end within $1 s"
  wait "$saver_pid"
  status=$?
  saver_pid=""
}
# key_ends: a key press ends the saver, status in $status. wtype brings a
# keyboard of its own for each press; a saver busy with a frame (llvmpipe,
# a loaded machine) may take its keyboard up only after the press went to
# nobody: then, as a user would, one more press. A saver starved on a busy
# machine (it runs at idle priority) may take long to act on one.
key_ends() {
  local try
  for try in 1 2 3; do
    wtype -s 300 a
    if wait_for 60 eval '! running'; then
      [ "$try" = 1 ] || say "the key press $try ended it"
      ended 5
      return 0
    fi
  done
  fail "three key presses did not end the saver"
}
# still_running SECONDS: the saver goes on for that long (what must not end it).
still_running() {
  local deadline=$((SECONDS + $1))
  while [ "$SECONDS" -lt "$deadline" ]; do
    running || fail "the saver ended: $2"
    sleep 0.2
  done
}
# shot NAME [OUTPUT]: a screenshot of every output, or of the one named.
shot() { grim ${2:+-o "$2"} "$out/$1.png" || fail "no screenshot"; }
# drawn PNG WxH+X+Y: that part of the screenshot shows a picture, not one colour.
drawn() {
  local sd
  sd="$(convert "$1" -crop "$2" +repage -colorspace Gray -format '%[fx:standard_deviation]' info:)"
  awk -v s="$sd" 'BEGIN { exit !(s > 0.03) }'
}
# shown NAME WxH+X+Y... [-o OUTPUT]: screenshots until each part shows a
# picture (a surface is drawn some frames after the first is presented).
shown() {
  local name="$1" deadline=$((SECONDS + 30)) part ok output=""
  shift
  [ "${*: -2:1}" = "-o" ] && output="${*: -1}" && set -- "${@:1:$#-2}"
  while :; do
    shot "$name" "$output"
    ok=1
    for part in "$@"; do drawn "$out/$name.png" "$part" || ok=""; done
    [ -n "$ok" ] && return 0
    [ "$SECONDS" -ge "$deadline" ] && fail "$name: not every part is drawn ($*)"
    sleep 0.3
  done
}
# fullscreen_on_each N: N outputs each hold one full-screen view of the saver.
fullscreen_on_each() {
  swaymsg -t get_tree -r | python3 -c '
import json, sys
def views(node, output):
    if node.get("type") == "output": output = node["name"]
    if node.get("app_id") == "marevia" and node.get("fullscreen_mode") == 1: yield output
    for child in node.get("nodes", []) + node.get("floating_nodes", []): yield from views(child, output)
found = list(views(json.load(sys.stdin), None))
sys.exit(not (len(found) == int(sys.argv[1]) == len(set(found))))' "$1"
}
# reads NAME TEXT: a screenshot in which tesseract reads the text.
# ended_by SIG SECONDS: a signal ended the saver in time, after its cleanup,
# by that signal itself (as a parent such as an idle daemon expects).
ended_by() {
  ended "$2"
  local want=$((128 + $(kill -l "$1")))
  [ "$status" = "$want" ] || fail "status $status after SIG$1 (an end by the signal is $want)"
  status=0
}
reads() {
  shot "$1"
  tesseract "$out/$1.png" - -l ita 2>/dev/null | tr '\n' ' ' | grep -qF "$2"
}
no_crash() {
  ! grep -qiE "segmentation|abort|core dumped|assert" "$log" || fail "the saver crashed"
  [ "${status:-0}" -lt 128 ] || fail "the saver died of signal $((status - 128))"
}
seam_figure="$(dirname "$0")/../packaging/seam_figure.py"

case "$case_name" in
  full_key)
    # Both outputs, one scene: the left and right halves of one picture.
    start_sway 640x480 640x480
    start_saver /s
    wait_first_frame
    shown both 640x480+0+0 640x480+640+0
    figure="$(python3 "$seam_figure" "$out/both.png" x 640)" || fail "no seam figure"
    say "seam: $figure"
    awk -v f="${figure##* }" 'BEGIN { exit !(f < 10) }' || fail "the outputs do not join"
    key_ends
    [ "$status" = 0 ] || fail "status $status after a key"
    no_crash
    ;;
  full_pointer)
    # The pointer stands on the left output when the surfaces come: their
    # enter is no move; five moves leave the saver running, the sixth ends it.
    start_sway 640x480 640x480
    coproc POINTER { "$pointer" 1280 480 -; }
    move() {
      echo "$1" >&"${POINTER[1]}"
      read -r -t 20 reply <&"${POINTER[0]}" && [ "$reply" = moved ] || fail "no virtual pointer"
    }
    move 100,100
    start_saver /s
    wait_first_frame
    # The surfaces are up under the pointer once both outputs are drawn.
    shown both 640x480+0+0 640x480+640+0
    for x in 150 200 250 300 350; do move "$x,100"; done
    still_running 2 "after five pointer moves"
    move 900,100
    ended 90
    [ "$status" = 0 ] || fail "status $status after six pointer moves"
    no_crash
    # A click alone ends it too.
    start_saver /s
    wait_first_frame
    shown again 640x480+0+0 640x480+640+0
    move click
    ended 90
    [ "$status" = 0 ] || fail "status $status after a click"
    no_crash
    ;;
  full_sigterm)
    start_sway 640x480
    for sig in TERM INT; do
      # --wayland: Wayland although $DISPLAY names an X display too.
      DISPLAY=:4321 start_saver --wayland /s
      wait_first_frame
      kill -"$sig" "$saver_pid"
      ended_by "$sig" 30
      no_crash
    done
    ;;
  background)
    # Behind the windows, no keyboard: a key does not end it, SIGTERM does;
    # silent without --sound.
    start_sway 640x480
    start_saver --background
    wait_first_frame
    shown background 640x480+0+0
    wtype -s 300 a
    still_running 2 "after a key"
    kill -TERM "$saver_pid"
    ended_by TERM 30
    no_crash
    if [ -s "$out/surf.raw" ]; then
      python3 -c 'import sys; sys.exit(any(open(sys.argv[1], "rb").read()))' "$out/surf.raw" ||
        fail "--background played the surf"
    fi
    ;;
  test_window)
    # /t: a toplevel with the saver's title; closing it ends the program.
    start_sway 800x600
    start_saver /t
    wait_first_frame
    wait_for 20 eval 'swaymsg -t get_tree -r | grep -q "\"name\": \"Marevia 3D Screensaver\""' ||
      fail "no window titled Marevia 3D Screensaver"
    shown window 700x500+50+50
    swaymsg -q '[title="Marevia 3D Screensaver"] kill'
    ended 90
    [ "$status" = 0 ] || fail "status $status after closing the window"
    no_crash
    # --window -geometry: the same toplevel (sway tiles it to the output).
    start_saver --window -geometry 320x200
    wait_first_frame
    wait_for 20 eval 'swaymsg -t get_tree -r | grep -q "\"name\": \"Marevia 3D Screensaver\""' ||
      fail "--window made no window"
    swaymsg -q '[title="Marevia 3D Screensaver"] kill'
    ended 90
    [ "$status" = 0 ] || fail "status $status after closing --window"
    ;;
  xdg_shell)
    # A compositor without layer-shell: a full-screen toplevel per output.
    start_sway 640x480 640x480
    MAREVIA_TEST_NO_LAYER_SHELL=1 start_saver /s
    wait_first_frame
    wait_for 20 fullscreen_on_each 2 || fail "not one full-screen toplevel on each output"
    shown both 640x480+0+0 640x480+640+0
    key_ends
    [ "$status" = 0 ] || fail "status $status after a key"
    no_crash
    ;;
  no_socket)
    export XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=marevia-no-such-socket
    unset DISPLAY
    start_saver /s
    ended 90
    [ "$status" = 1 ] || fail "status $status without a compositor"
    grep -q 'cannot connect to the Wayland display "marevia-no-such-socket"' "$log" ||
      fail "no clear message"
    no_crash
    ;;
  compositor_dies)
    start_sway 640x480
    start_saver /s
    wait_first_frame
    kill -KILL "$sway_pid"
    wait "$sway_pid" 2>/dev/null
    sway_pid=""
    ended 90
    no_crash
    grep -q "the Wayland compositor closed the connection" "$log" || fail "no clear message"
    say "status $status after the compositor went"
    ;;
  odd_outputs)
    # A 16384-wide and a 1 x 1 output are left alone, with a word each; the
    # usable one is drawn.
    start_sway 640x480 16384x768 1x1
    start_saver /s
    wait_first_frame
    grep -q "output HEADLESS-2 is 16384x768" "$log" || fail "no word on the 16384-wide output"
    grep -q "output HEADLESS-3 is 1x1" "$log" || fail "no word on the 1 x 1 output"
    shown outputs 640x480+0+0 -o HEADLESS-1
    key_ends
    [ "$status" = 0 ] || fail "status $status after a key"
    no_crash
    # Nothing to draw on: a clear message, status 1.
    swaymsg -q -- output HEADLESS-1 mode --custom 1x1
    start_saver /s
    ended 90
    [ "$status" = 1 ] || fail "status $status with no usable output"
    grep -q "no output of the Wayland compositor can be drawn on" "$log" || fail "no clear message"
    no_crash
    ;;
  swayidle)
    # The idle daemon's line starts it and a key ends it. The saver holds no
    # idle inhibitor: run without -w (which holds the daemon until the
    # command ends), the daemon's later timeout fires while it runs.
    start_sway 640x480
    for wait_flag in -w ""; do
      rm -f "$log" "$out/status" "$out/later" "$out/started"
      # Started once: the key that ends it makes the session active, and one
      # idle second later the daemon runs the line again (with -w it would
      # then wait for a saver no key ends, and take no signal meanwhile).
      env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/surf.raw" MAREVIA_REPORT_FIRST_FRAME=1 \
        swayidle $wait_flag timeout 1 "[ -e $out/started ] && exit 0; touch $out/started; $marevia /s 2>$log; echo \$? >$out/status" \
        timeout 4 "touch $out/later" >"$out/swayidle.txt" 2>&1 &
      idle_pid=$!
      wait_for 90 first_frame || fail "swayidle ${wait_flag} did not start the saver"
      if [ -z "$wait_flag" ]; then
        wait_for 30 test -e "$out/later" || fail "the later timeout did not fire: idle is inhibited"
      fi
      for try in 1 2 3; do
        wtype -s 300 a
        wait_for 60 test -s "$out/status" && break
      done
      test -s "$out/status" || fail "three key presses did not end the saver"
      [ "$(cat "$out/status")" = 0 ] || fail "status $(cat "$out/status") after a key"
      kill "$idle_pid" 2>/dev/null
      wait "$idle_pid" 2>/dev/null
      idle_pid=""
      say "swayidle $wait_flag timeout 1 'marevia /s': started, ended on a key"
    done
    ;;
  dialogs)
    # No OpenGL 3.3: the error box, painted without any X surface; a key
    # ends it. Then the settings dialog, GTK on the compositor.
    start_sway 640x480
    MESA_GL_VERSION_OVERRIDE=3.0 start_saver /s
    wait_for 60 reads box "Direct3D 8.0 forse non" || fail "no error box"
    key_ends
    [ "$status" = 0 ] || fail "status $status after a key on the error box"
    no_crash
    export HOME="$out/home"
    mkdir -p "$HOME"
    start_saver /c
    wait_for 60 reads settings "Vedi Impostazioni" || fail "no settings dialog"
    swaymsg -q '[title="Marevia 3D Screensaver"] kill'
    ended 90
    [ "$status" = 0 ] || fail "status $status after closing the settings dialog"
    ;;
  output_added)
    # An output added while the saver runs gets a surface of its own, and
    # the two become the left and right halves of one picture; the saver
    # draws on without a restart.
    start_sway 640x480
    start_saver /s
    wait_first_frame
    shown before 640x480+0+0 -o HEADLESS-1
    swaymsg -q create_output
    wait_for 20 output_exists HEADLESS-2 || fail "no output HEADLESS-2"
    swaymsg -q -- output HEADLESS-2 mode --custom 640x480 position 640 0 ||
      fail "HEADLESS-2 does not take 640x480"
    wait_for 20 outputs_placed 640x480 || fail "HEADLESS-2 is not where it was put"
    shown added 640x480+0+0 640x480+640+0
    figure="$(python3 "$seam_figure" "$out/added.png" x 640)" || fail "no seam figure"
    say "seam: $figure"
    awk -v f="${figure##* }" 'BEGIN { exit !(f < 10) }' || fail "the outputs do not join"
    still_running 1 "after an output was added"
    key_ends
    [ "$status" = 0 ] || fail "status $status after a key"
    no_crash
    # Without layer-shell the new output gets a full-screen toplevel; three
    # outputs each show the whole view.
    MAREVIA_TEST_NO_LAYER_SHELL=1 start_saver /s
    wait_first_frame
    wait_for 20 fullscreen_on_each 2 || fail "not one full-screen toplevel on each output"
    swaymsg -q create_output
    wait_for 20 output_exists HEADLESS-3 || fail "no output HEADLESS-3"
    swaymsg -q -- output HEADLESS-3 mode --custom 640x480 position 1280 0 ||
      fail "HEADLESS-3 does not take 640x480"
    wait_for 20 outputs_placed 640x480 640x480 || fail "HEADLESS-3 is not where it was put"
    wait_for 20 fullscreen_on_each 3 || fail "not one full-screen toplevel on each of 3 outputs"
    shown third 640x480+0+0 640x480+640+0 640x480+1280+0
    key_ends
    [ "$status" = 0 ] || fail "status $status after a key"
    no_crash
    ;;
  mutter)
    # GNOME's compositor, headless: no layer-shell, so a full-screen
    # xdg-shell toplevel on each virtual monitor, each taking its monitor's
    # size from its configure. Mutter has no virtual input or screen copy
    # for clients: the signals end it.
    chmod 700 "$runtime"
    # dbus-run-session outlives a signal to it: the case ends mutter itself.
    env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$runtime" dbus-run-session -- \
      sh -c 'echo $$ >"$0"; exec mutter --headless --wayland --no-x11 \
               --virtual-monitor 640x480 --virtual-monitor 800x600' "$runtime/mutter.pid" \
      >"$out/sway.txt" 2>&1 &
    wait_for 30 test -s "$runtime/mutter.pid" || fail "mutter did not start"
    sway_pid="$(cat "$runtime/mutter.pid")"
    wait_for 30 test -S "$runtime/wayland-0" || fail "mutter did not start"
    export XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=wayland-0
    unset DISPLAY
    wait_for 30 eval '[ "$("$pointer" --outputs)" = 2 ]' || fail "mutter has not two monitors"
    start_saver /s
    wait_first_frame
    grep -q "back buffer 640x480" "$log" && grep -q "back buffer 800x600" "$log" ||
      fail "not one surface of its size on each monitor"
    kill -TERM "$saver_pid"
    ended_by TERM 30
    no_crash
    start_saver /t
    wait_first_frame
    kill -INT "$saver_pid"
    ended_by INT 30
    no_crash
    ;;
  *)
    echo "run_wayland.sh: no case $case_name" >&2
    exit 2
    ;;
esac
say "ok"
