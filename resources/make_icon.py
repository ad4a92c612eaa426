#!/usr/bin/env python3
"""Draws icon 101, a fish over waves, and writes marevia.ico (32 and 16 px).

Run once when the picture changes; the .ico is kept in the tree so the
build needs no Python.
"""
import math
import struct
import sys


def mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def pixel(x, y, n):
    """RGBA of the centre of pixel (x, y), y down, on an n x n icon."""
    u = (x + 0.5) / n * 32.0
    v = (y + 0.5) / n * 32.0
    # Rounded square of water, light at the top, deep below.
    r = 6.0
    cx = min(max(u, r), 32 - r)
    cy = min(max(v, r), 32 - r)
    d = math.hypot(u - cx, v - cy)
    if d > r:
        return (0, 0, 0, 0)
    alpha = int(255 * min(1.0, (r - d) * 1.5 + 0.2)) if d > r - 1 else 255
    light, deep = (0x71, 0xB9, 0xBE), (0x46, 0x8E, 0x94)
    colour = mix(light, deep, min(1.0, max(0.0, (v - 8) / 18)))
    # Two wave crests.
    for base in (9.0, 26.0):
        crest = base + 1.3 * math.sin(u * 0.55)
        if abs(v - crest) < 0.9:
            colour = mix(colour, (235, 248, 250), 0.75)
    # The fish: an oval body, a forked tail, an eye.
    bx, by = 14.5, 17.0
    body = ((u - bx) / 9.0) ** 2 + ((v - by) / 5.2) ** 2
    tail_u = u - 23.0
    in_tail = 0 <= tail_u <= 6.0 and abs(v - by) <= 1.2 + tail_u * 0.85 and \
        abs(v - by) >= tail_u * 0.35 - 0.6
    if body <= 1.0 or in_tail:
        orange, yellow = (0xF2, 0x8A, 0x1C), (0xFF, 0xC8, 0x4A)
        colour = mix(yellow, orange, min(1.0, max(0.0, (v - by + 5) / 10)))
        if body <= 1.0 and abs(u - 16.5) < 0.8:
            colour = mix(colour, (255, 255, 255), 0.7)  # a stripe
        if math.hypot(u - 8.8, v - 15.6) < 1.4:
            colour = (20, 24, 28)
    return colour + (alpha,)


def icon_image(n):
    rows = []
    for y in range(n - 1, -1, -1):  # bottom-up
        row = b""
        for x in range(n):
            r, g, b, a = pixel(x, y, n)
            row += bytes((b, g, r, a))
        rows.append(row)
    xor = b"".join(rows)
    mask_stride = ((n + 31) // 32) * 4
    mask = bytearray()
    for y in range(n - 1, -1, -1):
        bits = bytearray(mask_stride)
        for x in range(n):
            if pixel(x, y, n)[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, n, n * 2, 1, 32, 0, len(xor) + len(mask),
                         0, 0, 0, 0)
    return header + xor + bytes(mask)


def main(path):
    sizes = (32, 16)
    images = [icon_image(n) for n in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for n, img in zip(sizes, images):
        out += struct.pack("<BBBBHHII", n, n, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    out += b"".join(images)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "marevia.ico")
