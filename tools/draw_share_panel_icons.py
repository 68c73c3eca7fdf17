#!/usr/bin/env python3
"""Draws the share panel's button pictures into resources/: a rounded tile in the network's
colour with a white sign (an envelope for mail, a letter for the networks).

  share_mail.png      mail
  share_twitter.png   Twitter
  share_facebook.png  Facebook
  pinterest.png       Pinterest (the button's background picture)

Plain Python (the PNG writer of draw_close_image.py), 4x4 supersampled so that the edges are smooth.
Run from the project root: python3 tools/draw_share_panel_icons.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from draw_close_image import png  # noqa: E402  (the same PNG writer)

SIZE = 55
SAMPLES = 4
CORNER = 11.0


def segment_distance(px, py, x0, y0, x1, y1):
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / length2))
    return math.hypot(px - (x0 + t * dx), py - (y0 + t * dy))


def in_tile(px, py):
    """Inside the rounded square that fills the picture."""
    cx = min(max(px, CORNER), SIZE - CORNER)
    cy = min(max(py, CORNER), SIZE - CORNER)
    return math.hypot(px - cx, py - cy) <= CORNER


def strokes_sign(strokes, arcs=()):
    """A sign made of straight strokes (x0, y0, x1, y1, width) and right half circles
    (cx, cy, radius, width)."""

    def inside(px, py):
        for x0, y0, x1, y1, width in strokes:
            if segment_distance(px, py, x0, y0, x1, y1) <= width / 2:
                return True
        for cx, cy, radius, width in arcs:
            if px >= cx and abs(math.hypot(px - cx, py - cy) - radius) <= width / 2:
                return True
        return False

    return inside


ENVELOPE = strokes_sign([
    (13, 17, 42, 17, 3), (42, 17, 42, 38, 3), (42, 38, 13, 38, 3), (13, 38, 13, 17, 3),
    (13, 17, 27.5, 29, 3), (27.5, 29, 42, 17, 3),
])
LETTER_T = strokes_sign([(24, 12, 24, 37, 6), (16, 21, 35, 21, 5), (24, 37, 27, 42, 6), (27, 42, 36, 42, 5)])
LETTER_F = strokes_sign([(26, 20, 26, 44, 6), (18, 27, 35, 27, 5), (26, 20, 30, 13, 6), (30, 13, 37, 12, 5)])
LETTER_P = strokes_sign([(20, 12, 20, 44, 6), (20, 12, 28, 12, 5), (20, 30, 28, 30, 5)], [(28, 21, 9, 5)])

ICONS = {
    "share_mail.png": ((0x3C, 0x8D, 0xDE), ENVELOPE),
    "share_twitter.png": ((0x2B, 0xA9, 0xE0), LETTER_T),
    "share_facebook.png": ((0x3B, 0x59, 0x98), LETTER_F),
    "pinterest.png": ((0xC9, 0x22, 0x28), LETTER_P),
}


def pixel(colour, sign, x, y):
    tile = mark = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            px = x + (sx + 0.5) / SAMPLES
            py = y + (sy + 0.5) / SAMPLES
            if in_tile(px, py):
                tile += 1
                if sign(px, py):
                    mark += 1
    n = SAMPLES * SAMPLES
    if tile == 0:
        return (0, 0, 0, 0)
    white = mark / tile
    rgb = tuple(round(c * (1 - white) + 255 * white) for c in colour)
    return rgb + (round(255 * tile / n),)


def main():
    for name, (colour, sign) in ICONS.items():
        rows = [[pixel(colour, sign, x, y) for x in range(SIZE)] for y in range(SIZE)]
        with open("resources/" + name, "wb") as out:
            out.write(png(SIZE, SIZE, rows))


if __name__ == "__main__":
    main()
