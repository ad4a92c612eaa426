#!/usr/bin/env bash
# "Marevia 3D.scr /t" on the display: a screenshot of its window is neither
# black nor uniform, and the program ends by itself after the test frames.
set -euo pipefail
emulator=$1 scr=$2 dir=$3
shot="$dir/win32_scr_screenshot.png"
rm -f "$shot"
MAREVIA_TEST_FRAMES=400 "$emulator" "$scr" /t &
pid=$!
# Wait for the window, then give it a few frames.
for _ in $(seq 100); do
  xwininfo -root -tree 2>/dev/null | grep -q 'Marevia 3D Screensaver' && break
  sleep 0.1
done
# The first frames can take a while on a loaded machine: look again until the
# scene shows or the program ends.
ok=1
for _ in $(seq 40); do
  sleep 0.5
  import -window root "$shot" 2>/dev/null || continue
  # The test window's client area: 600 x 400, at (50, 50) when no window
  # manager moves it. Crop there and judge the picture.
  crop=$(convert "$shot" -crop 600x400+50+50 +repage -format '%[fx:mean] %[fx:standard_deviation]' info:)
  read -r mean sd <<<"$crop"
  if awk -v m="$mean" -v s="$sd" 'BEGIN { exit !(m > 0.1 && s > 0.02) }'; then ok=0; break; fi
  kill -0 $pid 2>/dev/null || break
done
echo "client mean $mean, deviation $sd"
wait $pid
exit $ok
