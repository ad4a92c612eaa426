# Shared by the xscreensaver tests (after lib.sh): the hack installed into a
# temporary prefix, a private X display, a user for the daemon (which runs no
# hack as root) whose ~/.xscreensaver lists the hack the way the README says,
# and the daemon itself.
for p in xscreensaver xscreensaver-command Xvfb import; do
  command -v $p >/dev/null || skip "$p is not installed (scripts/deps installs it)"
done

chmod 755 "$scratch"
cmake --install "$build" --prefix "$scratch/usr" >/dev/null
hack="$scratch/usr/libexec/xscreensaver/marevia"

# A display of our own (of $xvfb_screen when set), open to local clients (the
# daemon runs as another user).
Xvfb -displayfd 3 -screen 0 "${xvfb_screen:-1280x1024x24}" -nolisten tcp -noreset 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb=$!
cleanups+=("kill $xvfb")
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || { cat "$scratch/xvfb.log"; echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n 1 "$scratch/display")"
unset XAUTHORITY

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
# The user's environment: the hack found by name on the PATH, as after
# installing the package.
user_env=(env DISPLAY="$DISPLAY" HOME="$home" PATH="$scratch/usr/bin:/usr/bin:/bin")

# The hacks on this test's display (the daemon names its screen, ":N.0"):
# another test's (its own probe of --root, say) runs as the same user on
# another display.
display_hacks() {
  local p
  for p in $(pgrep -u "$user" -f "(^|/)marevia --root" || true); do
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxE "DISPLAY=${DISPLAY}(\.[0-9]+)?" && echo "$p"
  done
  return 0
}

# A settings file as xscreensaver writes it (a test may start from a user
# who has none: xss_fresh=1), then the README's own command that lists the
# hack in it.
if [ -z "${xss_fresh:-}" ]; then
cat >"$home/.xscreensaver" <<'CONF'
mode:		one
selected:	1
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
fi
readme_line='  GL: "Marevia 3D" marevia --root \n\'
check "README tells how to list the hack in xscreensaver" grep -q '^marevia-xscreensaver add$' "$src/README.md"
"${user_env[@]}" marevia-xscreensaver add >"$scratch/add.log"
first_entry() { [ "$(grep -A1 '^programs:' "$home/.xscreensaver" | sed -n 2p)" = "$readme_line" ]; }
check "marevia-xscreensaver add puts the hack first in the list" first_entry
picked() { grep -qP '^mode:\t+one$' "$home/.xscreensaver" && grep -qP '^selected:\t+0$' "$home/.xscreensaver"; }
check "and picks it (mode one, selected 0)" picked
[ "$(id -u)" = 0 ] && chown -R "$user" "$home"

start_daemon() {
  as_user "${user_env[@]}" xscreensaver -no-splash -verbose >"$scratch/daemon.log" 2>&1 &
  daemon=$!
  cleanups+=("xscreensaver-command -exit >/dev/null 2>&1; sleep 1; kill $daemon 2>/dev/null")
  local ready=0
  for _ in $(seq 100); do
    xscreensaver-command -version >/dev/null 2>&1 && { ready=1; break; }
    sleep 0.2
  done
  check "daemon is up" [ "$ready" = 1 ]
  [ "$ready" = 1 ] || { cat "$scratch/daemon.log"; finish; }
  # It read the file add wrote (with its comment line) without a complaint.
  check "the daemon reads ~/.xscreensaver without a complaint" \
    sh -c "! grep -E 'unparsable line|unknown option' '$scratch/daemon.log'"
}

# The daemon names a hack that died by itself: a signal other than its own
# SIGTERM, or a failing exit status.
bad_end() {
  grep -E 'terminated with signal|exited abnormally|exited with status [1-9]|core dump|crash' \
    "$scratch/daemon.log" | grep -vE 'signal (15|SIGTERM)\b' | grep .
}
no_bad_end() { ! bad_end; }

# set_monitors HELPER NAME WxH+X+Y output|none NAME WxH+X+Y none: the screen
# as two RandR monitors (tests/programs/linux/x_monitor_helper.c).
set_monitors() {
  local helper=$1
  shift
  "$helper" "$@" >"$scratch/monitors.log"
  check "the server reports the two monitors" [ "$(grep -c . "$scratch/monitors.log")" = 2 ]
  cat "$scratch/monitors.log"
}

# The display's shared scene record; waits (20 s at most) until two hacks
# have joined it.
record() { xprop -root _MAREVIA_SHARED_SCENE 2>/dev/null || true; }
wait_shared_record() {
  local deadline=$((SECONDS + 20))
  until record >"$scratch/record.log"; grep -Eq 'members [0-9]+ [0-9]+' "$scratch/record.log"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
  cat "$scratch/record.log"
}

# The hacks' sound goes to FILE through SDL's disk driver (the daemon passes
# its environment on).
sound_to() {
  mkdir -p "$(dirname "$1")"
  [ "$(id -u)" = 0 ] && chown "$user" "$(dirname "$1")"
  user_env+=(SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$1")
}
# Seconds of stereo float samples (48 kHz) in FILE, 0 while there is none.
seconds_in() { [ -f "$1" ] && echo $(( $(stat -c %s "$1") / (48000 * 8) )) || echo 0; }
# wait_sound FILE SECONDS: until FILE holds that much sound (60 s at most).
wait_sound() {
  local deadline=$((SECONDS + 60))
  while [ "$(seconds_in "$1")" -lt "$2" ]; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}
# sound_holders FILE PID...: how many of these processes have FILE open.
sound_holders() {
  local file=$1 p n=0
  shift
  for p in "$@"; do
    ls -l "/proc/$p/fd" 2>/dev/null | grep -qF "$file" && n=$((n + 1))
  done
  echo $n
}
