#!/usr/bin/env bash
# How well the two halves of the panorama join under the real xscreensaver
# daemon: one X screen as two RandR monitors of 640 x 480 (as
# tests/programs/packaging/xscreensaver_panorama.sh), one hack per monitor, N
# screenshots (root_shot.c: one GetImage, one moment); for each the seam figure (tests/programs/packaging/seam_figure.py: the
# colour step across the seam over the typical step between neighbouring
# columns; one process drawing both halves measures about 0.8), then their
# median. From the hacks' present log (MAREVIA_PRESENT_LOG): each one's
# frames per second, and the share of presents whose tick the other
# instance presented too.
#
#   bench/process/panorama_seam.sh [--shots N] [--load] [--freeze] [--cycles C] [--out DIR]
#
#   --load     every core busy meanwhile: `nproc` shell loops at nice 10
#   --freeze   both hacks stopped (SIGSTOP) for each screenshot: what they
#              have presented, without a present on its way to the server
#   --cycles C then C x `xscreensaver-command -cycle`, and the daemon's log
#   --out DIR  keeps the screenshots, the present log and the daemon's log
#   BUILD      the build tree (default build/linux)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
src="$(cd "$here/../.." && pwd)"
shots=8 load=0 cycles=0 out="" freeze=0
while [ $# -gt 0 ]; do
  case "$1" in
    --shots) shots="$2"; shift 2 ;;
    --load) load=1; shift ;;
    --cycles) cycles="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    --freeze) freeze=1; shift ;;
    *) echo "usage: $0 [--shots N] [--load] [--freeze] [--cycles C] [--out DIR]" >&2; exit 2 ;;
  esac
done
build="${BUILD:-$src/build/linux}"
monitors="$build/tests/marevia-test-monitors"
[ -x "$monitors" ] || { echo "no $monitors (build the linux preset with MAREVIA_TESTS=ON)" >&2; exit 1; }

source "$src/tests/programs/packaging/lib.sh"
xvfb_screen=1280x480x24
source "$src/tests/programs/packaging/xscreensaver_lib.sh"
set_monitors "$monitors" LEFT 640x480+0+0 output RIGHT 640x480+640+0 none >/dev/null
log="$scratch/presents.log"
: >"$log"
chmod 666 "$log"
user_env+=(MAREVIA_PRESENT_LOG="$log" SDL_AUDIODRIVER=dummy)

if [ "$load" = 1 ]; then
  for _ in $(seq "$(nproc)"); do
    nice -n 10 bash -c 'while :; do :; done' &
    cleanups+=("kill $!")
  done
fi

start_daemon >/dev/null
xscreensaver-command -activate >/dev/null
pair() { [ "$(display_hacks | grep -c .)" = 2 ]; }
for _ in $(seq 150); do pair && break; sleep 0.2; done
pair || { echo "the daemon did not start two hacks" >&2; tail -n 20 "$scratch/daemon.log" >&2; exit 1; }
wait_shared_record >/dev/null || { echo "no shared record" >&2; exit 1; }
# Both halves drawn, and a few seconds for the frame costs to settle.
for _ in $(seq 120); do
  sleep 0.5
  import -window root "$scratch/s.png" 2>/dev/null || continue
  looks_like_scene "$scratch/s.png" 640x480+0+0 >/dev/null &&
    looks_like_scene "$scratch/s.png" 640x480+640+0 >/dev/null && break
done
# Then until each hack has presented 30 frames (a loaded machine takes its
# time over the first ones) and two seconds more: the figures are of the
# steady run, from here on.
presents_of() { awk -v p="$1" '$3 == p' "$log" | grep -c . || true; }
deadline=$((SECONDS + 120))
for p in $(display_hacks); do
  while [ "$(presents_of "$p")" -lt 30 ] && [ $SECONDS -lt $deadline ]; do sleep 0.5; done
done
sleep 2
settled=$(grep -c . "$log" || true)

[ -n "$out" ] && mkdir -p "$out"
figures=()
# The tick each hack logged last (left half first); the same before and
# after a screenshot: the ticks it shows.
last_ticks() {
  awk '{ t[$NF] = $5 } END { printf "%s/%s", t["left"], t["right"] }' "$log"
}
cc -O2 -o "$scratch/root_shot" "$here/root_shot.c" -lX11
snapshot="$build/platform/linux/marevia-snapshot"
seed=$(record | sed -n 's/.*seed \([0-9]*\).*/\1/p')
sway=$(record | sed -n 's/.*sway \([0-9a-f]*\).*/\1/p')
for i in $(seq "$shots"); do
  hold=$(display_hacks | tr '\n' ' ')
  # shellcheck disable=SC2086
  [ "$freeze" = 1 ] && kill -STOP $hold && sleep 0.2
  before=$(last_ticks)
  "$scratch/root_shot" "$scratch/shot$i.ppm"
  after=$(last_ticks)
  # shellcheck disable=SC2086
  [ "$freeze" = 1 ] && kill -CONT $hold
  convert "$scratch/shot$i.ppm" "$scratch/shot$i.png"
  f=$(python3 "$src/tests/programs/packaging/seam_figure.py" "$scratch/shot$i.png" x 640 | awk '{ print $NF }')
  figures+=("$f")
  [ "$before" = "$after" ] && shown="ticks $after" || shown="ticks $before, then $after"
  echo "screenshot $i: seam figure $f ($shown)"
  [ -n "$out" ] && cp "$scratch/shot$i.png" "$out/shot$i.png"
  # The same moment drawn by the snapshot tool, both halves side by side:
  # the figure of the scene's own content there (a plant across the seam).
  if [ "$before" = "$after" ] && [ "${after%/*}" = "${after#*/}" ] && [ -n "${after%/*}" ]; then
    m=$(awk -v t="${after%/*}" '$5 == t { print $7; exit }' "$log")
    for v in left right; do
      "$snapshot" --time "$m" --size 640x480 --seed "$seed" --view $v --sway "0x$sway" \
        --water moment --out "$scratch/snap-$v.png" >/dev/null 2>&1
    done
    convert "$scratch/snap-left.png" "$scratch/snap-right.png" +append "$scratch/snap.png"
    c=$(python3 "$src/tests/programs/packaging/seam_figure.py" "$scratch/snap.png" x 640 | awk '{ print $NF }')
    echo "  the snapshot tool's picture of that moment: seam figure $c"
  fi
  sleep "0.$((RANDOM % 5 + 3))"
done
printf '%s\n' "${figures[@]}" | sort -g | awk '{ v[NR] = $1 } END {
  m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "median seam figure over %d screenshots: %.2f (min %.2f, max %.2f)\n", NR, m, v[1], v[NR] }'

# Per instance, over the screenshots' span: frames per second, and the
# share of its presents whose tick the other one presented too.
awk '{ pid = $3; tick = $5; shown = $9
       n[pid]++; if (!(pid in first)) first[pid] = shown; last[pid] = shown
       has[pid, tick] = 1; ticks[pid, n[pid]] = tick }
     END { for (p in n) for (q in n) if (p != q) {
             both = 0
             for (i = 1; i <= n[p]; i++) both += ((q, ticks[p, i]) in has)
             printf "hack %s: %d presents, %.1f fps, %.0f %% of its ticks shown by the other too\n",
                    p, n[p], (n[p] - 1) / (last[p] - first[p]), 100 * both / n[p] } }' \
  <(tail -n +"$((settled + 1))" "$log")
if [ "$load" = 1 ]; then echo "load: $(nproc) busy loops at nice 10; $(cut -d' ' -f1-3 /proc/loadavg)"; fi

for c in $(seq "$cycles"); do
  xscreensaver-command -cycle >/dev/null
  sleep 4
  echo "cycle $c: $(display_hacks | grep -c .) hacks"
done
if [ "$cycles" -gt 0 ]; then
  echo "--- the daemon's log on hacks"
  grep -E 'child pid|exited|signal|spawning|killing' "$scratch/daemon.log" || true
fi
[ -n "$out" ] && cp "$log" "$out/presents.log" && cp "$scratch/daemon.log" "$out/daemon.log"
xscreensaver-command -deactivate >/dev/null || true
for _ in $(seq 100); do [ -z "$(display_hacks)" ] && break; sleep 0.1; done
