#!/usr/bin/env python3
"""Checks the centered samples against independent readers, once, before
their hashes are pinned in samples_test.cpp. For each reader that reads a
sample, netpbm's ilbmtoppm and ffmpeg, the reader must see lbm640's output
as it sees the input, each row widened to 640 by copies of its own edge
pixels. Prints, for each sample, what each reader said, and for each one
centered the FNV-1a 64-bit hash of the output's pixel indices followed by
its 768 palette bytes, decoded here from the output file's bytes.

    tests/samples/check_with_readers.py build/lbm640 [FILE...]   (needs netpbm, ffmpeg)
"""
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def netpbm(path):
    """The picture as ilbmtoppm reads it: width, height, RGB bytes; or its complaint."""
    run = subprocess.run(["ilbmtoppm", "-quiet", path], capture_output=True)
    if run.returncode != 0:
        return run.stderr.decode().strip().splitlines()[-1]
    data, fields, at = run.stdout, [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    return int(fields[1]), int(fields[2]), data[at + 1:]


def ffmpeg(path):
    """The picture as ffmpeg reads it, or its complaint."""
    probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                            "stream=width,height", "-of", "csv=p=0", path], capture_output=True, text=True)
    run = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         capture_output=True)
    if probe.returncode != 0 or run.returncode != 0 or not probe.stdout.strip():
        return (probe.stderr + run.stderr.decode()).strip().splitlines()[-1]
    width, height = (int(v) for v in probe.stdout.strip().split(",")[:2])
    return width, height, run.stdout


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


def verdict(reader, source, out):
    before, after = reader(source), reader(out)
    if isinstance(before, str):
        return f"cannot read the input ({before})"
    if isinstance(after, str):
        return f"cannot read the output ({after})"
    w, h, rgb = before
    same = after[:2] == (640, h) and after[2] == widened(w, h, rgb)
    return f"{w}x{h} agrees" if same else f"{w}x{h} DIFFERS"


def main(program, names):
    for name in names or sorted(os.listdir(HERE)):
        if name.endswith((".py", ".md")):
            continue
        source = name if os.path.sep in name else os.path.join(HERE, name)
        with tempfile.TemporaryDirectory() as work:
            out = os.path.join(work, "out.lbm")
            run = subprocess.run([program, source, out], capture_output=True, text=True)
            if run.returncode != 0:
                print(f"{os.path.basename(name)}: status {run.returncode}: {(run.stdout + run.stderr).strip()}")
                continue
            with open(out, "rb") as f:
                digest = fnv1a64(pbm_indices_and_palette(f.read()))
            print(f"{os.path.basename(name)}: netpbm {verdict(netpbm, source, out)}; "
                  f"ffmpeg {verdict(ffmpeg, source, out)}; hash 0x{digest:016x}")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
