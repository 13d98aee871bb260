#!/usr/bin/python3
"""What a user would write without datexp: read the int32 samples of a capture/arb file,
scale them and write them with np.savetxt, one '%15.7f' per CR LF line: peer.py IN OUT."""
import sys

import numpy as np

raw = np.fromfile(sys.argv[1], dtype="<i4", offset=52)
kpts = int(np.frombuffer(open(sys.argv[1], "rb").read(29)[27:29], dtype="<i2")[0])
samples = raw[: 2048 * (kpts >> 1)]
values = (samples * (2.0**-30) * 1.25).astype(np.float32)
np.savetxt(sys.argv[2], values, fmt="%15.7f", newline="\r\n")
