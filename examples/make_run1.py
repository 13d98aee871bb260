#!/usr/bin/env python3
"""Writes examples/RUN1.46C: a small single-file capture/arb file.

Layout: the 23-byte file type header of kind 1 ("DX462 Cap/Arb File", 0x1A, "v1", code 1),
a framed block holding the 24-byte capture header (length 24, the header, 0xB1 XOR its
bytes), then 1024 signed 32-bit samples (one kilopoint) and the end byte 0xBA, all
little-endian. The samples are eight periods of a sine of amplitude 1.0 (0.8 of full
scale), sampled at 262144 Hz.
"""
import math
import struct
import sys

out = sys.argv[1] if len(sys.argv) > 1 else "examples/RUN1.46C"

header = struct.pack("<hhhhh", 1, 1, 19, 0, 0)          # lenKpts, baseIdx, rateCode, ranges
header += bytes([30, 0, 15, 0, 10, 0, 0, 14, 6, 97])   # 10:15:30, 14 June 1997
header += struct.pack("<HH", 0, 0)                      # stamped from the clock
assert len(header) == 24
check = 0xB1
for b in header:
    check ^= b

data = b"DX462 Cap/Arb File\x1av1" + struct.pack("<h", 1)
data += struct.pack("<I", len(header)) + header + bytes([check])
full = (1 << 30) - 1
for i in range(1024):
    data += struct.pack("<i", int(round(0.8 * full * math.sin(2 * math.pi * 8 * i / 1024))))
data += bytes([0xBA])

with open(out, "wb") as f:
    f.write(data)
