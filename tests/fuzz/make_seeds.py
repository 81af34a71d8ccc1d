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


def plane_rows(row, planes):
    """The row's plane rows, plane 0 first, each padded to 16 bits."""
    plane_bytes = (len(row) + 15) // 16 * 2
    out = []
    for k in range(planes):
        plane = bytearray(plane_bytes)
        for x, p in enumerate(row):
            if p >> k & 1:
                plane[x // 8] |= 0x80 >> (x % 8)
        out.append(bytes(plane))
    return out


def ilbm_body(rows, compression=1, mask=False, planes=8):
    out = b""
    for row in rows:
        stored = plane_rows(row, planes) + ([b"\xff" * ((len(row) + 15) // 16 * 2)] if mask else [])
        for plane in stored:
            out += pack(plane) if compression == 1 else plane
    return out


def acbm_body(rows, planes):
    """Whole planes one after another, never packed."""
    return b"".join(b"".join(plane_rows(row, planes)[k] for row in rows) for k in range(planes))


def vdat_body(rows, planes):
    """A VDAT chunk a plane: every word column top to bottom, all as one copy
    command (0, n, then the n words)."""
    out = b""
    for k in range(planes):
        plane = [plane_rows(row, planes)[k] for row in rows]
        words = b"".join(plane[y][2 * c:2 * c + 2] for c in range(len(plane[0]) // 2) for y in range(len(rows)))
        out += chunk(b"VDAT", struct.pack(">HBH", 3, 0, len(words) // 2) + words)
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
    yield "seven-planes", form(b"ILBM", bmhd(9, 2, planes=7), cmap(8),
                               chunk(b"BODY", ilbm_body(pixels(9, 2, 7), planes=7)))
    few = [[p % 16 for p in row] for row in pixels(19, 3, 5)]
    yield "ilbm-4-planes", form(b"ILBM", bmhd(19, 3, planes=4), cmap(16), chunk(b"BODY", ilbm_body(few, planes=4)))
    yield "ilbm-1-plane-mask", form(b"ILBM", bmhd(19, 3, planes=1, masking=1), cmap(2),
                                    chunk(b"BODY", ilbm_body([[p % 2 for p in r] for r in few], 1, True, 1)))
    halves = [[p % 64 for p in row] for row in pixels(9, 2, 7)]
    yield "ilbm-ehb-6-planes", form(b"ILBM", bmhd(9, 2, planes=6), chunk(b"CAMG", struct.pack(">I", 0x80)), cmap(64),
                                    chunk(b"BODY", ilbm_body(halves, planes=6)))
    yield "ilbm-vertical-runs", form(b"ILBM", bmhd(19, 3, planes=4, compression=2), cmap(16),
                                     chunk(b"BODY", vdat_body(few, 4)))
    yield "ilbm-vertical-runs-commands", form(b"ILBM", bmhd(17, 3, planes=1, compression=2), cmap(2),
                                              chunk(b"BODY", chunk(b"VDAT", bytes.fromhex(
                                                  "0007 FE 03 00 01 80 AAAA BBBB 1234 0001 5678 0002 0BAD 00FF"))))
    yield "acbm", form(b"ACBM", bmhd(19, 3, planes=5), cmap(32),
                       chunk(b"ABIT", acbm_body([[p % 32 for p in r] for r in few], 5)))
    yield "acbm-body-not-abit", form(b"ACBM", bmhd(19, 3, planes=4), cmap(16), chunk(b"BODY", acbm_body(few, 4)))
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
