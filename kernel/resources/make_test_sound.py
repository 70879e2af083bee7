#!/usr/bin/env python3
"""Writes the device selection dialog's test sound: raw 16-bit little-endian
mono samples at 44100 Hz, no header. 22050 samples (exactly 44100 bytes, the
most the dialog loads) of a 440 Hz sine at about -12 dBFS with 10 ms fades, so
the click of a hard start or stop stays out of the test. Plain arithmetic
rounded to integers: every build writes the same bytes."""
import argparse
import math
import struct
import sys

RATE = 44100
SAMPLES = 22050
FREQUENCY = 440.0
AMPLITUDE = round(32767 * 10 ** (-12 / 20))  # about -12 dBFS
FADE = RATE // 100  # 10 ms


def samples(count=SAMPLES, extra=0):
    out = []
    for i in range(count + extra):
        gain = min(1.0, i / FADE, (count - 1 - i) / FADE) if i < count else 0.0
        value = AMPLITUDE * gain * math.sin(2 * math.pi * FREQUENCY * i / RATE)
        out.append(int(round(value)))
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--out", required=True, help="the raw sound file")
    parser.add_argument("--bytes", type=int, default=SAMPLES * 2,
                        help="size in bytes (even); fixtures ask for an oversized sound")
    args = parser.parse_args()
    if args.bytes % 2:
        sys.exit("make_test_sound: --bytes must be even")
    count = args.bytes // 2
    data = struct.pack("<%dh" % count, *samples(min(count, SAMPLES), max(0, count - SAMPLES)))
    with open(args.out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
