#!/usr/bin/env bash
# Installs the zip's saver the way its read-me says, by copying it into the
# system folder of a fresh Wine prefix with nothing else installed, and runs
# it from there in one mode: t (test window), s (full screen, ended by input)
# or c (configuration dialog, cancelled). Skips a mode the program does not
# have yet (it ends at once without a window).
# usage: windows_install.sh BUILD_DIR WINE_RUN t|s|c
source "$(dirname "$0")/lib.sh"
build=$1 wine_run=$2 mode=$3
if [ -z "${DISPLAY:-}" ]; then
  exec "$with_xvfb" bash "$0" "$@"
fi

zip=$(make_package "$build" ZIP 'Marevia-3D-*-windows-x64.zip')
unzip -q "$zip" -d "$scratch/x"
scr_unix=$(find "$scratch/x" -name 'Marevia 3D.scr')

export MAREVIA_WINEPREFIX="$scratch/prefix"
# The server ends before its prefix is removed: a new folder may get the
# removed one's inode, by which Wine finds a prefix's server.
cleanups+=("WINEPREFIX='$MAREVIA_WINEPREFIX' wineserver -k >/dev/null 2>&1; WINEPREFIX='$MAREVIA_WINEPREFIX' wineserver -w >/dev/null 2>&1")
# Creates the prefix.
"$wine_run" cmd /c ver >"$scratch/prefix.log" 2>&1 || cat "$scratch/prefix.log" >&2
system32="$MAREVIA_WINEPREFIX/drive_c/windows/system32"
check "fresh prefix has a system folder with the system DLLs" [ -f "$system32/kernel32.dll" ]
cp "$scr_unix" "$system32/"
scr='C:\windows\system32\Marevia 3D.scr'
title='Marevia 3D Screensaver'

has_window() { xwininfo -root -tree 2>/dev/null | grep -q "\"$title\""; }
window_id() { xwininfo -root -tree 2>/dev/null | awk -v t="\"$title\"" 'index($0, t) { print $1; exit }'; }

# Starts the saver in the background; waits for its window. Returns 1 when the
# program ended without ever showing one.
start() {
  "$wine_run" "$scr" "$@" >"$scratch/run.log" 2>&1 &
  pid=$!
  for _ in $(seq 300); do
    has_window && return 0
    kill -0 $pid 2>/dev/null || return 1
    sleep 0.1
  done
  return 0
}
# As start, for a mode that may not exist yet: ending at once, cleanly and
# without a window, skips the test.
start_or_skip() {  # start_or_skip SWITCH WHY
  start "$1" && return 0
  finish_run 10
  [ "$rc" = 0 ] && skip "$1 ends at once without a window: $2"
  fail "$1 failed without a window (rc $rc)"; cat "$scratch/run.log"; finish
}
# Waits for the saver to end by itself; kills it after the time limit.
finish_run() {  # finish_run SECONDS
  for _ in $(seq $(( $1 * 10 ))); do
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 $pid 2>/dev/null; then kill $pid; fi
  set +e; wait $pid; rc=$?; set -e
}
shot="$build/packaging/windows-installed-$mode.png"
mkdir -p "$(dirname "$shot")"
# Screenshots until the scene shows (the first frames can be slow).
shows_scene() {  # shows_scene [CROP]
  for _ in $(seq 60); do
    sleep 0.5
    import -window root "$shot" 2>/dev/null || continue
    looks_like_scene "$shot" "${1:-}" >"$scratch/look.log" && { cat "$scratch/look.log"; return 0; }
    kill -0 $pid 2>/dev/null || break
  done
  cat "$scratch/look.log" 2>/dev/null || true
  return 1
}

case "$mode" in
  t)
    export MAREVIA_TEST_FRAMES=300
    start /t || true
    check "/t opens its window" has_window
    # The test window's client area, where it opens without a window manager.
    check "/t draws the scene ($shot)" shows_scene 600x400+50+50
    finish_run 240
    check "/t ends by itself after its test frames (rc $rc)" [ "$rc" = 0 ]
    ;;
  s)
    start_or_skip /s "no full-screen mode yet"
    check "/s draws the scene full screen ($shot)" shows_scene
    check "/s keeps running until input" kill -0 $pid
    # Input ends the saver: move the mouse well past the threshold, then a key.
    for xy in "10 10" "400 300" "800 600"; do xdotool mousemove $xy; sleep 0.3; done
    xdotool key space || true
    finish_run 30
    check "/s ends on input (rc $rc)" [ "$rc" = 0 ]
    ;;
  c)
    start_or_skip /c "no configuration dialog yet"
    # The window can exist before Wine has painted it: read it until its
    # texts show (a deadline, for a loaded machine), the dialog alone, since
    # on the black screen around it tesseract finds little.
    : >"$scratch/ocr.txt"
    deadline=$((SECONDS + 90))
    while [ $SECONDS -lt $deadline ] && kill -0 $pid 2>/dev/null; do
      import -window root "$shot" 2>/dev/null || { sleep 0.5; continue; }
      id=$(window_id)
      unset WIDTH HEIGHT X Y
      eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)" || true
      convert "$shot" -crop "${WIDTH:-1280}x${HEIGHT:-1024}+${X:-0}+${Y:-0}" +repage -resize 300% \
        -colorspace Gray "$scratch/big.png"
      tesseract "$scratch/big.png" "$scratch/ocr" -l ita >/dev/null 2>&1 || true
      grep -qi 'Impostazioni' "$scratch/ocr.txt" && break
      sleep 0.5
    done
    echo "dialog text: $(tr '\n' ' ' <"$scratch/ocr.txt" 2>/dev/null)"
    check "/c shows the Italian configuration dialog ($shot)" grep -qi 'Impostazioni' "$scratch/ocr.txt"
    xdotool windowfocus "$id" 2>/dev/null || true
    xdotool key Escape || true
    finish_run 30
    check "/c closes on Escape (rc $rc)" [ "$rc" = 0 ]
    # The wineserver writes user.reg when it ends, a few seconds after the saver.
    WINEPREFIX="$MAREVIA_WINEPREFIX" wineserver -w || true
    check "the settings went to the registry key the read-me names" \
      grep -qF '[Software\\Quillon Software\\Screensavers\\Marevia]' "$MAREVIA_WINEPREFIX/user.reg"
    ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac
[ "$failures" = 0 ] || cat "$scratch/run.log"
[ -f "$MAREVIA_WINEPREFIX/drive_c/marevia_log.html" ] && echo "log: C:\\marevia_log.html written"
finish
