#!/usr/bin/env python3
"""Draws the stub's icon (a package with a down arrow) and writes it as stub.ico: one 32 x 32
image, 32 bits per pixel with alpha, the form the icon group "DEFAULT_ICON" carries. Run it again
after changing the drawing; the .ico is committed so that the build needs no Python."""
import struct
import sys

SIZE = 32
SAMPLES = 4  # supersampling per axis, for smooth edges


def inside_rounded(x, y, left, top, right, bottom, radius):
    if x < left or x > right or y < top or y > bottom:
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def inside_arrow(x, y):
    # shaft and head of a downward arrow centred on the box
    if 13.5 <= x <= 18.5 and 9 <= y <= 19:
        return True
    if 19 <= y <= 25:
        half = (25 - y) * 1.1
        return abs(x - 16) <= half
    return False


def colour_at(x, y):
    """Colour (r, g, b, a) of the point (x, y) in icon pixels."""
    if inside_arrow(x, y):
        return (255, 255, 255, 255)
    if inside_rounded(x, y, 4, 11, 28, 29, 3):
        shade = 1.0 - 0.35 * (y - 11) / 18  # lighter at the top
        return (int(40 * shade), int(120 * shade + 30), int(215 * shade + 25), 255)
    if inside_rounded(x, y, 3, 6, 29, 12, 2):  # the lid
        return (70, 165, 245, 255)
    return (0, 0, 0, 0)


def render():
    pixels = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            acc = [0, 0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    r, g, b, a = colour_at(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = SAMPLES * SAMPLES
            alpha = acc[3] // n
            if acc[3]:
                row.append((acc[0] // acc[3], acc[1] // acc[3], acc[2] // acc[3], alpha))
            else:
                row.append((0, 0, 0, 0))
        pixels.append(row)
    return pixels


def ico_bytes(pixels):
    xor = b"".join(struct.pack("<BBBB", b, g, r, a) for row in reversed(pixels) for (r, g, b, a) in row)
    mask_row_bytes = ((SIZE + 31) // 32) * 4
    mask = b""
    for row in reversed(pixels):
        out = bytearray(mask_row_bytes)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                out[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(out)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 22)
    return directory + image


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "stub.ico"
    with open(out, "wb") as f:
        f.write(ico_bytes(render()))
