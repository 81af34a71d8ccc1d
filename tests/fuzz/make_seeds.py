#!/usr/bin/env python3
"""Writes the fuzz target's seed corpus: small hand-made LBM files, each
under 2 KB, one per layout or quirk the reader knows. Run it from anywhere;
the files go into the corpus folder beside it."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def chunk(ident, data, declared=None):
    size = len(data) if declared is None else declared
    return ident + struct.pack(">I", size) + data + (b"\0" if len(data) % 2 else b"")


def form(kind, *chunks):
    body = kind + b"".join(chunks)
    return b"FORM" + struct.pack(">I", len(body)) + body


def bmhd(width, height, planes=8, masking=0, compression=1):
    return chunk(b"BMHD", struct.pack(">HHhhBBBBHBBhh", width, height, 0, 0, planes, masking,
                                      compression, 0, 0, 1, 1, width, height))


def cmap(entries):
    return chunk(b"CMAP", bytes((i * 7 + 3) % 256 for i in range(3 * entries)))


def pack(row):
    """ByteRun1, plainly: a run of two or more as a replicate packet, else literals."""
    out, i = bytearray(), 0
    while i < len(row):
        run = 1
        while i + run < len(row) and run < 128 and row[i + run] == row[i]:
            run += 1
        if run >= 2:
            out += bytes([257 - run, row[i]])
            i += run
            continue
        start = i
        while i < len(row) and i - start < 128 and (i + 1 >= len(row) or row[i + 1] != row[i]):
            i += 1
        out += bytes([i - start - 1]) + bytes(row[start:i])
    return bytes(out)


def pixels(width, height, seed):
    return [[(x * seed + y * 5 + (x // 3)) % 256 for x in range(width)] for y in range(height)]


def pbm_body(rows, compression=1):
    out = b""
    for row in rows:
        stored = bytes(row) + (b"\0" if len(row) % 2 else b"")
        out += pack(stored) if compression == 1 else stored
    return out


def ilbm_body(rows, compression=1, mask=False):
    out = b""
    for row in rows:
        width = len(row)
        plane_bytes = (width + 15) // 16 * 2
        planes = []
        for k in range(8):
            plane = bytearray(plane_bytes)
            for x, p in enumerate(row):
                if p >> k & 1:
                    plane[x // 8] |= 0x80 >> (x % 8)
            planes.append(bytes(plane))
        if mask:
            planes.append(b"\xff" * plane_bytes)
        for plane in planes:
            out += pack(plane) if compression == 1 else plane
    return out


def seeds():
    small = pixels(5, 3, 3)
    wide = pixels(33, 2, 11)
    yield "pbm-packed-odd-width", form(b"PBM ", bmhd(5, 3), cmap(16), chunk(b"BODY", pbm_body(small)))
    yield "pbm-plain", form(b"PBM ", bmhd(4, 2, compression=0), cmap(4), chunk(b"BODY", pbm_body(pixels(4, 2, 5), 0)))
    yield "ilbm-packed", form(b"ILBM", bmhd(33, 2), cmap(32), chunk(b"BODY", ilbm_body(wide)))
    yield "ilbm-plain", form(b"ILBM", bmhd(9, 2, compression=0), cmap(8), chunk(b"BODY", ilbm_body(pixels(9, 2, 7), 0)))
    yield "ilbm-mask-plane", form(b"ILBM", bmhd(9, 2, masking=1), cmap(8), chunk(b"BODY", ilbm_body(pixels(9, 2, 7), 1, True)))
    yield "ilbm-ham", form(b"ILBM", bmhd(9, 2), chunk(b"CAMG", struct.pack(">I", 0x800)), cmap(8),
                           chunk(b"BODY", ilbm_body(pixels(9, 2, 7))))
    yield "ilbm-ehb", form(b"ILBM", bmhd(9, 2), chunk(b"CAMG", struct.pack(">I", 0x80)), cmap(8),
                           chunk(b"BODY", ilbm_body(pixels(9, 2, 7))))
    yield "chunks-reversed-odd-anno", form(b"PBM ", chunk(b"ANNO", b"odd"), chunk(b"BODY", pbm_body(small)),
                                           cmap(16), bmhd(5, 3))
    yield "cmap-300-entries", form(b"PBM ", bmhd(5, 3), cmap(300), chunk(b"BODY", pbm_body(small)))
    yield "cmap-stray-bytes", form(b"PBM ", bmhd(5, 3), chunk(b"CMAP", bytes(50)), chunk(b"BODY", pbm_body(small)))
    yield "too-wide", form(b"PBM ", bmhd(700, 1), cmap(2), chunk(b"BODY", b"\x81\x05" * 6))
    yield "seven-planes", form(b"ILBM", bmhd(9, 2, planes=7), cmap(8), chunk(b"BODY", ilbm_body(pixels(9, 2, 7))))
    yield "body-cut-short", form(b"PBM ", bmhd(5, 3), cmap(16), chunk(b"BODY", pbm_body(small)[:4]))
    yield "body-empty", form(b"PBM ", bmhd(640, 3), cmap(16), chunk(b"BODY", b""))
    # A size that wraps a 32-bit sum, before the real chunks.
    for size in (0xFFFFFFF8, 0xFFFFFFFF):
        yield "junk-size-%08x" % size, form(b"PBM ", chunk(b"JUNK", b"", size), bmhd(5, 3), cmap(16),
                                            chunk(b"BODY", pbm_body(small)))
    yield "width-640", form(b"PBM ", bmhd(640, 1), cmap(2), chunk(b"BODY", pack(bytes(range(256)) * 2 + bytes(128))))


if __name__ == "__main__":
    os.makedirs(HERE, exist_ok=True)
    for name, data in seeds():
        assert len(data) < 2048, name
        with open(os.path.join(HERE, name + ".lbm"), "wb") as out:
            out.write(data)
