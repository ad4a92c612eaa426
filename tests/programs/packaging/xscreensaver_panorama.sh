#!/usr/bin/env bash
# The installed hack under the real xscreensaver daemon on one X screen with
# two RandR monitors: the daemon starts one hack per monitor, and together
# they show one picture of one moment.
#   pair:    side by side, 2 x 640 x 480: the left and right halves of the
#            panorama, joined across the seam (its colour step no larger
#            than a few typical steps between neighbouring columns).
#   stacked: one above the other: a layout the halves do not cover, so both
#            draw the centre view, the same picture of the same moment.
# Both share one scene record on the root window while they run; it is gone
# once they end. Of the pair, exactly one plays the surf.
# usage: xscreensaver_panorama.sh BUILD_DIR SOURCE_DIR MONITOR_HELPER pair|stacked
source "$(dirname "$0")/lib.sh"
build=$1 src=$2 monitors=$3 layout=$4
# Small monitors (the smallest mode the saver takes): the hacks present the
# same ticks of the shared clock, and a screenshot taken between two
# presents of one tick shows pictures a frame apart, a frame that must stay
# short on a loaded machine.
case $layout in
  pair) xvfb_screen=1280x480x24 seam=(x 640) halves=(640x480+0+0 640x480+640+0)
        placement=(LEFT 640x480+0+0 output RIGHT 640x480+640+0 none) ;;
  stacked) xvfb_screen=640x960x24 seam=(y 480) halves=(640x480+0+0 640x480+0+480)
        placement=(TOP 640x480+0+0 output BOTTOM 640x480+0+480 none) ;;
  *) echo "unknown layout $layout"; exit 2 ;;
esac
source "$(dirname "$0")/xscreensaver_lib.sh"

set_monitors "$monitors" "${placement[@]}"
[ "$layout" = pair ] && sound_to "$scratch/audio/daemon.raw"
# Each hack logs the moment of every picture it presents.
presents="$scratch/presents.log"
: >"$presents"
chmod 666 "$presents"
user_env+=(MAREVIA_PRESENT_LOG="$presents")

start_daemon
xscreensaver-command -activate >/dev/null
hacks() { display_hacks; }
pids=""
for _ in $(seq 150); do
  pids=$(hacks)
  [ "$(echo "$pids" | grep -c .)" = 2 ] && break
  sleep 0.2
done
check "the daemon starts one hack per monitor ($(echo $pids))" [ "$(echo "$pids" | grep -c .)" = 2 ]

check "both hacks joined one scene record" wait_shared_record
if [ "$layout" = pair ]; then
  check "the surf is heard under the daemon" wait_sound "$scratch/audio/daemon.raw" 1
  holders=$(sound_holders "$scratch/audio/daemon.raw" $pids)
  check "exactly one hack plays it ($holders of them hold the sound output)" [ "$holders" = 1 ]
fi

shot="$build/packaging/xscreensaver-panorama-$layout.png"
mkdir -p "$(dirname "$shot")"
drawn=1
for _ in $(seq 120); do
  sleep 0.5
  import -window root "$shot" 2>/dev/null || continue
  if looks_like_scene "$shot" "${halves[0]}" >"$scratch/look.log" &&
     looks_like_scene "$shot" "${halves[1]}" >>"$scratch/look.log"; then drawn=0; break; fi
done
cat "$scratch/look.log" 2>/dev/null || true
check "both monitors show the scene ($shot)" [ "$drawn" = 0 ]
# A loaded machine takes seconds over each hack's first frames (its
# shaders, its pictures): the figures are of frames that follow the clock.
presents_of() { awk -v p="$1" '$3 == p' "$presents" | grep -c . || true; }
steady() {
  local p deadline=$((SECONDS + 120))
  for p in $pids; do
    while [ "$(presents_of "$p")" -lt 10 ]; do
      [ $SECONDS -lt $deadline ] || return 1
      sleep 0.3
    done
  done
}
check "both hacks present frame after frame" steady

# The best of up to ten screenshots: one taken between the two presents of
# a tick catches pictures a frame apart (tests/programs/linux/run_modes.sh, joined). Two centre views side by
# side measure about 80 and swapped halves 150, joined halves 1 to 5 on a
# machine loaded three times over; at this size two runs' moments differ by
# about 15 typical steps, one moment drawn by two hacks by 1 to 4.5.
figure_of() { awk '{ print $NF }' "$scratch/figure.log"; }
below() { awk -v f="$(figure_of)" -v limit="$1" 'BEGIN { exit !(f < limit) }'; }
best_figure() {  # best_figure LIMIT [--repeat]
  local limit=$1 try best=""
  shift
  for try in $(seq 10); do
    import -window root "$scratch/try.png" || continue
    python3 "$src/tests/programs/packaging/seam_figure.py" "$scratch/try.png" "${seam[@]}" "$@" \
      >"$scratch/try.log" || continue
    local f
    f=$(awk '{ print $NF }' "$scratch/try.log")
    if [ -z "$best" ] || awk -v f="$f" -v b="$best" 'BEGIN { exit !(f < b) }'; then
      best=$f
      cp "$scratch/try.log" "$scratch/figure.log"
      cp "$scratch/try.png" "$shot"
    fi
    below "$limit" && break
    sleep 0.3
  done
  cat "$scratch/figure.log"
}
if [ "$layout" = pair ]; then
  best_figure 10
  check "the picture goes on across the seam (figure $(figure_of))" below 10

  # Each half against marevia-snapshot's picture of the moment its hack
  # reported, with the record's seed and sway offset: the hacks stopped while
  # the screen is taken, so that the last moment each logged is the one it
  # shows (or, stopped between its present and its log line, the one before).
  snapshot="$build/platform/linux/marevia-snapshot"
  seed=$(record | sed -n 's/.*seed \([0-9]*\).*/\1/p')
  sway=$(record | sed -n 's/.*sway \([0-9a-f]*\).*/\1/p')
  # shellcheck disable=SC2086
  kill -STOP $pids
  import -window root "$scratch/still.png"
  cp "$presents" "$scratch/presents.at-still"
  # shellcheck disable=SC2086
  kill -CONT $pids
  half_matches() {  # half_matches PID: the best PSNR of its half, on stdout
    local pid=$1 view moments best="" m crop
    view=$(awk -v p="$pid" '$3 == p { v = $NF } END { print v }' "$scratch/presents.at-still")
    # The last two moments it logged, and the next tick's: stopped between a
    # present and its line, it shows a moment it has not logged yet.
    moments=$(awk -v p="$pid" '$3 == p { print $7; last = $7; stride = $11 }
                               END { if (last != "") printf "%.3f\n", last + stride * 0.005 }' \
              "$scratch/presents.at-still" | tail -n 3)
    [ "$view" = right ] && crop=640x480+640+0 || crop=640x480+0+0
    convert "$scratch/still.png" -crop "$crop" +repage "$scratch/half-$pid.png"
    for m in $moments; do
      "$snapshot" --time "$m" --size 640x480 --seed "$seed" --view "$view" --sway "0x$sway" \
        --water moment --out "$scratch/snap-$pid-$m.png" >/dev/null 2>&1 || continue
      local psnr
      psnr=$(compare -metric PSNR "$scratch/half-$pid.png" "$scratch/snap-$pid-$m.png" null: 2>&1 |
             awk '{ print ($1 == "inf" ? 99 : $1) }')
      echo "hack $pid ($view half) at moment $m: $psnr dB" >&2
      if [ -z "$best" ] || awk -v a="$psnr" -v b="$best" 'BEGIN { exit !(a > b) }'; then best=$psnr; fi
    done
    echo "${best:-0}"
  }
  for pid in $pids; do
    psnr=$(half_matches "$pid")
    check "hack $pid's half is the snapshot of the moment it reported ($psnr dB)" \
      awk -v p="$psnr" 'BEGIN { exit !(p >= 35) }'
  done
else
  best_figure 8 --repeat
  check "both monitors show the same moment (figure $(figure_of))" below 8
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
