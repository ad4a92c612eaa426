#!/usr/bin/env python3
"""Measures a captured sound: the loop length, the channel levels against a
reference capture, and whether the sound starts over at a restart.

  capture_check.py loop FILE --expect SECONDS [--tolerance S]
  capture_check.py level FILE REFERENCE --expect LEFT_DB RIGHT_DB [--tolerance DB]
  capture_check.py restart FILE --at SECONDS (a restart early in the run)

FILE is a WAV file (samples taken as 32-bit floats, as ALSA's file device
writes Wine's mix, or 16-bit) or, with --raw RATE CHANNELS, raw 32-bit floats
(SDL's disk driver). Times count from the first sample that is not silent.
"""
import argparse
import array
import math
import struct
import sys


def read_capture(path, raw):
    data = open(path, "rb").read()
    if raw:
        rate, channels = raw
        samples = array.array("f")
        samples.frombytes(data[: len(data) // 4 * 4])
        return rate, channels, samples
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit(f"{path}: not a WAV file")
    at, rate, channels, bits = 12, 0, 0, 32
    while at + 8 <= len(data):
        tag, size = data[at : at + 4], struct.unpack_from("<I", data, at + 4)[0]
        if tag == b"fmt ":
            channels, rate = struct.unpack_from("<HI", data, at + 10)
            bits = struct.unpack_from("<H", data, at + 22)[0]
        if tag == b"data":
            body = data[at + 8 :]  # a streamed file may not know its own size
            if bits == 16:
                ints = array.array("h")
                ints.frombytes(body[: len(body) // 2 * 2])
                return rate, channels, array.array("f", (s / 32768.0 for s in ints))
            samples = array.array("f")
            samples.frombytes(body[: len(body) // 4 * 4])
            return rate, channels, samples
        at += 8 + size + (size & 1)
    sys.exit(f"{path}: no data chunk")


class Capture:
    def __init__(self, path, raw):
        self.rate, self.channels, s = read_capture(path, raw)
        frames = len(s) // self.channels
        self.left = s[0 : frames * self.channels : self.channels]
        self.right = s[1 : frames * self.channels : self.channels] if self.channels > 1 else self.left
        self.start = next((i for i in range(frames) if abs(self.left[i]) > 1e-6 or abs(self.right[i]) > 1e-6), None)
        if self.start is None:
            sys.exit(f"{path}: silence only")

    def seconds(self):
        return (len(self.left) - self.start) / self.rate

    def frame(self, t):
        return self.start + int(round(t * self.rate))


def rms(samples):
    return math.sqrt(sum(x * x for x in samples) / max(1, len(samples)))


def best_lag(x, ref_at, width, lags):
    ref = x[ref_at : ref_at + width]
    best, best_err = None, None
    for lag in lags:
        seg = x[ref_at + lag : ref_at + lag + width]
        if len(seg) < width:
            break
        err = sum((a - b) * (a - b) for a, b in zip(ref, seg))
        if best_err is None or err < best_err:
            best, best_err = lag, err
    return best, best_err / max(1e-30, sum(a * a for a in ref))


def envelope(x, start, block, count):
    return [rms(x[start + i * block : start + (i + 1) * block]) for i in range(count)]


def find_repeat(c, ref_time, lo, hi, span=100):
    """Where the sound at ref_time comes again, lo to hi seconds later: first
    on 10 ms energy blocks, then to the sample. Returns (seconds, error)."""
    block = c.rate // 100
    count = int(c.seconds() * 100) - 2
    env = envelope(c.left, c.start, block, count)
    ref_block = int(ref_time * 100)
    # span: how many blocks are compared
    last = min(int(hi * 100), count - ref_block - span)
    if last < int(lo * 100):
        sys.exit("capture too short")
    best, best_err = None, None
    for lag in range(max(1, int(lo * 100)), last + 1):
        err = sum((env[ref_block + i] - env[ref_block + lag + i]) ** 2 for i in range(span))
        if best_err is None or err < best_err:
            best, best_err = lag, err
    coarse = best * block
    ref_at = c.start + ref_block * block
    lag, rel = best_lag(c.left, ref_at, c.rate // 40, range(coarse - 2 * block, coarse + 2 * block))
    return lag / c.rate, rel


def align(c, ref, t0, t1, reach=1.5):
    """The offset in samples of c's stretch t0..t1 within ref: where the two
    10 ms loudness curves differ by the most constant factor."""
    block = c.rate // 100

    def curve(x, start, count):
        out = []
        for i in range(count):
            l = x.left[start + i * block : start + (i + 1) * block]
            r = x.right[start + i * block : start + (i + 1) * block]
            e = sum(v * v for v in l) + sum(v * v for v in r)
            out.append(math.log10(max(e, 1e-24)))
        return out

    n = int((t1 - t0) * 100)
    mine = curve(c, c.frame(t0), n)
    first = ref.frame(t0)
    lo = -min(int(reach * 100), (first - ref.start) // block)
    hi = min(int(reach * 100), (len(ref.left) - first) // block - n)
    if hi < lo:
        sys.exit("capture too short")
    theirs = curve(ref, first + lo * block, n + hi - lo)
    best, best_spread = 0, None
    for lag in range(lo, hi + 1):
        d = [a - b for a, b in zip(mine, theirs[lag - lo : lag - lo + n])]
        mean = sum(d) / n
        spread = sum((x - mean) ** 2 for x in d)
        if best_spread is None or spread < best_spread:
            best, best_spread = lag, spread
    return best * block


def main():
    p = argparse.ArgumentParser()
    p.add_argument("what", choices=["loop", "level", "restart"])
    p.add_argument("file")
    p.add_argument("reference", nargs="?")
    p.add_argument("--raw", nargs=2, type=int)
    p.add_argument("--expect", nargs="+", type=float)
    p.add_argument("--tolerance", type=float)
    p.add_argument("--at", type=float)
    a = p.parse_args()
    c = Capture(a.file, a.raw)

    if a.what == "loop":
        period, rel = find_repeat(c, 0.5, 6.0, 11.0)
        tol = a.tolerance or 0.001
        print(f"loop {period:.5f} s (match error {rel:.2e}), expected {a.expect[0]:.5f}")
        return 0 if abs(period - a.expect[0]) <= tol and rel < 1e-2 else 1

    if a.what == "level":
        ref = Capture(a.reference, a.raw)
        # The same stretch of the sound in both: a run whose surf started over
        # early (its device reset at the start, later on a loaded machine) is
        # behind the other by that much, so the stretch is found in the
        # reference by the shape of its loudness, which the levels do not change.
        t0, t1 = 1.0, min(3.0, c.seconds())
        if t1 - t0 < 0.5:
            sys.exit(f"capture too short: {c.seconds():.2f} s of sound")
        lag = align(c, ref, t0, t1)
        got = []
        for mine, theirs in ((c.left, ref.left), (c.right, ref.right)):
            m = rms(mine[c.frame(t0) : c.frame(t1)])
            r = rms(theirs[ref.frame(t0) + lag : ref.frame(t1) + lag])
            got.append(20 * math.log10(max(m, 1e-12) / r))
        tol = a.tolerance or 0.5
        ok = all(abs(g - e) <= tol for g, e in zip(got, a.expect))
        print(f"left {got[0]:+.2f} dB, right {got[1]:+.2f} dB; expected {a.expect[0]:+.2f}, {a.expect[1]:+.2f}")
        return 0 if ok else 1

    # restart: the first quarter second comes again before the loop could
    # bring it back. Wine's file device runs faster than the clock, and the
    # device starts late on a busy machine, so the restart's place in the
    # capture is not the time it was asked at.
    at, rel = find_repeat(c, 0.0, 0.3, 8.0, span=25)
    print(f"the start comes again {at:.3f} s later (match error {rel:.2e}); restarted {a.at:.3f} s into the run")
    return 0 if rel < 1e-2 else 1


if __name__ == "__main__":
    sys.exit(main())
