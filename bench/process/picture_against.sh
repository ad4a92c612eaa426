#!/usr/bin/env bash
# The same moments drawn by two builds of marevia-snapshot (the OpenGL
# device): pixels that differ and the PSNR (dB, "inf" when none differs) per
# moment. For a change that should keep the picture (draw order, culling,
# trimmed geometry) every row should read 0; against an older build it gives
# the PSNR the picture keeps.
#
#   bench/process/picture_against.sh --against SNAPSHOT [--moments "T:WxH:SEED[:OPTIONS] ..."]
#                                    [--keep DIR]
#
#   MAREVIA_SNAPSHOT  this build (default build/linux/platform/linux/marevia-snapshot)
#   --moments         default: seed 11 at T = 4, 19, 43 (960x540) and 27 (1920x1080),
#                     then other seeds, speeds, caustic levels and the side views;
#                     OPTIONS are snapshot options with commas for spaces
#                     ("--speed,9,--brightness,1")
#   --keep DIR        keep both PNGs of each moment there
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
against="" keep=""
moments="4:960x540:11 19:960x540:11 43:960x540:11 27:1920x1080:11
  7:960x540:1 61:960x540:2 95:960x540:3 140:960x540:5 33:960x540:8 300:960x540:13
  12:960x540:11:--speed,9 50:960x540:11:--speed,1 20:960x540:11:--brightness,1
  20:960x540:11:--brightness,9 20:960x540:7:--brightness,9,--speed,7
  25:960x540:11:--view,left 25:960x540:11:--view,right"
args=("$@")
while [ $# -gt 0 ]; do
  case "$1" in
    --against) against="$2"; shift 2 ;;
    --moments) moments="$2"; shift 2 ;;
    --keep) keep="$2"; shift 2 ;;
    *) echo "usage: $0 --against SNAPSHOT [--moments \"T:WxH:SEED[:OPTIONS] ...\"] [--keep DIR]" >&2
       exit 2 ;;
  esac
done
this="${MAREVIA_SNAPSHOT:-$root/build/linux/platform/linux/marevia-snapshot}"
[ -n "$against" ] || { echo "--against needs another build's marevia-snapshot" >&2; exit 2; }
for b in "$this" "$against"; do
  [ -x "$b" ] || { echo "no snapshot program at $b" >&2; exit 1; }
done
command -v compare >/dev/null || {
  echo "missing: imagemagick; install with" >&2
  echo "  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends imagemagick" >&2
  exit 1
}
if [ -z "${DISPLAY:-}" ]; then
  exec "$root/scripts/with-xvfb" -s "-screen 0 1280x1024x24" bash "$0" "${args[@]}"
fi
out="${keep:-$(mktemp -d)}"
mkdir -p "$out"
[ -n "$keep" ] || trap 'rm -rf "$out"' EXIT

printf "  %-44s %10s %8s\n" moment "pixels" "PSNR"
worst=inf changed=0
for m in $moments; do
  IFS=: read -r t size seed opts <<<"$m"
  extra=()
  [ -z "${opts:-}" ] || IFS=, read -r -a extra <<<"$opts"
  name="t${t}_${size}_s${seed}${opts:+_${opts//[,-]/}}"
  for b in this:"$this" base:"$against"; do
    "${b#*:}" --time "$t" --size "$size" --seed "$seed" ${extra[@]+"${extra[@]}"} \
      --out "$out/$name.${b%%:*}.png" 2>/dev/null ||
      { echo "the snapshot failed: ${b#*:} at $m" >&2; exit 1; }
  done
  px="$(compare -metric AE "$out/$name.this.png" "$out/$name.base.png" null: 2>&1 || true)"
  db="$(compare -metric PSNR "$out/$name.this.png" "$out/$name.base.png" null: 2>&1 || true)"
  printf "  %-44s %10s %8s\n" "T=$t $size seed $seed ${opts//,/ }" "$px" "$db"
  [ "$px" = 0 ] || changed=$((changed + 1))
  if [ "$db" != inf ]; then
    worst="$(awk -v a="$worst" -v b="$db" 'BEGIN { print (a == "inf" || b + 0 < a + 0) ? b : a }')"
  fi
done
echo "moments with a changed pixel: $changed; lowest PSNR: $worst dB"
echo "rerun: bench/process/picture_against.sh ${args[*]}"
