#!/usr/bin/env python3
"""Draws the photo viewer's icons into resources/:

  black_share_.png                    the share glyph in black (dark bars; the @2x copy exists)
  close.png, close@2x.png             the open caption panel's toggle: a white cross
  imageUp_.png, imageUp_@2x.png       the closed panel's toggle, light style: a white chevron up
  white_imageUp_.png, white_imageUp_@2x.png
                                      the same for the dark style: a dark chevron on a white disc
  arrow-white_.png, arrow-white_@2x.png
                                      the related table's row arrow: a white chevron right
  placeHolderImg.jpg                  a related article's thumbnail until its picture arrives

Plain Python (the PNG writer of draw_close_image.py): shapes are strokes of line segments and discs, 4x4
supersampled; the JPEG is written by the small baseline greyscale encoder below.
Run from the project root: python3 tools/draw_photo_viewer_icons.py
"""
import math
import struct

from draw_close_image import png as png_of

SAMPLES = 4


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy
    t = 0 if length == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def draw(size, layers):
    """Rows of RGBA pixels; `layers` are (colour, inside(x, y)) painted in order, in units of the
    1x icon (0..24 or 0..44), scaled to `size`."""
    rows = []
    for y in range(size[1]):
        row = []
        for x in range(size[0]):
            colour = [0.0, 0.0, 0.0, 0.0]
            for rgba, inside in layers:
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        if inside((x + (sx + 0.5) / SAMPLES) * size[2], (y + (sy + 0.5) / SAMPLES) * size[2]):
                            hits += 1
                cover = hits / (SAMPLES * SAMPLES) * rgba[3] / 255
                if cover == 0:
                    continue
                # "over" composition, straight alpha
                out_alpha = cover + colour[3] * (1 - cover)
                for i in range(3):
                    colour[i] = (rgba[i] * cover + colour[i] * colour[3] * (1 - cover)) / out_alpha
                colour[3] = out_alpha
            row.append((int(round(colour[0])), int(round(colour[1])), int(round(colour[2])), int(round(colour[3] * 255))))
        rows.append(row)
    return rows


def strokes(segments, width):
    return lambda x, y: any(segment_distance(x, y, *s) <= width / 2 for s in segments)


def disc(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) <= r


def png(rows):
    return png_of(len(rows[0]), len(rows), rows)


# ---- a baseline greyscale JPEG ---------------------------------------------------------------

ZIGZAG = [0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14,
          21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53,
          60, 61, 54, 47, 55, 62, 63]
LUMA_QUANT = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69, 56, 14, 17,
              22, 29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92, 49, 64, 78,
              87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
DC_BITS = [0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]
DC_VALUES = list(range(12))
AC_BITS = [0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D]
AC_VALUES = [
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71, 0x14,
    0x32, 0x81, 0x91, 0xA1, 0x08, 0x23, 0x42, 0xB1, 0xC1, 0x15, 0x52, 0xD1, 0xF0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09,
    0x0A, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A,
    0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x63, 0x64, 0x65,
    0x66, 0x67, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88,
    0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9,
    0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA,
    0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA,
    0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA]


def huffman_codes(bits, values):
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(bits[length - 1]):
            codes[values[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


class BitWriter:
    def __init__(self):
        self.out, self.acc, self.count = bytearray(), 0, 0

    def write(self, value, length):
        for i in range(length - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.count += 1
            if self.count == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0)
                self.acc, self.count = 0, 0

    def flush(self):
        while self.count:
            self.write(1, 1)
        return bytes(self.out)


def magnitude(value):
    size = abs(value).bit_length()
    return size, (value if value >= 0 else value + (1 << size) - 1)


def jpeg_grey(pixels, quality=90):
    height, width = len(pixels), len(pixels[0])
    scale = 5000 / quality if quality < 50 else 200 - 2 * quality
    quant = [max(1, min(255, int((q * scale + 50) / 100))) for q in LUMA_QUANT]
    dc_codes, ac_codes = huffman_codes(DC_BITS, DC_VALUES), huffman_codes(AC_BITS, AC_VALUES)
    cos = [[math.cos((2 * x + 1) * u * math.pi / 16) for x in range(8)] for u in range(8)]
    bits, previous_dc = BitWriter(), 0
    for by in range(0, height, 8):
        for bx in range(0, width, 8):
            block = [pixels[min(by + y, height - 1)][min(bx + x, width - 1)] - 128 for y in range(8) for x in range(8)]
            coefficients = []
            for v in range(8):
                for u in range(8):
                    total = sum(block[y * 8 + x] * cos[u][x] * cos[v][y] for y in range(8) for x in range(8))
                    cu, cv = (1 / math.sqrt(2) if u == 0 else 1), (1 / math.sqrt(2) if v == 0 else 1)
                    coefficients.append(0.25 * cu * cv * total)
            zz = [int(round(coefficients[ZIGZAG[i]] / quant[ZIGZAG[i]])) for i in range(64)]
            size, value = magnitude(zz[0] - previous_dc)
            previous_dc = zz[0]
            bits.write(*dc_codes[size])
            if size:
                bits.write(value, size)
            run = 0
            for i in range(1, 64):
                if zz[i] == 0:
                    run += 1
                    continue
                while run > 15:
                    bits.write(*ac_codes[0xF0])
                    run -= 16
                size, value = magnitude(zz[i])
                bits.write(*ac_codes[(run << 4) | size])
                bits.write(value, size)
                run = 0
            if run:
                bits.write(*ac_codes[0x00])
    scan = bits.flush()

    def segment(marker, data):
        return struct.pack(">BBH", 0xFF, marker, len(data) + 2) + data

    return (b"\xff\xd8" + segment(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00")
            + segment(0xDB, b"\x00" + bytes(quant[ZIGZAG[i]] for i in range(64)))
            + segment(0xC0, struct.pack(">BHHBBBB", 8, height, width, 1, 1, 0x11, 0))
            + segment(0xC4, b"\x00" + bytes(DC_BITS) + bytes(DC_VALUES))
            + segment(0xC4, b"\x10" + bytes(AC_BITS) + bytes(AC_VALUES))
            + segment(0xDA, b"\x01\x01\x00\x00\x3f\x00") + scan + b"\xff\xd9")


def placeholder():
    """100 x 100: a dark grey square with a lighter picture frame, hills and a sun."""
    size = 100
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            value = 48
            inside_frame = 22 <= x <= 78 and 28 <= y <= 72
            if inside_frame:
                value = 70
                if abs(x - 22) < 2 or abs(x - 78) < 2 or abs(y - 28) < 2 or abs(y - 72) < 2:
                    value = 130
                elif y > 62 - 14 * math.exp(-((x - 40) / 12) ** 2) - 8 * math.exp(-((x - 64) / 10) ** 2):
                    value = 110
                elif math.hypot(x - 64, y - 40) < 6:
                    value = 150
            row.append(value)
        rows.append(row)
    return rows


WHITE = (255, 255, 255, 255)
BLACK = (0, 0, 0, 255)
DARK = (40, 40, 46, 255)

ICONS = {
    # a tray open at the top and an arrow up out of it
    "black_share_": ((24, 24), [(BLACK, strokes([(6, 11, 6, 20), (6, 20, 18, 20), (18, 20, 18, 11), (12, 4, 12, 15),
                                                   (8, 8, 12, 4), (12, 4, 16, 8)], 1.6))]),
    "close": ((24, 24), [(WHITE, strokes([(6, 6, 18, 18), (18, 6, 6, 18)], 2.2))]),
    "imageUp_": ((24, 24), [(WHITE, strokes([(5, 15, 12, 8), (12, 8, 19, 15)], 2.4))]),
    "white_imageUp_": ((24, 24), [(WHITE, disc(12, 12, 11)),
                                  (DARK, strokes([(6, 14.5, 12, 8.5), (12, 8.5, 18, 14.5)], 2.4))]),
    "arrow-white_": ((44, 44), [(WHITE, strokes([(18, 14, 26, 22), (26, 22, 18, 30)], 2.4))]),
}

if __name__ == "__main__":
    for name, ((width, height), layers) in ICONS.items():
        scales = (1,) if name == "black_share_" else (1, 2)
        for scale in scales:
            rows = draw((width * scale, height * scale, 1 / scale), layers)
            suffix = "@2x" if scale == 2 else ""
            with open("resources/%s%s.png" % (name, suffix), "wb") as out:
                out.write(png(rows))
    with open("resources/placeHolderImg.jpg", "wb") as out:
        out.write(jpeg_grey(placeholder()))
