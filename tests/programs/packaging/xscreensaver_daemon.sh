#!/usr/bin/env bash
# The installed hack under the real xscreensaver daemon, on a private X
# display: a user whose ~/.xscreensaver lists it, `xscreensaver-command
# -activate` starts it and the screen shows the scene, `-deactivate` ends it
# and the daemon reports nothing wrong. Skips while the hack does not draw on
# --root yet.
# usage: xscreensaver_daemon.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/lib.sh"
build=$1 src=$2
source "$(dirname "$0")/xscreensaver_lib.sh"

# Does the hack draw on --root? One that ends at once, cleanly, has no such
# mode yet; one that fails there is a fault.
set +e
timeout 5 "$hack" --root >"$scratch/probe.log" 2>&1
rc=$?
set -e
if [ "$rc" = 0 ]; then
  cat "$scratch/probe.log"
  skip "the installed hack ends at once on --root: it cannot draw there yet"
fi
check "hack keeps drawing on --root until stopped (rc $rc)" [ "$rc" = 124 ]
[ "$rc" = 124 ] || cat "$scratch/probe.log"

# Every option xscreensaver-settings can pass is taken.
set +e
MAREVIA_TEST_FRAMES=20 timeout 60 "$hack" --window --speed 9 --brightness 1 --volume 0 \
  --balance 100 --mute --delay 20000 --fps >"$scratch/options.log" 2>&1
rc=$?
MAREVIA_TEST_FRAMES=20 timeout 60 "$hack" -window -speed 1 -brightness 9 -volume 100 \
  -balance 0 -sound -delay 0 >>"$scratch/options.log" 2>&1
rc2=$?
set -e
check "hack takes the options of its description (rc $rc, $rc2)" [ "$rc$rc2" = 00 ]
[ "$rc$rc2" = 00 ] || cat "$scratch/options.log"

start_daemon
xscreensaver-command -activate >/dev/null
pid=""
for _ in $(seq 100); do
  pid=$(display_hacks | head -n 1)
  [ -n "$pid" ] && break
  sleep 0.2
done
check "activate starts the hack" [ -n "$pid" ]

shot="$build/packaging/xscreensaver-daemon.png"
drawn=1
if [ -n "$pid" ]; then
  for _ in $(seq 60); do
    sleep 0.5
    import -window root "$shot" 2>/dev/null || continue
    if looks_like_scene "$shot" >"$scratch/look.log"; then drawn=0; break; fi
    kill -0 "$pid" 2>/dev/null || break
  done
  cat "$scratch/look.log" 2>/dev/null || true
fi
check "the screen shows the scene ($shot)" [ "$drawn" = 0 ]

# -cycle replaces the hack: the old one ends by the daemon's SIGTERM itself,
# after its cleanup, which the daemon takes as a normal end (one that exits 0
# on SIGTERM it logs as "exited abnormally with status 0").
if [ -n "$pid" ]; then
  xscreensaver-command -cycle >/dev/null
  cycled=""
  for _ in $(seq 300); do
    cycled=$(display_hacks | grep -vx "$pid" | head -n 1)
    [ -n "$cycled" ] && ! kill -0 "$pid" 2>/dev/null && break
    sleep 0.1
  done
  check "-cycle replaces the hack" [ -n "$cycled" ]
  [ -n "$cycled" ] && pid=$cycled
fi

# The daemon's graphics process watches the hacks and reports how they end;
# it exits when the screen unblanks.
gfx_ends() { grep -c 'xscreensaver-gfx exited' "$scratch/daemon.log" || true; }
gfx_ended=$(gfx_ends)
xscreensaver-command -deactivate >/dev/null
gone=1
# A generous deadline: on a loaded machine llvmpipe's threads take a while.
for _ in $(seq 300); do
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || { gone=0; break; }
  sleep 0.1
done
check "deactivate ends the hack" [ "$gone" = 0 ]
# A bad end is logged by the graphics process before it exits: its exit, in
# the daemon's log, is the last word on the hacks.
for _ in $(seq 300); do
  [ "$(gfx_ends)" -gt "$gfx_ended" ] && break
  sleep 0.1
done
check "the daemon's graphics process ended with the screen's unblanking" [ "$(gfx_ends)" -gt "$gfx_ended" ]
check "the daemon saw no crash or error exit" no_bad_end
echo "the daemon on the hack's ends: $(grep -E "\(marevia\)|pid [0-9]+: .*marevia" "$scratch/daemon.log" | tr '\n' ' ')"
[ "$failures" = 0 ] || { echo "--- daemon log"; tail -n 40 "$scratch/daemon.log"; }
finish
