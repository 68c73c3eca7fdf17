#!/usr/bin/env python3
"""Draws the panel's close button, resources/InfoClose.png: a dark disc with a white cross.

Plain Python (zlib and struct only), 4x4 supersampled so that the edges are smooth.
Run from the project root: python3 tools/draw_close_image.py
"""
import math
import struct
import zlib

SIZE = 30
SAMPLES = 4
CENTER = SIZE / 2
RADIUS = 13.0
RING = 1.6
ARM = 5.5
STROKE = 1.5


def coverage(x, y):
    """(disc, ring, cross) coverage of the pixel at x, y."""
    disc = ring = cross = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            px = x + (sx + 0.5) / SAMPLES - CENTER
            py = y + (sy + 0.5) / SAMPLES - CENTER
            r = math.hypot(px, py)
            if r <= RADIUS:
                disc += 1
                if r >= RADIUS - RING:
                    ring += 1
                # distance to the two diagonals, within the arm length
                if max(abs(px), abs(py)) <= ARM and min(abs(px - py), abs(px + py)) / math.sqrt(2) <= STROKE:
                    cross += 1
    n = SAMPLES * SAMPLES
    return disc / n, ring / n, cross / n


def pixel(x, y):
    disc, ring, cross = coverage(x, y)
    if disc == 0:
        return (0, 0, 0, 0)
    base = (40, 40, 46)
    white = (255, 255, 255)
    mix = min(1.0, (cross + ring) / max(disc, 1e-9))
    rgb = tuple(int(round(b + (w - b) * mix)) for b, w in zip(base, white))
    return rgb + (int(round(235 * disc)),)


def png(width, height, rows):
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


if __name__ == "__main__":
    rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    with open("resources/InfoClose.png", "wb") as out:
        out.write(png(SIZE, SIZE, rows))
