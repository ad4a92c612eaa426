#!/usr/bin/env bash
# The same moments drawn by both builds: marevia-snapshot (the OpenGL device)
# against marevia-snapshot.exe under Wine (Direct3D 8), compared with
# ImageMagick's RMSE (normalised, 0..1). Fails above the limit.
#
#   bench/process/picture_crosscheck.sh [--limit 0.01] [--keep DIR]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
limit=0.01 keep=""
args=("$@")  # the options again, for the run on a display of its own
while [ $# -gt 0 ]; do
  case "$1" in
    --limit) limit="$2"; shift 2 ;;
    --keep) keep="$2"; shift 2 ;;
    *) echo "usage: $0 [--limit R] [--keep DIR]" >&2; exit 2 ;;
  esac
done
if [ -z "${DISPLAY:-}" ]; then exec "$(dirname "$0")/../../scripts/with-xvfb" -s "-screen 0 1280x1024x24" bash "$0" ${args[@]+"${args[@]}"}; fi
linux="${MAREVIA_SNAPSHOT:-$root/build/linux/platform/linux/marevia-snapshot}"
windows="${MAREVIA_SNAPSHOT_EXE:-$root/build/windows/platform/win32/marevia-snapshot.exe}"
export MAREVIA_WINEPREFIX="${MAREVIA_WINEPREFIX:-$HOME/.cache/marevia/wineprefix-bench}"
out="${keep:-$(mktemp -d)}"
mkdir -p "$out"
dos() { echo "Z:${1//\//\\}"; }
status=0
for moment in "10 800x600 1 center" "2.5 640x480 3 left" "25 640x480 7 right"; do
  read -r t size seed view <<<"$moment"
  name="t${t}_${size}_s${seed}_${view}"
  "$linux" --time "$t" --size "$size" --seed "$seed" --view "$view" --out "$out/$name.linux.png"
  bash "$root/scripts/wine-run" "$windows" --time "$t" --size "$size" --seed "$seed" \
    --view "$view" --out "$(dos "$out/$name.wine.png")"
  rmse=$(compare -metric RMSE "$out/$name.linux.png" "$out/$name.wine.png" null: 2>&1 |
         sed -n 's/.*(\(.*\)).*/\1/p' || true)
  verdict=ok
  awk -v r="$rmse" -v l="$limit" 'BEGIN { exit !(r != "" && r <= l) }' || { verdict=FAIL; status=1; }
  printf '%-32s RMSE %s (limit %s) %s\n' "$name" "${rmse:-?}" "$limit" "$verdict"
done
WINEPREFIX="$MAREVIA_WINEPREFIX" wineserver -k 2>/dev/null || true
[ -z "$keep" ] && rm -rf "$out"
exit $status
