#!/usr/bin/env bash
# Instructions it takes to draw one frame of a moment, counted by valgrind's
# callgrind in the snapshot tool: the scene's draw calls and the read-back that
# makes llvmpipe rasterise them (LP_NUM_THREADS=0: the rasteriser runs on the
# drawing thread), JIT code included; not the start-up, the scene's build or
# the PNG. Unlike CPU time on a shared machine the count does not move with the
# load, so two builds compare to the instruction. Each moment is counted at
# its size and at 16x16: the difference is the work that grows with the
# pixels (the 16x16 frame holds the vertices and the calls).
#
# The frame counted is a steady one: the snapshot draws the moment once,
# finishes and discards it, puts the scene's state back and draws the same
# moment again (MAREVIA_DISCARD_FIRST_DRAW), so that the driver's programs
# are made before the count; when the driver still compiled during the
# counted frame (code run in libLLVM) the table says so. --first counts the
# frame drawn first instead, after a native run of the same moment has
# filled the driver's shader cache (which valgrind's CPU, lacking AVX-512,
# does not match: that count includes compiling). --passes adds the steady
# frame's count per pass (MAREVIA_FLUSH_PASSES: the driver finishes each
# pass before the next, which adds some work of its own).
#
#   bench/process/frame_instructions.sh [--against SNAPSHOT] [--moments "T:WxH ..."]
#                                       [--seed S] [--jobs N] [--first] [--passes]
#
#   MAREVIA_SNAPSHOT  default build/linux/platform/linux/marevia-snapshot
#   --against         another build's marevia-snapshot: both counted, with the ratio
#   --moments         default "27:1920x1080 4:960x540"
#   --jobs            runs at once (default 4); a 1920x1080 moment takes about
#                     a minute under valgrind
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
against="" moments="27:1920x1080 4:960x540" seed=11 jobs=4 first=0 passes=0
args=("$@")
while [ $# -gt 0 ]; do
  case "$1" in
    --against) against="$2"; shift 2 ;;
    --moments) moments="$2"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --first) first=1; shift ;;
    --passes) passes=1; shift ;;
    *) echo "usage: $0 [--against SNAPSHOT] [--moments \"T:WxH ...\"] [--seed S] [--jobs N] [--first] [--passes]" >&2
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

# Instructions in one callgrind part, and the most any one libLLVM function
# took in it (inclusive: at least that much compiling).
part_total() { sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$1" | head -1; }
part_llvm() {
  callgrind_annotate --threshold=100 "$1" 2>/dev/null |
    awk '/libLLVM/ { gsub(",", "", $1); if ($1 + 0 > m) m = $1 + 0 } END { print m + 0 }'
}

# One count: label, program, moment, size. In --first mode each program has
# a shader cache of its own, filled by a native run of the same moment.
count() {
  local out="$work/$1.$3.$4"
  export HOME="$work/home-$1"
  mkdir -p "$HOME"
  local env=(LP_NUM_THREADS=0) cg=()
  if [ "$first" = 1 ]; then
    LP_NUM_THREADS=0 "$2" --time "$3" --size "$4" --seed "$seed" --out "$out.png" 2>/dev/null || true
  else
    # A part ends at each Present: the discarded frame's (with --passes, each
    # pass's); the counted frame's read-back ends the run.
    env+=(MAREVIA_DISCARD_FIRST_DRAW=1)
    [ "$passes" = 0 ] || env+=(MAREVIA_FLUSH_PASSES=1)
    cg=(--dump-after='*GlDevice::Present*')
  fi
  if ! env "${env[@]}" valgrind --tool=callgrind --callgrind-out-file="$out.cg" \
      --collect-atstart=no --toggle-collect='*SceneUnits::DrawFrame*' \
      --toggle-collect='*ReadBackBufferRGBA*' "${cg[@]}" \
      "$2" --time "$3" --size "$4" --seed "$seed" --out "$out.png" >/dev/null 2>"$out.err"; then
    echo "the snapshot failed under valgrind ($1, T = $3, $4):" >&2
    tail -5 "$out.err" >&2
    return 1
  fi
  if [ "$first" = 1 ]; then
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$out.err" | sort -n | tail -1 >"$out.count"
    part_llvm "$out.cg" >"$out.llvm"
    return 0
  fi
  local n
  n="$(ls "$out".cg.* 2>/dev/null | wc -l)"
  if [ "$n" -eq 0 ]; then
    echo "$2 draws no discarded frame first (a build older than the steady count): use --first" >&2
    return 1
  fi
  # The counted frame: the parts after the discarded frame's.
  local from=2 total=0 llvm=0 i
  if [ "$passes" = 1 ]; then
    local p
    # The discarded frame's last pass ends at its Present, the counted
    # frame's in the read-back: d lines, then d - 1.
    p="$(grep -c 'pass of program' "$out.err" || true)"
    local d=$(((p + 1) / 2))
    from=$((d + 1))
    grep 'pass of program' "$out.err" | tail -n $((d - 1)) | sed 's/.*program //' >"$out.names"
    : >"$out.passes"
  fi
  for ((i = from; i <= n + 1; i++)); do
    local f="$out.cg.$i"
    [ "$i" -le "$n" ] || f="$out.cg"
    local c l
    c="$(part_total "$f")" l="$(part_llvm "$f")"
    total=$((total + c)) llvm=$((llvm + l))
    [ "$passes" = 0 ] || echo "$c" >>"$out.passes"
  done
  echo "$total" >"$out.count"
  echo "$llvm" >"$out.llvm"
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
if [ "$first" = 1 ]; then
  echo "G instructions to draw and rasterise the first frame (seed $seed, llvmpipe on the drawing thread);"
else
  echo "G instructions to draw and rasterise a steady frame (seed $seed, llvmpipe on the drawing thread);"
fi
echo "pixels: the frame at its size less the frame at 16x16"
printf "  %-18s %-6s %8s %8s %8s\n" moment build frame "16x16" pixels
for m in $moments; do
  t="${m%%:*}" size="${m#*:}"
  for row in "${rows[@]}"; do
    label="${row%%|*}"
    full="$(cat "$work/$label.$t.$size.count")" small="$(cat "$work/$label.$t.16x16.count")"
    printf "  %-18s %-6s %8s %8s %8s\n" "T=$t $size" "$label" "$(g "$full")" "$(g "$small")" \
      "$(g $((full - small)))"
    for sz in "$size" 16x16; do
      llvm="$(cat "$work/$label.$t.$sz.llvm")"
      [ "$llvm" -eq 0 ] ||
        echo "  the driver compiled during the counted $sz frame (at least $(g "$llvm") G in libLLVM)"
    done
    if [ "$passes" = 1 ]; then
      # Each pass's part, by its program or FVF, and last the final pass with the read-back.
      paste -d' ' <(cat "$work/$label.$t.$size.names"; echo last+read-back) "$work/$label.$t.$size.passes" \
        "$work/$label.$t.16x16.passes" |
        while read -r name a b; do
          printf "    %-16s %8s %8s %8s\n" "${name}" "$(g "$a")" "$(g "$b")" "$(g $((a - b)))"
        done
    fi
    eval "full_$label=$full small_$label=$small"
  done
  if [ -n "$against" ]; then
    awk -v a="$full_this" -v b="$full_base" -v c="$small_this" -v d="$small_base" 'BEGIN {
      printf "  %-18s this/base: frame %.3f, pixels %.3f\n", "", a / b, (a - c) / (b - d) }'
  fi
done
echo "rerun: bench/process/frame_instructions.sh ${args[*]}"
