#!/bin/bash
# Makes the preview's photo fixtures (run from anywhere; needs python3,
# cjpeg from libjpeg-turbo-progs and exiftool from libimage-exiftool-perl):
# - turned-photo.jpg: a 3:2 photo stored 600 x 400, tagged orientation 6
#   (seen upright 400 x 600); its stored top-left quarter is red, the
#   top-right green, the bottom-left blue and the bottom-right white;
# - turned-preview.jpg: the same picture at 150 x 100, tagged 6 too;
# - upright-preview.jpg: that small picture turned upright (100 x 150), no tag;
# - truncated.jpg: the first 300 bytes of turned-photo.jpg;
# - empty.jpg: no bytes;
# - png-named.jpg: a PNG file under a JPEG name.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import sys, zlib, struct
out = sys.argv[1]
def colour(x, y, w, h):
    right, bottom = x >= w // 2, y >= h // 2
    return [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)][right + 2 * bottom]
def ppm(name, w, h, pixel):
    with open(f"{out}/{name}", "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h))
        f.write(bytes(c for y in range(h) for x in range(w) for c in pixel(x, y)))
ppm("photo.ppm", 600, 400, lambda x, y: colour(x, y, 600, 400))
ppm("preview.ppm", 150, 100, lambda x, y: colour(x, y, 150, 100))
# Upright: the stored picture turned a quarter clockwise (what tag 6 shows).
ppm("upright.ppm", 100, 150, lambda x, y: colour(y, 99 - x, 150, 100))
rows = b"".join(b"\0" + bytes([255, 0, 0] * 8) for _ in range(8))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 8, 8, 8, 2, 0, 0, 0)) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
open(f"{out}/small.png", "wb").write(png)
PY
cjpeg -quality 90 "$work/photo.ppm" > turned-photo.jpg
cjpeg -quality 90 "$work/preview.ppm" > turned-preview.jpg
cjpeg -quality 90 "$work/upright.ppm" > upright-preview.jpg
exiftool -q -overwrite_original -n -Orientation=6 turned-photo.jpg turned-preview.jpg
head -c 300 turned-photo.jpg > truncated.jpg
: > empty.jpg
cp "$work/small.png" png-named.jpg
