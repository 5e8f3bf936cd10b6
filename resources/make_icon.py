#!/usr/bin/env python3
"""Draw the DesignSwitcher icon and write it to switcher.ico beside this script.

The picture is a small car with a paint brush laying fresh colour on its roof.
It is computed from simple shapes, sampled 4x4 per pixel for soft edges, and
stored as a single 48x48 32-bit image. Nothing random or time-dependent goes
in, so every run yields the same bytes.
"""
import os
import struct

SIZE = 48
SUB = 4  # subsamples per pixel along each axis

# Colours as (r, g, b, a).
BODY = (200, 40, 40, 255)
BODY_SHADE = (150, 25, 30, 255)
GLASS = (170, 215, 240, 255)
TYRE = (35, 35, 40, 255)
HUB = (190, 190, 200, 255)
LAMP = (255, 220, 90, 255)
HANDLE = (150, 95, 45, 255)
FERRULE = (175, 180, 190, 255)
BRISTLE = (40, 120, 220, 255)
STROKE = (40, 120, 220, 255)


def in_circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def in_rounded_rect(x0, y0, x1, y1, r):
    def test(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        nx = min(max(x, x0 + r), x1 - r)
        ny = min(max(y, y0 + r), y1 - r)
        return (x - nx) ** 2 + (y - ny) ** 2 <= r * r
    return test


def in_polygon(points):
    """Even-odd rule point-in-polygon test."""
    def test(x, y):
        inside = False
        n = len(points)
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            if (ay > y) != (by > y):
                cross = ax + (y - ay) * (bx - ax) / (by - ay)
                if x < cross:
                    inside = not inside
        return inside
    return test


def in_capsule(ax, ay, bx, by, r):
    """A thick line segment with round ends."""
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy

    def test(x, y):
        t = ((x - ax) * dx + (y - ay) * dy) / length2
        t = min(max(t, 0.0), 1.0)
        px, py = ax + t * dx, ay + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= r * r
    return test


# Shapes in painting order, later ones cover earlier ones. Coordinates are in
# pixels with y growing downwards.
SHAPES = [
    (in_polygon([(12, 25), (16, 15), (32, 15), (37, 25)]), BODY),       # cabin
    (in_polygon([(15, 24), (18, 17.5), (23.5, 17.5), (23.5, 24)]), GLASS),
    (in_polygon([(25.5, 24), (25.5, 17.5), (31, 17.5), (34.5, 24)]), GLASS),
    (in_rounded_rect(3, 24, 45, 36, 4), BODY),                           # lower body
    (in_rounded_rect(3, 32, 45, 36, 2), BODY_SHADE),                     # sill
    (in_rounded_rect(41, 26, 45, 29, 1.2), LAMP),                        # headlamp
    (in_circle(13, 36, 6), TYRE),
    (in_circle(35, 36, 6), TYRE),
    (in_circle(13, 36, 2.6), HUB),
    (in_circle(35, 36, 2.6), HUB),
    (in_capsule(17, 14.2, 29, 14.2, 1.3), STROKE),                       # wet paint
    (in_capsule(45, 2, 37, 9, 1.8), HANDLE),
    (in_capsule(37, 9, 34, 11.5, 2.3), FERRULE),
    (in_polygon([(35.6, 12.6), (32.2, 9.2), (28.5, 13.8), (29.5, 14.8)]), BRISTLE),
]


def render():
    """Return rows of straight-alpha (r, g, b, a) tuples, top row first."""
    rows = []
    n = SUB * SUB
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            acc_r = acc_g = acc_b = acc_a = 0
            for sy in range(SUB):
                for sx in range(SUB):
                    x = px + (sx + 0.5) / SUB
                    y = py + (sy + 0.5) / SUB
                    colour = None
                    for test, c in SHAPES:
                        if test(x, y):
                            colour = c
                    if colour is not None:
                        r, g, b, a = colour
                        acc_r += r * a
                        acc_g += g * a
                        acc_b += b * a
                        acc_a += a
            if acc_a == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(acc_r / acc_a), round(acc_g / acc_a),
                            round(acc_b / acc_a), round(acc_a / n)))
        rows.append(row)
    return rows


def ico_bytes(rows):
    xor = bytearray()
    for row in reversed(rows):  # DIB rows run bottom-up
        for r, g, b, a in row:
            xor += bytes((b, g, r, a))

    mask_stride = ((SIZE + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:  # fully clear pixels are also masked out
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line

    header = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE * 2, 1, 32, 0,
                         len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + mask

    icondir = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', SIZE, SIZE, 0, 0, 1, 32, len(image),
                        6 + 16)
    return icondir + entry + image


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'switcher.ico')
    data = ico_bytes(render())
    with open(out, 'wb') as f:
        f.write(data)
    print(f'wrote {out} ({len(data)} bytes)')


if __name__ == '__main__':
    main()
