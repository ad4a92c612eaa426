#!/usr/bin/env bash
# Instructions it takes to draw one frame of a moment, counted by valgrind's
# callgrind in the snapshot tool: the scene's draw calls and the read-back that
# makes llvmpipe rasterise them (LP_NUM_THREADS=0: the rasteriser runs on the
# drawing thread), JIT code included; not the start-up, the scene's build or
# the PNG. Unlike CPU time on a shared machine the count does not move with the
# load, so two builds compare to the instruction. Each moment is drawn once
# first, so that the driver's shader cache holds its programs, and counted at
# its size and at 16x16: the difference is the work that grows with the
# pixels (the 16x16 frame holds the vertices, the driver's loading of its
# programs and the calls).
#
#   bench/process/frame_instructions.sh [--against SNAPSHOT] [--moments "T:WxH ..."]
#                                       [--seed S] [--jobs N]
#
#   MAREVIA_SNAPSHOT  default build/linux/platform/linux/marevia-snapshot
#   --against         another build's marevia-snapshot: both counted, with the ratio
#   --moments         default "27:1920x1080 4:960x540"
#   --jobs            runs at once (default 4); a 1920x1080 moment takes about
#                     a minute under valgrind
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
against="" moments="27:1920x1080 4:960x540" seed=11 jobs=4
args=("$@")
while [ $# -gt 0 ]; do
  case "$1" in
    --against) against="$2"; shift 2 ;;
    --moments) moments="$2"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    *) echo "usage: $0 [--against SNAPSHOT] [--moments \"T:WxH ...\"] [--seed S] [--jobs N]" >&2
       exit 2 ;;
  esac
done
this="${MAREVIA_SNAPSHOT:-$root/build/linux/platform/linux/marevia-snapshot}"
command -v valgrind >/dev/null || {
  echo "missing: valgrind; install with" >&2
  echo "  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends valgrind" >&2
  exit 1
}
for b in "$this" ${against:+"$against"}; do
  [ -x "$b" ] || { echo "no snapshot program at $b (cmake --build --preset linux)" >&2; exit 1; }
done
if [ -z "${DISPLAY:-}" ]; then
  exec "$(dirname "$0")/../../scripts/with-xvfb" -s "-screen 0 1280x1024x24" bash "$0" "${args[@]}"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One count: label, program, moment, size; each program has a shader cache
# of its own, filled by a first run of the same moment.
count() {
  local out="$work/$1.$3.$4"
  export HOME="$work/home-$1"
  mkdir -p "$HOME"
  LP_NUM_THREADS=0 "$2" --time "$3" --size "$4" --seed "$seed" --out "$out.png" 2>/dev/null || true
  if ! LP_NUM_THREADS=0 valgrind --tool=callgrind --callgrind-out-file="$out.cg" \
      --collect-atstart=no --toggle-collect='*SceneUnits::DrawFrame*' \
      --toggle-collect='*ReadBackBufferRGBA*' \
      "$2" --time "$3" --size "$4" --seed "$seed" --out "$out.png" >/dev/null 2>"$out.err"; then
    echo "the snapshot failed under valgrind ($1, T = $3, $4):" >&2
    tail -5 "$out.err" >&2
    return 1
  fi
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$out.err" | sort -n | tail -1 >"$out.count"
}
rows=("this|$this")
[ -z "$against" ] || rows+=("base|$against")
pids=()
for row in "${rows[@]}"; do
  IFS='|' read -r label program <<<"$row"
  for m in $moments; do
    for size in "${m#*:}" 16x16; do
      count "$label" "$program" "${m%%:*}" "$size" &
      pids+=($!)
      while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    done
  done
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
[ "$status" -eq 0 ] || exit 1

g() { awk -v n="$1" 'BEGIN { printf "%.3f", n / 1e9 }'; }
echo "G instructions to draw and rasterise one frame (seed $seed, llvmpipe on the drawing thread);"
echo "pixels: the frame at its size less the frame at 16x16"
printf "  %-18s %-6s %8s %8s %8s\n" moment build frame "16x16" pixels
for m in $moments; do
  t="${m%%:*}" size="${m#*:}"
  for row in "${rows[@]}"; do
    label="${row%%|*}"
    full="$(cat "$work/$label.$t.$size.count")" small="$(cat "$work/$label.$t.16x16.count")"
    printf "  %-18s %-6s %8s %8s %8s\n" "T=$t $size" "$label" "$(g "$full")" "$(g "$small")" \
      "$(g $((full - small)))"
    eval "full_$label=$full small_$label=$small"
  done
  if [ -n "$against" ]; then
    awk -v a="$full_this" -v b="$full_base" -v c="$small_this" -v d="$small_base" 'BEGIN {
      printf "  %-18s this/base: frame %.3f, pixels %.3f\n", "", a / b, (a - c) / (b - d) }'
  fi
done
echo "rerun: bench/process/frame_instructions.sh ${args[*]}"
