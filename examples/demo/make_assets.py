#!/usr/bin/env python3
"""Makes the demo's textures and its model, procedurally, with nothing but Python's standard
library: run it from this folder to write them anew (the results are committed)."""

import math
import struct
import zlib


def write_png(name, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a), 0..255 each; an RGBA PNG without time or text chunks."""
    rows = b""
    for y in range(height):
        rows += b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(name, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
                + chunk(b"IEND", b""))


def noise(x, y, seed):
    """A repeatable hash in 0..1."""
    n = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((n ^ (n >> 16)) & 0xFFFF) / 65535.0


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def bricks(x, y):
    """Red bricks in pale mortar, 64 x 64."""
    row = y // 8
    shift = 8 if row % 2 else 0
    in_mortar = y % 8 == 7 or (x + shift) % 16 == 15
    if in_mortar:
        return (200, 196, 180, 255)
    brick = ((x + shift) // 16, row)
    shade = 0.25 * noise(*brick, 1) + 0.15 * noise(x, y, 2)
    return mix((170, 60, 40), (230, 120, 70), shade) + (255,)


def tiles(x, y):
    """A floor of blue and cream tiles, 128 x 128, eight tiles a side."""
    dark = ((x // 16) + (y // 16)) % 2 == 0
    edge = x % 16 == 0 or y % 16 == 0
    base = (40, 60, 120) if dark else (220, 210, 170)
    if edge:
        base = (20, 20, 30)
    return mix(base, (255, 255, 255), 0.08 * noise(x, y, 3)) + (255,)


def grille(x, y):
    """A green iron grille with round holes, see-through where there is no iron, 64 x 64."""
    cx, cy = x % 16 - 7.5, y % 16 - 7.5
    hole = cx * cx + cy * cy < 36
    frame = x < 3 or y < 3 or x > 60 or y > 60
    if hole and not frame:
        return (0, 0, 0, 0)
    return mix((40, 140, 60), (150, 230, 120), 0.6 * noise(x // 2, y // 2, 4)) + (255,)


def roof(x, y):
    """Slate for the tower's roof: rows of grey-violet scales, 32 x 32."""
    scale = ((x + (4 if (y // 4) % 2 else 0)) % 8 - 3.5) ** 2 + (y % 4) ** 2 * 2
    light = 0.6 - min(scale, 16) / 40 + 0.2 * noise(x // 8, y // 4, 5)
    return mix((50, 40, 90), (160, 150, 210), max(0.0, min(1.0, light))) + (255,)


def tower_obj():
    """A six-sided tower: brick walls (textured quads), a slate roof (textured triangles) and a
    flat six-cornered floor; counter-clockwise seen from outside, y up."""
    sides, radius, height, top = 6, 1.0, 2.0, 3.2
    lines = ["# A six-sided tower, made by make_assets.py", "mtllib tower.mtl", "o tower"]
    for level in (0.0, height):
        for i in range(sides):
            a = 2 * math.pi * i / sides
            lines.append("v %.4f %.4f %.4f" % (radius * math.cos(a), level, -radius * math.sin(a)))
    lines.append("v 0 %.4f 0" % top)
    for u in range(sides + 1):
        lines.append("vt %.4f 0" % (u / 2.0))
        lines.append("vt %.4f 1" % (u / 2.0))
    lines += ["vt 0 0", "vt 1 0", "vt 0.5 1"]
    apex = 2 * sides + 1
    lines.append("usemtl bricks")
    for i in range(sides):
        j = (i + 1) % sides
        # Each wall a whole half-texture wide: u from i/2 to (i+1)/2, shifted into 0..1 by the tool.
        t0, t1 = 2 * i + 1, 2 * i + 3
        lines.append("f %d/%d %d/%d %d/%d %d/%d" % (i + 1, t0, j + 1, t1, sides + j + 1, t1 + 1, sides + i + 1, t0 + 1))
    lines.append("usemtl slate")
    base = 2 * (sides + 1)
    for i in range(sides):
        j = (i + 1) % sides
        lines.append("f %d/%d %d/%d %d/%d" % (sides + i + 1, base + 1, sides + j + 1, base + 2, apex, base + 3))
    lines.append("usemtl stone")
    lines.append("f " + " ".join(str(i) for i in range(sides, 0, -1)))
    with open("tower.obj", "w") as f:
        f.write("\n".join(lines) + "\n")
    with open("tower.mtl", "w") as f:
        f.write("# Materials of tower.obj\n"
                "newmtl bricks\nKd 0.8 0.4 0.3\nmap_Kd bricks.png\n\n"
                "newmtl slate\nKd 0.4 0.35 0.6\nmap_Kd slate.png\n\n"
                "newmtl stone\nKd 0.55 0.55 0.5\n")


if __name__ == "__main__":
    write_png("bricks.png", 64, 64, bricks)
    write_png("tiles.png", 128, 128, tiles)
    write_png("grille.png", 64, 64, grille)
    write_png("slate.png", 32, 32, roof)
    tower_obj()
