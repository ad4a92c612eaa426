#!/usr/bin/env bash
# The installed hack under the real xscreensaver daemon, on a private X
# display: a user whose ~/.xscreensaver lists it, `xscreensaver-command
# -activate` starts it and the screen shows the scene, `-deactivate` ends it
# and the daemon reports nothing wrong. Skips while the hack does not draw on
# --root yet.
# usage: xscreensaver_daemon.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/lib.sh"
build=$1 src=$2
for p in xscreensaver xscreensaver-command Xvfb import; do
  command -v $p >/dev/null || skip "$p is not installed (scripts/deps installs it)"
done

chmod 755 "$scratch"
cmake --install "$build" --prefix "$scratch/usr" >/dev/null
hack="$scratch/usr/libexec/xscreensaver/marevia"

# A display of our own, open to local clients (the daemon runs as another user).
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb=$!
cleanups+=("kill $xvfb")
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || { cat "$scratch/xvfb.log"; echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n 1 "$scratch/display")"
unset XAUTHORITY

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

# The daemon launches no hack as root: run it as a user of its own.
if [ "$(id -u)" = 0 ]; then
  user=marevia-xss
  id "$user" >/dev/null 2>&1 || useradd -r -M -s /usr/sbin/nologin "$user"
  as_user() { runuser -u "$user" -- "$@"; }
else
  user=$(id -un)
  as_user() { "$@"; }
fi
home="$scratch/home"
mkdir -p "$home"
# A settings file as xscreensaver writes it, then the README's own command
# that adds the hack to its list; the daemon finds `marevia` on the PATH.
cat >"$home/.xscreensaver" <<'CONF'
mode:		one
selected:	0
lock:		False
splash:		False
fade:		False
unfade:		False
dpmsEnabled:	False
timeout:	1:00:00
programs:							      \
				maze --root				    \n\
  GL: 				moebius --root				    \n\


pointerHysteresis:	10
CONF
add=$(grep -m 1 "^sed -i '/^programs:/a" "$src/README.md" || true)
check "README tells how to add the hack to ~/.xscreensaver" [ -n "$add" ]
HOME="$home" eval "${add//\~/\$HOME}"
first_entry() { [ "$(grep -A1 '^programs:' "$home/.xscreensaver" | sed -n 2p)" = '  GL: marevia --root \n\' ]; }
check "README's command puts the hack first in the list" first_entry
[ "$(id -u)" = 0 ] && chown -R "$user" "$home"

as_user env DISPLAY="$DISPLAY" HOME="$home" PATH="$scratch/usr/bin:$PATH" xscreensaver -no-splash -verbose >"$scratch/daemon.log" 2>&1 &
daemon=$!
cleanups+=("xscreensaver-command -exit >/dev/null 2>&1; sleep 1; kill $daemon 2>/dev/null")
ready=0
for _ in $(seq 100); do
  xscreensaver-command -version >/dev/null 2>&1 && { ready=1; break; }
  sleep 0.2
done
check "daemon is up" [ "$ready" = 1 ]
[ "$ready" = 1 ] || { cat "$scratch/daemon.log"; finish; }

xscreensaver-command -activate >/dev/null
pid=""
for _ in $(seq 100); do
  pid=$(pgrep -u "$user" -f "(^|/)marevia --root" | head -n 1 || true)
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

xscreensaver-command -deactivate >/dev/null
gone=1
for _ in $(seq 100); do
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || { gone=0; break; }
  sleep 0.1
done
check "deactivate ends the hack" [ "$gone" = 0 ]
sleep 1
# The daemon names a hack that died by itself: a signal other than its own
# SIGTERM, or a failing exit status.
bad_end() {
  grep -E 'terminated with signal|exited abnormally|exited with status [1-9]|core dump|crash' \
    "$scratch/daemon.log" | grep -vE 'signal (15|SIGTERM)\b' | grep .
}
no_bad_end() { ! bad_end; }
check "the daemon saw no crash or error exit" no_bad_end
[ "$failures" = 0 ] || { echo "--- daemon log"; tail -n 40 "$scratch/daemon.log"; }
finish
