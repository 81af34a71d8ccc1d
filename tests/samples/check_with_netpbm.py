#!/usr/bin/env python3
"""Checks the centered samples against an independent decoder, once, before
their hashes are pinned in samples_test.cpp: netpbm's ilbmtoppm must read
lbm640's output as the input's picture (as ilbmtoppm reads it) with each row
widened to 640 by copies of its own edge pixels. Prints, for each accepted
sample, the FNV-1a 64-bit hash of the output's pixel indices followed by its
768 palette bytes, decoded here from the output file's bytes.

    tests/samples/check_with_netpbm.py build/lbm640   (needs netpbm)
"""
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def ppm(path):
    data = subprocess.run(["ilbmtoppm", "-quiet", path], check=True, capture_output=True).stdout
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1:]


def widened(width, height, rgb):
    left = (640 - width) // 2
    out = bytearray()
    for y in range(height):
        row = rgb[3 * width * y: 3 * width * (y + 1)]
        out += row[:3] * left + row + row[-3:] * (640 - width - left)
    return bytes(out)


def pbm_indices_and_palette(data):
    """Decodes the output: a PBM FORM with BMHD, CMAP and BODY, rows packed."""
    width, height = struct.unpack(">HH", data[20:24])
    palette = data[48:48 + 768]
    at, pixels = 824, bytearray()
    for _ in range(height):
        row = bytearray()
        while len(row) < width + width % 2:
            control = data[at]
            at += 1
            if control < 128:
                row += data[at:at + control + 1]
                at += control + 1
            elif control > 128:
                row += bytes([data[at]]) * (257 - control)
                at += 1
        pixels += row[:width]
    return bytes(pixels) + palette


def fnv1a64(data):
    value = 0xcbf29ce484222325
    for byte in data:
        value = ((value ^ byte) * 0x100000001b3) % 2**64
    return value


def main(program):
    for name in sorted(os.listdir(HERE)):
        if name.endswith((".py", ".md")):
            continue
        source = os.path.join(HERE, name)
        with tempfile.TemporaryDirectory() as work:
            out = os.path.join(work, "out.lbm")
            run = subprocess.run([program, source, out], capture_output=True, text=True)
            if run.returncode != 0:
                print(f"{name}: status {run.returncode}: {(run.stdout + run.stderr).strip()}")
                continue
            w, h, rgb = ppm(source)
            ow, oh, orgb = ppm(out)
            same = (ow, oh) == (640, h) and orgb == widened(w, h, rgb)
            with open(out, "rb") as f:
                digest = fnv1a64(pbm_indices_and_palette(f.read()))
            print(f"{name}: {w}x{h} netpbm {'agrees' if same else 'DIFFERS'}, hash 0x{digest:016x}")


if __name__ == "__main__":
    main(sys.argv[1])
