#!/usr/bin/env bash
# The installed hack under the real xscreensaver daemon on one X screen with
# two RandR monitors: the daemon starts one hack per monitor, and together
# they show one picture of one moment.
#   pair:    side by side, 2 x 1280 x 1024: the left and right halves of the
#            panorama, joined across the seam (its colour step no larger
#            than a few typical steps between neighbouring columns).
#   stacked: one above the other: a layout the halves do not cover, so both
#            draw the centre view, the same picture of the same moment.
# Both share one scene record on the root window while they run; it is gone
# once they end.
# usage: xscreensaver_panorama.sh BUILD_DIR SOURCE_DIR MONITOR_HELPER pair|stacked
source "$(dirname "$0")/lib.sh"
build=$1 src=$2 monitors=$3 layout=$4
case $layout in
  pair) xvfb_screen=2560x1024x24 seam=(x 1280)
        placement=(LEFT 1280x1024+0+0 output RIGHT 1280x1024+1280+0 none) ;;
  stacked) xvfb_screen=1280x2048x24 seam=(y 1024)
        placement=(TOP 1280x1024+0+0 output BOTTOM 1280x1024+0+1024 none) ;;
  *) echo "unknown layout $layout"; exit 2 ;;
esac
source "$(dirname "$0")/xscreensaver_lib.sh"

"$monitors" "${placement[@]}" >"$scratch/monitors.log"
check "the server reports the two monitors" [ "$(wc -l <"$scratch/monitors.log")" = 2 ]
cat "$scratch/monitors.log"

start_daemon
xscreensaver-command -activate >/dev/null
hacks() { pgrep -u "$user" -f "(^|/)marevia --root" || true; }
pids=""
for _ in $(seq 150); do
  pids=$(hacks)
  [ "$(echo "$pids" | grep -c .)" = 2 ] && break
  sleep 0.2
done
check "the daemon starts one hack per monitor ($(echo $pids))" [ "$(echo "$pids" | grep -c .)" = 2 ]

record() { xprop -root _MAREVIA_SHARED_SCENE 2>/dev/null || true; }
shared=1
for _ in $(seq 100); do
  record >"$scratch/record.log"
  grep -Eq 'members [0-9]+ [0-9]+' "$scratch/record.log" && { shared=0; break; }
  sleep 0.2
done
check "both hacks joined one scene record" [ "$shared" = 0 ]
cat "$scratch/record.log"

shot="$build/packaging/xscreensaver-panorama-$layout.png"
mkdir -p "$(dirname "$shot")"
if [ "$layout" = pair ]; then halves=(1280x1024+0+0 1280x1024+1280+0)
else halves=(1280x1024+0+0 1280x1024+0+1024); fi
drawn=1
for _ in $(seq 120); do
  sleep 0.5
  import -window root "$shot" 2>/dev/null || continue
  if looks_like_scene "$shot" "${halves[0]}" >"$scratch/look.log" &&
     looks_like_scene "$shot" "${halves[1]}" >>"$scratch/look.log"; then drawn=0; break; fi
done
cat "$scratch/look.log" 2>/dev/null || true
check "both monitors show the scene ($shot)" [ "$drawn" = 0 ]

# A few frames later, once every frame of both is of the same build.
figure_of() { awk '{ print $NF }' "$scratch/figure.log"; }
below() { awk -v f="$(figure_of)" -v limit="$1" 'BEGIN { exit !(f < limit) }'; }
sleep 2
import -window root "$shot"
if [ "$layout" = pair ]; then
  python3 "$src/tests/packaging/seam_figure.py" "$shot" "${seam[@]}" | tee "$scratch/figure.log"
  # Two centre views side by side measure about 80, swapped halves 150; a
  # joined picture 1 to 10, as the hacks present at their own moments and
  # keep water ripples of their own (tests/linux/run_modes.sh, joined).
  check "the picture goes on across the seam (figure $(figure_of))" below 20
else
  python3 "$src/tests/packaging/seam_figure.py" "$shot" "${seam[@]}" --repeat |
    tee "$scratch/figure.log"
  # Two runs' moments differ by about 28 typical steps; one moment drawn by
  # two processes, a frame apart at most, by 0.6 to 2.
  check "both monitors show the same moment (figure $(figure_of))" below 5
fi

xscreensaver-command -deactivate >/dev/null
gone=1
for _ in $(seq 100); do
  [ -z "$(hacks)" ] && { gone=0; break; }
  sleep 0.1
done
check "deactivate ends both hacks" [ "$gone" = 0 ]
no_record() { ! record | grep -q members; }
check "the last hack to end clears the record" no_record
check "the daemon saw no crash or error exit" no_bad_end
[ "$failures" = 0 ] || { echo "--- daemon log"; tail -n 40 "$scratch/daemon.log"; }
finish
