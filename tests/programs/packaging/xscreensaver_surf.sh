#!/usr/bin/env bash
# The surf under the real xscreensaver daemon, on two monitors (one Xvfb
# screen split in two by RandR virtual monitors): the daemon starts one hack
# per monitor, both join one shared scene, exactly one of them plays the surf (for a user who had no ~/.xscreensaver before
# marevia-xscreensaver add), captured through SDL's disk driver from the daemon's
# own environment, at the level the same settings give in --window.
# usage: xscreensaver_surf.sh BUILD_DIR SOURCE_DIR MONITOR_HELPER
source "$(dirname "$0")/lib.sh"
build=$1 src=$2 monitors=$3
command -v python3 >/dev/null || skip "python3 is not installed (scripts/deps installs it)"
xvfb_screen=2048x768x24
xss_fresh=1  # a user with no ~/.xscreensaver yet
source "$(dirname "$0")/xscreensaver_lib.sh"
set_monitors "$monitors" LEFT 1024x768+0+0 output RIGHT 1024x768+1024+0 none

audio="$scratch/audio"
sound_to "$audio/daemon.raw"
# The level in dBFS of the first SECONDS of sound (from its first non-silent
# sample), both channels together; "none" for silence. Blocks of 100 ms that
# are silent are left out: a capture device starved by a loaded machine
# writes gaps, which say nothing of the level the saver plays at.
level() {  # level FILE SECONDS
  python3 - "$1" "$2" <<'PY'
import array, math, sys
s = array.array("f")
s.frombytes(open(sys.argv[1], "rb").read())
start = next((i for i, v in enumerate(s) if abs(v) > 1e-6), None)
if start is None:
    print("none"); sys.exit()
start -= start % 2
block, want, energy, count, i = 9600, int(float(sys.argv[2]) * 48000) * 2, 0.0, 0, start
while count < want and i + block <= len(s):
    e = sum(v * v for v in s[i : i + block])
    if e / block > 1e-8:
        energy += e; count += block
    i += block
print("%.2f" % (10 * math.log10(energy / count)) if count else "none")
PY
}

# The hacks of this test's daemon (another test's may still be ending).
our_hacks() {
  local p
  for p in $(pgrep -u "$user" -f "(^|/)marevia --root" || true); do
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "SDL_DISKAUDIOFILE=$audio/daemon.raw" && echo "$p"
  done
  return 0
}
start_daemon
xscreensaver-command -activate >/dev/null
pids=""
for _ in $(seq 150); do
  pids=$(our_hacks)
  [ "$(wc -w <<<"$pids")" -ge 2 ] && break
  sleep 0.2
done
check "the daemon starts one hack per monitor ($(wc -w <<<"$pids") hacks)" [ "$(wc -w <<<"$pids")" = 2 ]

check "both hacks joined one scene record" wait_shared_record

check "the surf is heard under the daemon" wait_sound "$audio/daemon.raw" 3
holders=$(sound_holders "$audio/daemon.raw" $pids)
check "exactly one hack plays it ($holders of them hold the sound output)" [ "$holders" = 1 ]

shot="$build/packaging/xscreensaver-surf.png"
drawn=1
for _ in $(seq 60); do
  import -window root "$shot" 2>/dev/null || { sleep 0.5; continue; }
  if looks_like_scene "$shot" 1024x768+0+0 >/dev/null && looks_like_scene "$shot" 1024x768+1024+0 >/dev/null; then
    drawn=0; break
  fi
  sleep 0.5
done
check "both monitors show the scene ($shot)" [ "$drawn" = 0 ]
xscreensaver-command -deactivate >/dev/null
for _ in $(seq 100); do [ -n "$(our_hacks)" ] || break; sleep 0.1; done

# The same settings in a window of its own, as the reference level.
as_user "${user_env[@]}" SDL_DISKAUDIOFILE="$audio/window.raw" MAREVIA_TEST_FRAMES=400 \
  "$hack" --window >"$scratch/window.log" 2>&1 || true
daemon_db=$(level "$audio/daemon.raw" 2)
window_db=$(level "$audio/window.raw" 2)
echo "surf level over its first 2 s: $daemon_db dBFS under the daemon, $window_db dBFS in --window"
same_level() {
  [ "$daemon_db" != none ] && [ "$window_db" != none ] &&
    awk -v a="$daemon_db" -v b="$window_db" 'BEGIN { d = a - b; exit !(d < 0.5 && d > -0.5) }'
}
check "the daemon's surf plays at the level of --window" same_level
[ "$failures" = 0 ] || { echo "--- daemon log"; tail -n 40 "$scratch/daemon.log"; }
finish
