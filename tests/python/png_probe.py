#!/usr/bin/env python3
"""Counts pixels of a PNG inside a rectangle, for the tests that look at rendered plots.

  png_probe.py FILE X0 Y0 X1 Y1 [RRGGBB [TOLERANCE]]

Without a colour it counts the pixels that are not (nearly) white; with one, those within
TOLERANCE (default 40) of it in every channel. Prints "WIDTH HEIGHT COUNT TOPX TOPY": the
image size, the count and the topmost such pixel (the mean x of that row), -1 -1 for none.
Reads 8-bit grey, RGB, grey+alpha and RGBA images without interlace, with zlib only.
"""
import struct
import sys
import zlib


def decode(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("not a PNG: " + path)
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or interlace:
                sys.exit("only 8-bit images without interlace")
            channels = {0: 1, 2: 3, 4: 2, 6: 4}[ctype]
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, channels, rows


def main():
    path = sys.argv[1]
    x0, y0, x1, y1 = (int(v) for v in sys.argv[2:6])
    colour = sys.argv[6] if len(sys.argv) > 6 else None
    tol = int(sys.argv[7]) if len(sys.argv) > 7 else 40
    width, height, ch, rows = decode(path)
    want = tuple(int(colour[i:i + 2], 16) for i in (0, 2, 4)) if colour else None
    count, top = 0, None
    for y in range(max(0, y0), min(height, y1)):
        line, xs = rows[y], []
        for x in range(max(0, x0), min(width, x1)):
            px = line[x * ch:x * ch + ch]
            rgb = (px[0], px[1], px[2]) if ch >= 3 else (px[0], px[0], px[0])
            if want:
                hit = all(abs(rgb[i] - want[i]) <= tol for i in range(3))
            else:
                hit = min(rgb) < 215
            if hit:
                xs.append(x)
        count += len(xs)
        if xs and top is None:
            top = (sum(xs) / len(xs), y)
    print(width, height, count, *(("%.1f" % top[0], top[1]) if top else (-1, -1)))


main()
