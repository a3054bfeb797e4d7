#!/usr/bin/env python3
"""Writes the how-to animation of the wireless set-up, resources/iOSMOOBEgifv2.2.gif.

Usage: make_show_me_how_gif.py [OUT_FILE]

Four flat frames in the artwork's palette, one second each: a phone opens
Settings, taps Wi-Fi, picks the printer's set-up network (the row with the
printer mark) and comes back to the app (a tick). Drawn from rectangles
only and written with a plain GIF encoder (LZW codes kept 8 bits wide by
a clear code every 126 pixels), so it needs nothing beyond Python.
"""

import os
import struct
import sys

WIDTH, HEIGHT = 240, 180
# The palette of make_artwork.py.
PALETTE = ["#FFFFFF", "#2F3740", "#1F6FD1", "#DCE9F9", "#8A939C", "#D5DAE0", "#F4F6F8", "#2E9E5B"]
WHITE, INK, BLUE, BLUE_LIGHT, GREY, GREY_LIGHT, SURFACE, GREEN = range(8)


def blank():
    return [[SURFACE] * WIDTH for _ in range(HEIGHT)]


def rect(frame, x, y, w, h, colour):
    for row in range(max(y, 0), min(y + h, HEIGHT)):
        for col in range(max(x, 0), min(x + w, WIDTH)):
            frame[row][col] = colour


def phone(frame):
    rect(frame, 80, 10, 80, 160, INK)
    rect(frame, 86, 22, 68, 134, WHITE)
    rect(frame, 112, 160, 16, 4, GREY)


def rows(frame, highlighted, marks=()):
    for i in range(5):
        y = 30 + i * 22
        rect(frame, 90, y, 60, 16, BLUE_LIGHT if i == highlighted else SURFACE)
        rect(frame, 94, y + 6, 30, 4, GREY)
        if i in marks:
            rect(frame, 136, y + 4, 10, 8, BLUE)


def frames():
    made = []
    # Settings: the gear row.
    f = blank(); phone(f); rows(f, -1); rect(f, 92, 32, 12, 12, GREY); made.append(f)
    # Wi-Fi highlighted.
    f = blank(); phone(f); rows(f, 1); rect(f, 136, 56, 10, 6, BLUE); made.append(f)
    # The printer's set-up network chosen.
    f = blank(); phone(f); rows(f, 2, marks=(2,)); made.append(f)
    # Back in the app: a tick.
    f = blank(); phone(f)
    for i in range(12):
        rect(f, 100 + i, 86 + i, 4, 4, GREEN)
    for i in range(22):
        rect(f, 112 + i, 98 - i, 4, 4, GREEN)
    made.append(f)
    return made


def lzw(pixels):
    """Codes of 8 bits with minimum code size 7: a clear code before every
    run of 126 literals keeps the table from growing past 8 bits."""
    clear, end = 128, 129
    out = bytearray()
    for start in range(0, len(pixels), 126):
        out.append(clear)
        out.extend(pixels[start:start + 126])
    out.append(end)
    return bytes(out)


def sub_blocks(data):
    out = bytearray()
    for start in range(0, len(data), 255):
        chunk = data[start:start + 255]
        out.append(len(chunk))
        out.extend(chunk)
    out.append(0)
    return bytes(out)


def encode(images, delay_cs=100):
    out = bytearray(b"GIF89a")
    # Global colour table of 128 entries (size field 6).
    out += struct.pack("<HHBBB", WIDTH, HEIGHT, 0x80 | 0x70 | 6, 0, 0)
    table = bytearray()
    for colour in PALETTE:
        table += bytes(int(colour[i:i + 2], 16) for i in (1, 3, 5))
    table += bytes(3 * (128 - len(PALETTE)))
    out += table
    for image in images:
        out += b"\x21\xF9\x04" + struct.pack("<BHBB", 0, delay_cs, 0, 0)
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, WIDTH, HEIGHT, 0)
        out.append(7)
        out += sub_blocks(lzw(bytes(p for row in image for p in row)))
    out.append(0x3B)
    return bytes(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "resources", "iOSMOOBEgifv2.2.gif")
    with open(target, "wb") as file:
        file.write(encode(frames()))
    print(f"wrote {os.path.normpath(target)}")


if __name__ == "__main__":
    main()
