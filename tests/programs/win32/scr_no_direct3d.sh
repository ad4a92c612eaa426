#!/usr/bin/env bash
# Without Direct3D 8 (d3d8.dll disabled): "/c" shows the message box of
# string 2101, "/s" the moving 300 x 150 error box with that text on the
# window colour; a key ends it.
set -uo pipefail
emulator=$1 scr=$2 host=$3 dir=$4
. "$(dirname "$0")/run_lib.sh"
status=0
export WINEDLLOVERRIDES="mscoree,mshtml,d3d8="
# String 2101 as the program's ANSI code page (1252) has it.
expected=$(printf 'Direct3D 8.0 forse non e stato inizializzato. Installa l\x92ultima versione di DirectX.')

# 1. /c: the message box, read by the host and by eye.
"$emulator" "$scr" /c &
pid=$!
wait_until 60 saver_window_shown || fail "no message box"
geometry=$(xwininfo -root -tree | awk '/"Marevia 3D Screensaver"/ { print $(NF-1); exit }')
shot "$dir/win32_no_d3d_config.png"
text=$(timeout 60 "$emulator" "$host" message "Marevia 3D Screensaver" | tr -d '\r')
[ "$text" = "$expected" ] && echo "message box text: string 2101" ||
  fail "message box text: $(printf '%s' "$text" | od -c | head -3)"
finish $pid 30; code=$?
[ $code = 0 ] && echo "/c ended (0) after OK" || fail "/c: exit $code"
if [ -n "$geometry" ]; then
  convert "$dir/win32_no_d3d_config.png" -crop "$geometry" +repage \
    -resize 300% "$dir/win32_no_d3d_config_box.png"
  echo "read back: $(tesseract "$dir/win32_no_d3d_config_box.png" - -l ita 2>/dev/null | tr '\n' ' ')"
fi

# 2. /s: the error box. Wine's window colour is white.
box_geometry() {
  convert "$1" -fill black +opaque white -format '%@' info:
}
"$emulator" "$scr" /s &
pid=$!
wait_until 60 saver_window_shown || fail "no full-screen window"
first=""
box_seen() {
  shot "$dir/win32_no_d3d_full.png" || return 1
  first=$(box_geometry "$dir/win32_no_d3d_full.png")
  # The inside of the box: 298 x 148 within its black frame.
  [ "${first%%+*}" = "298x148" ]
}
wait_until 60 box_seen || fail "no 300 x 150 box (saw $first)"
echo "error box at $first"
convert "$dir/win32_no_d3d_full.png" -crop "$first" +repage -resize 300% "$dir/win32_no_d3d_box.png"
ocr=$(tesseract "$dir/win32_no_d3d_box.png" - -l ita 2>/dev/null | tr '\n' ' ')
echo "read back: $ocr"
# Letters and digits only: the bold font reads as "Direct 3D 8,0".
letters=$(tr -cd 'A-Za-z0-9' <<<"$ocr")
grep -q "Direct3D80forsenonestatoinizializzatoInstalla" <<<"$letters" &&
  grep -q "ultimaversionediDirectX" <<<"$letters" || fail "the box does not show string 2101"
moved() {
  shot "$dir/win32_no_d3d_full2.png" || return 1
  second=$(box_geometry "$dir/win32_no_d3d_full2.png")
  [ "${second%%+*}" = "298x148" ] && [ "$second" != "$first" ]
}
wait_until 30 moved && echo "moved to $second" || fail "the box does not move"
xdotool key space
finish $pid 30; code=$?
[ $code = 0 ] && echo "/s ended (0) on a key" || fail "/s: exit $code"
exit $status
