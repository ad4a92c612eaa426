#!/usr/bin/env bash
# The saver on a scaled display (LogPixels 144, 150 %), on a system in
# Italian and one in English: every dialog lays out, its texts read back and
# its buttons work (the dialog screens script, run here), and "/s" draws on
# the whole screen at its real size. Its own X server and Wine prefix (the
# DPI is the prefix's); the locales are compiled into the scratch folder.
# usage: scr_raised_dpi.sh EMULATOR SCR DEMO DIALOG_SCREENS_SH OUTDIR
set -uo pipefail
emulator=$1 scr=$2 demo=$3 dialog_screens=$4 out=$5
. "$(dirname "$0")/run_lib.sh"
on_own_display 1920x1080x24 dpi "$0" "$@"
status=0
mkdir -p "$out"
prefix=$MAREVIA_WINEPREFIX
read -r sw sh < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
# A wineserver keeps the locale and DPI it started with: a fresh one per step.
restart_wine() { WINEPREFIX="$prefix" wineserver -k 2>/dev/null; WINEPREFIX="$prefix" wineserver -w 2>/dev/null; }

"$emulator" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1 ||
  fail "cannot set LogPixels"
restart_wine

export LOCPATH="$out/locales"
mkdir -p "$LOCPATH"
for locale in it_IT en_US; do
  if [ ! -d "$LOCPATH/$locale.UTF-8" ] && ! localedef -i "$locale" -f UTF-8 "$LOCPATH/$locale.UTF-8" 2>"$out/localedef.err"; then
    fail "cannot compile the $locale locale: $(cat "$out/localedef.err")"
    continue
  fi
  export LANG=$locale.UTF-8 LC_ALL=$locale.UTF-8
  restart_wine
  # Wine takes its user locale from the environment and records it.
  name=$("$emulator" reg query 'HKCU\Control Panel\International' /v LocaleName 2>/dev/null |
         tr -d '\r' | awk '$1 == "LocaleName" { print $3 }')
  [ "$name" = "${locale/_/-}" ] && echo "$locale: Wine's locale is $name" ||
    fail "$locale: Wine's locale is \"$name\""
  if bash "$dialog_screens" "$emulator" "$demo" "$scr" "$out/$locale" >"$out/$locale.log" 2>&1; then
    echo "$locale: dialogs at 144 DPI read back and behave (screenshots in $out/$locale)"
  else
    fail "$locale: dialogs at 144 DPI"
    cat "$out/$locale.log"
  fi
done

# The full screen at the screen's real size, ended by a key.
err="$out/fullscreen.err"
MAREVIA_REPORT_FIRST_FRAME=1 "$emulator" "$scr" /s 2>"$err" &
pid=$!
if wait_until 120 saver_ready $pid "$err" && alive $pid; then
  id=$(xdotool search --onlyvisible --name '^Marevia 3D Screensaver$' 2>/dev/null | tail -1)
  size=$(xdotool getwindowgeometry --shell "$id" 2>/dev/null | awk -F= '/^(WIDTH|HEIGHT)=/ { printf "%s ", $2 }')
  [ "$size" = "$sw $sh " ] && echo "/s: the window is ${sw}x${sh}, the whole screen" ||
    fail "/s: the window is $size, the screen ${sw} $sh"
  wait_until 60 fills_screen "$out/fullscreen.png" "$sw" "$sh" &&
    echo "/s: the scene fills the screen ($out/fullscreen.png)" || fail "/s: the scene does not fill the screen"
  xdotool key space
  finish $pid 30; code=$?
  [ $code = 0 ] && echo "/s: a key ended it (0)" || fail "/s: exit $code"
else
  fail "/s: no first frame"; cat "$err"
  kill $pid 2>/dev/null
fi
exit $status
