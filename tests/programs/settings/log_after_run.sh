#!/usr/bin/env bash
# The log after a real run of the program's test window: exactly the head and
# the tail, 128 bytes. On Linux also: a link planted at the log's path is not
# followed and the program still runs, and the log never replaces the
# settings. On Windows: where the root of C: takes no file, the log goes to
# %LOCALAPPDATA%\Marevia.
# Usage: log_after_run.sh linux PROGRAM | log_after_run.sh EMULATOR PROGRAM
set -euo pipefail
runner=$1
program=$2
page='<HTML><BODY><style><!--body { background-color: white; color: black; font-family: arial; font-size: 12}--></style></BODY></HTML>'
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export MAREVIA_TEST_FRAMES=3

check() {
  local log=$1
  [ -f "$log" ] || { echo "no log at $log"; exit 1; }
  [ "$(stat -c %s "$log")" = 128 ] || { echo "log is $(stat -c %s "$log") bytes"; exit 1; }
  [ "$(cat "$log")" = "$page" ] || { echo "log differs: $(cat "$log")"; exit 1; }
}

if [ "$runner" = linux ]; then
  export XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config"
  "$program" /t
  check "$work/state/marevia_log.html"
  "$program" /t
  check "$work/state/marevia_log.html"
  rm "$work/state/marevia_log.html"
  echo precious >"$work/victim"
  ln -s "$work/victim" "$work/state/marevia_log.html"
  "$program" /t
  [ "$(cat "$work/victim")" = precious ] || { echo "the link was followed"; exit 1; }
  # A "Log File" setting that names the settings file itself: the settings
  # stay (they were wiped and kept as a damaged copy holding the log), one
  # line says why there is no log.
  settings="$work/config/marevia/settings.ini"
  printf '[HKEY_CURRENT_USER\\Software\\Quillon Software\\Screensavers\\Marevia]\nDorodur Speed=dword:7\nLog File=sz:%s\n' \
    "$settings" >"$settings"
  "$program" /t 2>"$work/stderr"
  grep -q "^Dorodur Speed=dword:7$" "$settings" || { echo "the settings were replaced: $(cat "$settings")"; exit 1; }
  ! ls "$settings".damaged* >/dev/null 2>&1 || { echo "a damaged copy was made"; exit 1; }
  [ "$(grep -c "^marevia: the log $settings: it is the settings file" "$work/stderr")" = 1 ] ||
    { echo "not one line about the log: $(cat "$work/stderr")"; exit 1; }
else
  prefix="${MAREVIA_WINEPREFIX:-${MAREVIA_CACHE:-$HOME/.cache/marevia}/wineprefix}"
  "$runner" "$program" /t  # makes the prefix on first use
  log="$prefix/drive_c/marevia_log.html"
  echo "left from before" >"$log"
  "$runner" "$program" /t
  check "$log"
  # Where the root of C: takes no new file (a standard user's lot on
  # Windows): the log goes to %LOCALAPPDATA%\Marevia. Root may write
  # anywhere, so there a folder takes the file's place instead.
  rm -f "$log"
  if [ "$(id -u)" = 0 ]; then mkdir "$log"; else chmod a-w "$prefix/drive_c"; fi
  trap 'chmod u+w "$prefix/drive_c"; rmdir "$log" 2>/dev/null || true; rm -rf "$work"' EXIT
  find "$prefix/drive_c/users" -path "*/AppData/Local/Marevia/marevia_log.html" -delete
  "$runner" "$program" /t
  other="$(find "$prefix/drive_c/users" -path "*/AppData/Local/Marevia/marevia_log.html" | head -1)"
  [ -n "$other" ] || { echo "no log in %LOCALAPPDATA%\\Marevia when C:\\ takes none"; exit 1; }
  check "$other"
  chmod u+w "$prefix/drive_c"
  rmdir "$log" 2>/dev/null || true
fi
echo "log ok"
