# Shared by the packaging tests: a scratch folder removed at exit, failure
# and skip reporting, and a display for the programs they start.
set -euo pipefail

SKIP=77
scratch=$(mktemp -d "${TMPDIR:-/tmp}/marevia-pkg.XXXXXX")
cleanups=()
on_exit() {
  local rc=$?
  for ((i = ${#cleanups[@]} - 1; i >= 0; i--)); do eval "${cleanups[i]}" || true; done
  rm -rf "$scratch"
  exit $rc
}
trap on_exit EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
check() {  # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else fail "$what"; fi
}
skip() { echo "SKIP: $*"; exit $SKIP; }
finish() {
  if [ "$failures" -gt 0 ]; then echo "$failures check(s) failed" >&2; exit 1; fi
  echo "all checks passed"
}

# Runs a command on the current display, or on a private one when there is none.
with_xvfb="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)/scripts/with-xvfb"
on_display() {
  if [ -n "${DISPLAY:-}" ]; then "$@"; else "$with_xvfb" "$@"; fi
}

# Builds one package of the configured build tree into $scratch/pkg; prints its path.
make_package() {  # make_package BUILD_DIR GENERATOR PATTERN
  local build=$1 gen=$2 pattern=$3
  mkdir -p "$scratch/pkg"
  if ! cpack --config "$build/CPackConfig.cmake" -G "$gen" -B "$scratch/pkg" >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log" >&2
    echo "FAIL: cpack -G $gen" >&2
    exit 1
  fi
  local found
  found=$(find "$scratch/pkg" -maxdepth 1 -name "$pattern" | head -n 1)
  [ -n "$found" ] || { cat "$scratch/cpack.log" >&2; echo "FAIL: no $pattern made" >&2; exit 1; }
  echo "$found"
}

# A picture of the scene: neither black nor one flat colour, and mostly the
# blue-green of water (blue and green above red on average).
looks_like_scene() {  # looks_like_scene PNG [CROP]
  local png=$1 crop=${2:-}
  local args=("$png")
  [ -n "$crop" ] && args+=(-crop "$crop" +repage)
  local stats
  stats=$(convert "${args[@]}" -format '%[fx:mean] %[fx:standard_deviation] %[fx:mean.r] %[fx:mean.g] %[fx:mean.b]' info:)
  echo "picture $png: mean, deviation, r, g, b = $stats"
  awk -v s="$stats" 'BEGIN { split(s, v, " ");
    exit !(v[1] > 0.1 && v[2] > 0.02 && v[4] > v[3] && v[5] > v[3]) }'
}
