#!/usr/bin/env python3
"""Draws the page picker's three tree icons: 31718 a house, 31717 a blank sheet (16, 24 and 32
pixels) and 31013 a yellow folder (16 pixels only).

Run once when the pictures change; the ICO files it writes are kept in the repository."""
import struct
import sys
from pathlib import Path

CLEAR = None


def dib(size, pixel):
    """One icon image: a 32-bit DIB with alpha, bottom-up, followed by its AND mask."""
    rows = bytearray()
    mask = bytearray()
    mask_stride = ((size + 31) // 32) * 4
    for y in range(size - 1, -1, -1):
        bits = 0
        line_mask = bytearray(mask_stride)
        for x in range(size):
            c = pixel(x, y, size)
            if c is CLEAR:
                rows += bytes((0, 0, 0, 0))
                line_mask[x // 8] |= 0x80 >> (x % 8)
            else:
                r, g, b = c
                rows += bytes((b, g, r, 255))
        mask += line_mask
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(rows) + len(mask), 0, 0, 0, 0)
    return header + bytes(rows) + bytes(mask)


def ico(images):
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    data = b""
    for size, blob in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob), offset + len(data))
        data += blob
    return out + data


def house(x, y, s):
    u = s / 16.0
    roof_top = 1.5 * u
    roof_bottom = 7.5 * u
    cx = s / 2.0
    if roof_top <= y + 0.5 <= roof_bottom:
        half = (y + 0.5 - roof_top) * (s / 2.0 - 0.5) / (roof_bottom - roof_top)
        if abs(x + 0.5 - cx) <= half + 0.5:
            edge = abs(abs(x + 0.5 - cx) - half) < 1.0 or y + 0.5 > roof_bottom - 1
            return (120, 30, 20) if edge else (200, 60, 40)
    if 7.5 * u <= y + 0.5 <= 14.5 * u and 2.5 * u <= x + 0.5 <= 13.5 * u:
        edge = x + 0.5 < 3.5 * u or x + 0.5 > 12.5 * u or y + 0.5 > 13.5 * u
        door = 6.5 * u <= x + 0.5 <= 9.5 * u and y + 0.5 >= 10 * u
        if edge:
            return (90, 70, 40)
        if door:
            return (110, 70, 30)
        return (235, 215, 170)
    return CLEAR


def sheet(x, y, s):
    u = s / 16.0
    left, right, top, bottom = 3 * u, 13 * u, 1 * u, 15 * u
    fold = 4 * u
    px, py = x + 0.5, y + 0.5
    if not (left <= px <= right and top <= py <= bottom):
        return CLEAR
    if px > right - fold and py < top + fold and (px - (right - fold)) > (py - top):
        return CLEAR
    border = px < left + 1 or px > right - 1 or py < top + 1 or py > bottom - 1
    diagonal = px > right - fold and py < top + fold and abs((px - (right - fold)) - (py - top)) < 1.0
    if border or diagonal:
        return (80, 80, 80)
    return (255, 255, 255)


def folder(x, y, s):
    px, py = x + 0.5, y + 0.5
    if 1 <= px <= 7 and 2 <= py <= 4:
        return (200, 150, 20) if py < 3 or px < 2 or px > 6 else (240, 200, 60)
    if 1 <= px <= 15 and 4 <= py <= 14:
        edge = px < 2 or px > 14 or py < 5 or py > 13
        return (200, 150, 20) if edge else (250, 210, 70)
    return CLEAR


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "icons"
    out.mkdir(parents=True, exist_ok=True)
    (out / "31718.ico").write_bytes(ico([(s, dib(s, house)) for s in (16, 24, 32)]))
    (out / "31717.ico").write_bytes(ico([(s, dib(s, sheet)) for s in (16, 24, 32)]))
    (out / "31013.ico").write_bytes(ico([(16, dib(16, folder))]))


if __name__ == "__main__":
    main()
