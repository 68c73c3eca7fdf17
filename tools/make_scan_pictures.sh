#!/bin/sh
# Makes the pictures the scanner reads in the demo and the tests (samples/publication/images/
# scan-*.png; the sample server serves them with the publication's other pictures):
#   scan-link.png  a QR code of the sample server's outside site (the demo's default port, 8089,
#                  puts it on 8090)
#   scan-vcard.png a QR code of a vCard with two "home" e-mail addresses and no phone
#   scan-words.png a QR code of plain words
#   scan-ean13.png an EAN-13 barcode alone
# The PNGs are committed; run this again only to change them. Needs qrencode and python3.
set -eu
out="$(cd "$(dirname "$0")/.." && pwd)/samples/publication/images"
mkdir -p "$out"

qrencode -s 8 -m 4 -o "$out/scan-link.png" "http://127.0.0.1:8090/"
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lindqvist;Maren;Ottilie;;\r\nFN:Maren Ottilie Lindqvist\r\nEMAIL;TYPE=home:maren@example.org\r\nEMAIL;TYPE=home:m.lindqvist@example.net\r\nEMAIL;TYPE=work:mlindqvist@example.com\r\nEND:VCARD\r\n' |
    qrencode -s 6 -m 4 -o "$out/scan-vcard.png"
qrencode -s 8 -m 4 -o "$out/scan-words.png" "plain words on a label"

# EAN-13: the code's modules drawn as a grey PNG with the standard library only.
python3 - "$out/scan-ean13.png" 4006381333931 <<'PY'
import struct, sys, zlib
path, digits = sys.argv[1], sys.argv[2]
L = ["0001101", "0011001", "0010011", "0111101", "0100011", "0110001", "0101111", "0111011", "0110111", "0001011"]
R = ["".join("1" if b == "0" else "0" for b in code) for code in L]
G = [code[::-1] for code in R]
PARITY = ["LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG", "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"]
first, left, right = int(digits[0]), digits[1:7], digits[7:]
modules = "101"
for parity, d in zip(PARITY[first], left):
    modules += (L if parity == "L" else G)[int(d)]
modules += "01010"
for d in right:
    modules += R[int(d)]
modules += "101"
scale, quiet, height = 3, 12, 120
width = (len(modules) + 2 * quiet) * scale
row = bytes([255] * (quiet * scale) + [0 if m == "1" else 255 for m in modules for _ in range(scale)] + [255] * (quiet * scale))
raw = b"".join(b"\x00" + (row if 10 <= y < height - 10 else bytes([255] * width)) for y in range(height))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
open(path, "wb").write(png)
PY
echo "scan pictures written to $out"
