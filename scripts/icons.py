#!/usr/bin/env python3
"""Draws the game's icon, a glowing ingot on the smith's anvil in the game's colours, as PNG
files of 48, 64, 128 and 256 pixels in packaging/icons/.  Only the standard library is used, and
the same script always gives the same files.

Usage: python3 scripts/icons.py [FOLDER]"""

import math
import os
import struct
import sys
import zlib

SIZES = (48, 64, 128, 256)
SUBSAMPLES = 4  # per axis, for smooth edges

# The game's colours: the dark of the map, the forge's fire, the menus' border, steel grey.
BACKGROUND = (24, 20, 18)
BACKGROUND_EDGE = (58, 44, 34)
FIRE_ORANGE = (255, 128, 0)
FIRE_YELLOW = (255, 236, 150)
BORDER = (255, 192, 128)
STEEL_LIGHT = (176, 182, 190)
STEEL = (112, 118, 128)
STEEL_DARK = (58, 62, 70)

# Shapes in a unit square, y growing downwards.
ANVIL = [
    (0.10, 0.46), (0.24, 0.44), (0.30, 0.40), (0.86, 0.40), (0.86, 0.52), (0.74, 0.56),
    (0.66, 0.62), (0.66, 0.70), (0.78, 0.76), (0.80, 0.84), (0.24, 0.84), (0.26, 0.76),
    (0.38, 0.70), (0.38, 0.62), (0.30, 0.56), (0.24, 0.52),
]
ANVIL_FACE = [(0.30, 0.40), (0.86, 0.40), (0.86, 0.44), (0.27, 0.44)]
INGOT = [(0.40, 0.37), (0.76, 0.37), (0.72, 0.27), (0.44, 0.27)]
SPARKS = [(0.36, 0.18, 0.022), (0.56, 0.12, 0.018), (0.80, 0.20, 0.020), (0.68, 0.08, 0.014),
          (0.26, 0.28, 0.014)]


def inside(poly, x, y):
    hit = False
    j = len(poly) - 1
    for i in range(len(poly)):
        xi, yi = poly[i]
        xj, yj = poly[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(a[k] + (b[k] - a[k]) * t for k in range(3))


def rounded_square(x, y, radius=0.16, margin=0.02):
    lo, hi = margin + radius, 1.0 - margin - radius
    dx = max(lo - x, 0.0, x - hi)
    dy = max(lo - y, 0.0, y - hi)
    return dx * dx + dy * dy <= radius * radius


def sample(x, y):
    """The colour and coverage (0 or 1) at one point of the unit square."""
    if not rounded_square(x, y):
        return (0.0, 0.0, 0.0), 0.0
    # The room is dark, warmer towards the edges, lit by the ingot.
    edge = math.hypot(x - 0.5, y - 0.5) / 0.7
    colour = mix(BACKGROUND, BACKGROUND_EDGE, edge)
    glow = math.exp(-(((x - 0.58) / 0.30) ** 2 + ((y - 0.32) / 0.22) ** 2))
    colour = mix(colour, FIRE_ORANGE, 0.55 * glow)
    for sx, sy, r in SPARKS:
        d = math.hypot(x - sx, y - sy)
        if d < r:
            colour = mix(BORDER, FIRE_YELLOW, 1.0 - d / r)
        elif d < 2.5 * r:
            colour = mix(colour, FIRE_ORANGE, 0.5 * (1.0 - (d - r) / (1.5 * r)))
    if inside(ANVIL, x, y):
        # Lit from above by the ingot: light on top, dark at the foot.
        shade = (y - 0.40) / 0.44
        colour = mix(STEEL, STEEL_DARK, shade)
        colour = mix(colour, FIRE_ORANGE, 0.35 * glow)
        if inside(ANVIL_FACE, x, y):
            colour = mix(STEEL_LIGHT, FIRE_YELLOW, 0.45 * glow)
    if inside(INGOT, x, y):
        heat = 1.0 - min(1.0, math.hypot((x - 0.58) / 0.20, (y - 0.32) / 0.07))
        colour = mix(FIRE_ORANGE, FIRE_YELLOW, 0.25 + 0.75 * heat)
    return colour, 1.0


def render(size):
    rows = []
    n = SUBSAMPLES
    for py in range(size):
        row = bytearray([0])  # filter: none
        for px in range(size):
            acc = [0.0, 0.0, 0.0]
            cover = 0.0
            for sy in range(n):
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) / size
                    y = (py + (sy + 0.5) / n) / size
                    c, a = sample(x, y)
                    cover += a
                    for k in range(3):
                        acc[k] += c[k] * a
            alpha = cover / (n * n)
            if cover > 0:
                rgb = [int(round(acc[k] / cover)) for k in range(3)]
            else:
                rgb = [0, 0, 0]
            row += bytes(rgb + [int(round(alpha * 255))])
        rows.append(bytes(row))
    return b"".join(rows)


def png(size, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "packaging", "icons")
    os.makedirs(folder, exist_ok=True)
    for size in SIZES:
        path = os.path.join(folder, "korbalund-%d.png" % size)
        with open(path, "wb") as out:
            out.write(png(size, render(size)))
        print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
