#!/usr/bin/env bash
# marevia-snapshot.exe renders a moment of the scene through Direct3D 8 into
# a PNG that an independent decoder (ImageMagick) reads: the right size, a
# picture with content, and the same picture again for the same moment.
set -euo pipefail
emulator=$1 tool=$2 dir=$3
dos() { local p=$1; echo "Z:${p//\//\\}"; }
a="$dir/win32_snapshot_a.png" b="$dir/win32_snapshot_b.png"
rm -f "$a" "$b"
"$emulator" "$tool" --time 2.5 --size 320x240 --seed 3 --view center --out "$(dos "$a")"
"$emulator" "$tool" --time 2.5 --size 320x240 --seed 3 --view center --out "$(dos "$b")"
[ "$(identify -format '%w %h' "$a")" = "320 240" ]
sd=$(convert "$a" -format '%[fx:standard_deviation]' info:)
echo "deviation $sd"
awk -v s="$sd" 'BEGIN { exit !(s > 0.02) }'
differing=$(compare -metric AE "$a" "$b" null: 2>&1 || true)
[ "$differing" = 0 ] || { echo "the same moment differs in $differing pixels"; exit 1; }
# Refuses bad options with status 2 and writes nothing.
set +e
"$emulator" "$tool" --time 1 --size 0x0 --out "$(dos "$a.bad")" 2>/dev/null
status=$?
set -e
[ $status -eq 2 ] && [ ! -e "$a.bad" ]
echo "snapshot ok: $a"
