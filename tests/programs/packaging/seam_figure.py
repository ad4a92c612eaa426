#!/usr/bin/env python3
"""How well two monitors' pictures join, from one screenshot of both.

  seam_figure.py PNG x|y POS   the colour step across the seam at column
                               (x) or row (y) POS (the left or upper side
                               ends at POS - 1) over the typical step
                               between neighbouring columns (rows): about 1
                               or below where the picture goes on across the
                               seam, far above where two pictures meet.
  seam_figure.py PNG x|y POS --repeat
                               the mean difference between the two sides,
                               over the same typical step: near 0 where both
                               sides show the same picture.
"""
import statistics
import subprocess
import sys


def load(png):
    ppm = subprocess.run(["convert", png, "-depth", "8", "ppm:-"], check=True,
                         capture_output=True).stdout
    fields, pos = [], 0
    while len(fields) < 4:  # P6, width, height, maximum
        while ppm[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not ppm[pos:pos + 1].isspace():
            pos += 1
        fields.append(ppm[start:pos])
    w, h = int(fields[1]), int(fields[2])
    return w, h, ppm[pos + 1:pos + 1 + w * h * 3]


def main(argv):
    if len(argv) < 4 or argv[2] not in ("x", "y"):
        print(__doc__, file=sys.stderr)
        return 2
    w, h, px = load(argv[1])
    pos, repeat = int(argv[3]), "--repeat" in argv[4:]
    return (by_rows if argv[2] == "y" else by_columns)(w, h, px, pos, repeat)


def step(px, w, a, b, rows):
    """The summed RGB difference of pixels a and b, averaged over the rows but
    the tenth with the largest: a creature's outline that happens to lie
    along the seam is not a seam."""
    d = sorted(abs(px[i] - px[j]) + abs(px[i + 1] - px[j + 1]) + abs(px[i + 2] - px[j + 2])
               for i, j in (((y * w + a) * 3, (y * w + b) * 3) for y in rows))
    kept = d[:len(d) - len(d) // 10]
    return sum(kept) / len(kept)


def report(seam, typical, label):
    figure = seam / typical if typical else float("inf")
    print(f"{label} {seam:.3f} typical {typical:.3f} figure {figure:.2f}")
    return 0


def by_columns(w, h, px, pos, repeat):
    rows = range(0, h, 2)
    typical = statistics.median(step(px, w, x, x + 1, rows)
                                for x in range(0, w - 1, 3) if abs(x - (pos - 1)) > 2)
    if repeat:
        width = min(pos, w - pos)
        diff = statistics.mean(step(px, w, x, pos + x, rows) for x in range(0, width, 7))
        return report(diff, typical, "sides differ by")
    return report(step(px, w, pos - 1, pos, rows), typical, "seam")


def by_rows(w, h, px, pos, repeat):
    # The transposed picture: columns of the original become rows.
    t = bytearray(len(px))
    for y in range(h):
        for x in range(w):
            i, j = (y * w + x) * 3, (x * h + y) * 3
            t[j:j + 3] = px[i:i + 3]
    return by_columns(h, w, bytes(t), pos, repeat)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
