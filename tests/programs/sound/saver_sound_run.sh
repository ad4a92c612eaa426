#!/usr/bin/env bash
# The Linux saver's own surf, captured through SDL's disk driver: the hack's
# --volume/--balance show at the ends of the range against a plain run,
# --mute opens no sound device, a value out of range is moved into it, one
# that is no number is refused, and nothing the options said reaches the
# settings file.
# Usage: saver_sound_run.sh MAREVIA CHECK
set -euo pipefail
# On a display of its own: on the suite's shared one another test's windows
# and input can reach this run's window, and a reset of its device starts
# the surf over, which moves the stretch the levels are measured on.
if [ -z "${MAREVIA_OWN_DISPLAY:-}" ]; then
  root=$(cd "$(dirname "$0")" && pwd)
  while [ ! -x "$root/scripts/with-xvfb" ] && [ "$root" != / ]; do root=$(dirname "$root"); done
  MAREVIA_OWN_DISPLAY=1 exec "$root/scripts/with-xvfb" bash "$0" "$@"
fi
program=$1
check=$2
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" SDL_AUDIODRIVER=disk
# Long enough that each capture holds the stretch measured (about 5 s idle).
export MAREVIA_TEST_FRAMES=300

run() {
  local name=$1
  shift
  SDL_DISKAUDIOFILE="$work/$name.raw" "$program" /t "$@" 2>/dev/null
}
status=0
run plain
run quiet --volume 0 --balance 0
run right -volume=100 -balance 100
run muted --mute
# The plain run plays at the default balance 50, one step left: its right
# side is 1 dB down.
python3 "$check" level "$work/quiet.raw" "$work/plain.raw" --raw 48000 2 --expect -30 -79 --tolerance 0.3 || status=1
python3 "$check" level "$work/right.raw" "$work/plain.raw" --raw 48000 2 --expect -50 1 --tolerance 0.3 || status=1
if [ -e "$work/muted.raw" ]; then echo "--mute opened a sound device"; status=1; fi
# Out of range: the nearest value, one warning, and the surf plays.
SDL_DISKAUDIOFILE="$work/over.raw" "$program" /t --volume 300 --balance 100 2>"$work/warning.txt" ||
  { echo "--volume 300 did not run"; status=1; }
[ "$(grep -c '^marevia: --volume 300: the range is 0 to 100' "$work/warning.txt")" = 1 ] ||
  { cat "$work/warning.txt"; status=1; }
python3 "$check" level "$work/over.raw" "$work/plain.raw" --raw 48000 2 --expect -50 1 --tolerance 0.3 || status=1
# Not a number: refused before anything opens.
if "$program" /t --volume loud 2>"$work/error.txt"; then echo "--volume loud was taken"; status=1; fi
grep -q '^marevia: unknown option --volume "loud"' "$work/error.txt" || { cat "$work/error.txt"; status=1; }
if grep -Eq 'Dorodur Sound|Sound Balance|Mute' "$work/config/marevia/settings.ini"; then
  echo "an option reached the settings file:"; cat "$work/config/marevia/settings.ini"; status=1
fi
exit $status
