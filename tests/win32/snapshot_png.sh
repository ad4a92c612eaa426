#!/usr/bin/env bash
# marevia-snapshot.exe draws the background through Direct3D 8 and writes a
# PNG that an independent decoder (ImageMagick) reads with the exact colours.
set -euo pipefail
emulator=$1 tool=$2 dir=$3
out="$dir/win32_snapshot.png"
rm -f "$out"
"$emulator" "$tool" --time 0.5 --size 320x240 --seed 3 --view center --out "Z:${out//\//\\}"
[ "$(identify -format '%w %h' "$out")" = "320 240" ]
pixel() { convert "$out" -format "%[hex:p{$1,$2}]" info:; }
for x in 0 160 319; do
  [ "$(pixel $x 0)" = 71B9BE ] || { echo "top row at $x: $(pixel $x 0)"; exit 1; }
  [ "$(pixel $x 239)" = 468E94 ] || { echo "bottom row at $x: $(pixel $x 239)"; exit 1; }
done
# Refuses bad options with status 2 and writes nothing.
set +e
"$emulator" "$tool" --time 1 --size 0x0 --out "Z:${out//\//\\}.bad" 2>/dev/null
status=$?
set -e
[ $status -eq 2 ] && [ ! -e "$out.bad" ]
echo "snapshot ok: $out"
