#!/usr/bin/env bash
# The full-screen mode step-down and the remembered mode, on a 16-bit X
# screen: the desktop-size 32-bit mode chosen first cannot be created there,
# the same size in R5G6B5 can, and that mode is written to "Screen 1"
# ("Width", "Height", "Format" 23, "Adapter ID"). The next run starts with it
# at once: with "Adapter ID" removed, nothing is written again.
# Its own X server and Wine prefix (Wine's desktop belongs to one display).
set -uo pipefail
emulator=$1 scr=$2
. "$(dirname "$0")/run_lib.sh"
on_own_display 800x600x16 16bit "$0" "$@"
status=0
key='HKCU\Software\Quillon Software\Screensavers\Marevia\Screen 1'
value() {  # name -> the value's data as reg prints it, empty when absent
  "$emulator" reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | awk -v n="$1" '$1 == n { print $3 }'
}
has_value() { [ -n "$(value "$1")" ]; }
run_saver() {
  local err
  err=$(mktemp)
  MAREVIA_TEST_FRAMES=20 MAREVIA_REPORT_FIRST_FRAME=1 "$emulator" "$scr" /s 2>"$err" &
  local pid=$!
  finish $pid 120; local code=$?
  first_frame_in "$err" && [ $code = 0 ] || fail "run $1: exit $code, $(cat "$err")"
  rm -f "$err"
}

"$emulator" reg delete "$key" /f >/dev/null 2>&1
run_saver 1
# A fresh prefix may still be setting itself up while the run ends: the
# values are waited for, not read once.
wait_until 60 has_value Width || true
w=$(value Width) h=$(value Height) f=$(value Format)
id=$("$emulator" reg query "$key" /v "Adapter ID" 2>/dev/null | tr -d '\r' | awk '/REG_BINARY/ { print $NF }')
echo "remembered: Width $w, Height $h, Format $f, Adapter ID $id"
[ "$w" = 0x320 ] && [ "$h" = 0x258 ] && [ "$f" = 0x17 ] || fail "not the 800x600 R5G6B5 mode"
[ ${#id} = 32 ] && [ "$id" != 00000000000000000000000000000000 ] || fail "no adapter identifier"

"$emulator" reg delete "$key" /v "Adapter ID" /f >/dev/null 2>&1
run_saver 2
id=$("$emulator" reg query "$key" /v "Adapter ID" 2>/dev/null | tr -d '\r' | awk '/REG_BINARY/ { print $NF }')
[ -z "$id" ] && echo "second run: started in the remembered mode, nothing written" ||
  fail "second run fell back again (wrote $id)"
exit $status
