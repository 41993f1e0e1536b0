#!/usr/bin/env python3
"""Draws the background of the splash picture (605 x 281) as a binary PPM.

A dark blue field with a faint time grid and three photon-counting decay curves on
the right; the texts are added by make_splash.sh. The left part stays dark because
the program writes its status and version lines there in white.
"""
import math
import sys

W, H = 605, 281


def background(x, y):
    t = x / (W - 1)
    v = y / (H - 1)
    r = int(8 + 10 * t + 6 * v)
    g = int(20 + 30 * t + 10 * v)
    b = int(48 + 60 * t - 10 * v)
    return [r, g, b]


def main(path):
    px = [[background(x, y) for x in range(W)] for y in range(H)]

    # Faint grid of the plot area.
    x0, x1, y0, y1 = 335, 590, 30, 245
    for x in range(x0, x1 + 1, 32):
        for y in range(y0, y1 + 1):
            px[y][x] = [c + 18 for c in px[y][x]]
    for y in range(y0, y1 + 1, 21):
        for x in range(x0, x1 + 1):
            px[y][x] = [c + 18 for c in px[y][x]]

    def blend(x, y, colour, alpha):
        if 0 <= x < W and 0 <= y < H:
            p = px[y][x]
            px[y][x] = [int(p[i] * (1 - alpha) + colour[i] * alpha) for i in range(3)]

    # Decay curves: a rise at the sync pulse, then exponential decays with counting noise.
    curves = [((255, 200, 60), 30.0), ((90, 220, 255), 55.0), ((255, 110, 150), 90.0)]
    rise = x0 + 25
    seed = 12345

    def noise():  # reproducible counting noise
        nonlocal seed
        seed = (seed * 1103515245 + 12345) % (1 << 31)
        return seed / (1 << 31) - 0.5

    for colour, tau in curves:
        prev = None
        for x in range(x0, x1):
            if x < rise:
                level = 0.02
            else:
                level = 0.02 + 0.98 * math.exp(-(x - rise) / tau)
            level *= 1 + 0.12 * noise() * math.sqrt(level)
            y = int(y1 - level * (y1 - y0 - 10))
            if prev is not None:
                lo, hi = sorted((prev, y))
                for yy in range(lo, hi + 1):
                    blend(x, yy, colour, 0.9)
                    blend(x, yy + 1, colour, 0.35)
            prev = y

    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (W, H))
        for row in px:
            f.write(bytes(min(255, max(0, c)) for p in row for c in p))


if __name__ == "__main__":
    main(sys.argv[1])
