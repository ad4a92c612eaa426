#!/usr/bin/env bash
# Fragments the rasteriser shades per pass in one frame of a moment, from the
# OpenGL device's count (MAREVIA_FRAGMENT_STATS: a pipeline-statistics query
# around every draw, by vertex program or FVF). llvmpipe shades whole 4 x 4
# blocks under a mask and counts the masked fragments, before its depth test;
# "passed depth" counts those the depth test let through (an occlusion query
# around the same draws), the part that is shaded where the test comes first.
#
#   bench/process/pass_fragments.sh [--time T] [--size WxH] [--seed S]
#
#   MAREVIA_SNAPSHOT  default build/linux/platform/linux/marevia-snapshot
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
t=27 size=1920x1080 seed=11
args=("$@")
while [ $# -gt 0 ]; do
  case "$1" in
    --time) t="$2"; shift 2 ;;
    --size) size="$2"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    *) echo "usage: $0 [--time T] [--size WxH] [--seed S]" >&2; exit 2 ;;
  esac
done
snapshot="${MAREVIA_SNAPSHOT:-$root/build/linux/platform/linux/marevia-snapshot}"
if [ -z "${DISPLAY:-}" ]; then exec "$(dirname "$0")/../../scripts/with-xvfb" -s "-screen 0 1280x1024x24" bash "$0" "${args[@]}"; fi
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
MAREVIA_FRAGMENT_STATS=1 "$snapshot" --time "$t" --size "$size" --seed "$seed" \
  --out "$out/moment.png" 2>"$out/stats" || { cat "$out/stats" >&2; exit 1; }
# Program handles follow the renderer's creation order (render/vertex_programs.h):
# 3 static lit, 5 static caustic, 7 fish, 9 shafts, 11 plants, 13 sharks,
# 15 shark caustic (17, 19: static and sharks with the caustic light added, on
# a device that fuses them); FVF 0x44 is the background, any other FVF the water.
awk -v t="$t" -v size="$size" '
  BEGIN {
    split("background water static fish sharks static_caustic shark_caustic plants shafts", order, " ")
    name["0x44"] = "background"; name["0x3"] = "static"; name["0x7"] = "fish"
    name["0xD"] = "sharks"; name["0x5"] = "static_caustic"; name["0xF"] = "shark_caustic"
    name["0xB"] = "plants"; name["0x9"] = "shafts"
    name["0x11"] = "static"; name["0x13"] = "sharks"  # with the caustic light added
    split(size, d, "x"); pixels = d[1] * d[2]
  }
  /fragments per scene/ { total = $NF }
  /fragments (program|fvf)/ {
    key = $5; sub(":", "", key)
    label = (key in name) ? name[key] : ($4 == "fvf" ? "water" : "program_" key)
    shaded = $6; sub(",", "", shaded)
    counts[label] += shaded
    passed[label] += $NF
  }
  END {
    printf "T = %s at %s: %.3f M fragments, %.2f per pixel\n", t, size, total / 1e6, total / pixels
    printf "  %-16s %9s %13s\n", "pass", "shaded", "passed depth"
    for (i = 1; i <= 9; ++i)
      printf "  %-16s %7.3f M %11.3f M\n", order[i], counts[order[i]] / 1e6, passed[order[i]] / 1e6
  }' "$out/stats"
