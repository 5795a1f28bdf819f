#!/usr/bin/env python3
"""Makes the models and textures of the gallery's scenes, procedurally, with nothing but Python's
standard library (and the PNG writer of examples/demo/make_assets.py): run it from this folder to
write them anew into each scene's folder (the results are committed)."""

import math
import os
import sys

sys.dont_write_bytecode = True  # nothing written beside the demo's script
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "demo"))
from make_assets import mix, noise, write_png  # noqa: E402


def clamp(t):
    return max(0.0, min(1.0, t))


def write_obj(path, header, lines, materials=None):
    """An OBJ file: a comment, the mtllib line when there are materials, then `lines`; and its .mtl
    from `materials`, a list of (name, (r, g, b), texture or None)."""
    name = os.path.splitext(os.path.basename(path))[0]
    text = ["# " + header + ", made by examples/gallery/make_assets.py"]
    if materials:
        text.append("mtllib %s.mtl" % name)
    with open(path, "w") as f:
        f.write("\n".join(text + lines) + "\n")
    if materials:
        with open(os.path.splitext(path)[0] + ".mtl", "w") as f:
            f.write("# Materials of %s.obj\n" % name)
            for material, colour, texture in materials:
                f.write("\nnewmtl %s\nKd %.3f %.3f %.3f\n" % ((material,) + tuple(c / 255.0 for c in colour)))
                if texture:
                    f.write("map_Kd %s\n" % texture)


def polyhedron_lines(vertices, faces):
    """Vertices and faces (counter-clockwise seen from outside, numbered from 0) as OBJ lines."""
    lines = ["v %.5f %.5f %.5f" % v for v in vertices]
    lines += ["f " + " ".join(str(i + 1) for i in face) for face in faces]
    return lines


def outward(vertices, faces):
    """The faces turned so that each runs counter-clockwise seen from outside (the solid is convex
    about the origin)."""
    turned = []
    for face in faces:
        a, b, c = (vertices[i] for i in face[:3])
        u = [b[k] - a[k] for k in range(3)]
        w = [c[k] - a[k] for k in range(3)]
        n = (u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0])
        centre = [sum(vertices[i][k] for i in face) / len(face) for k in range(3)]
        turned.append(face if sum(n[k] * centre[k] for k in range(3)) > 0 else list(reversed(face)))
    return turned


def convex_faces(vertices, edge):
    """The faces of a convex polyhedron whose edges are all `edge` long, found from its vertices:
    every plane through three vertices that has all others on one side, its corners in order."""
    count = len(vertices)
    faces = set()
    for i in range(count):
        for j in range(i + 1, count):
            for k in range(j + 1, count):
                a, b, c = vertices[i], vertices[j], vertices[k]
                u = [b[m] - a[m] for m in range(3)]
                w = [c[m] - a[m] for m in range(3)]
                n = (u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0])
                if sum(x * x for x in n) < 1e-9:
                    continue
                sides = [sum(n[m] * (vertices[p][m] - a[m]) for m in range(3)) for p in range(count)]
                if all(s <= 1e-6 for s in sides) or all(s >= -1e-6 for s in sides):
                    on = tuple(sorted(p for p in range(count) if abs(sides[p]) < 1e-6))
                    faces.add(on)
    ordered = []
    for face in faces:
        # Walk round the face from corner to corner along its edges.
        ring = [face[0]]
        while len(ring) < len(face):
            last = ring[-1]
            for p in face:
                if p not in ring and abs(math.dist(vertices[p], vertices[last]) - edge) < 1e-6:
                    ring.append(p)
                    break
        ordered.append(ring)
    return outward(vertices, sorted(ordered))


def platonic_solids():
    """An octahedron, an icosahedron and a dodecahedron for the flat-shaded solids."""
    phi = (1 + 5 ** 0.5) / 2
    octahedron = [(1, 0, 0), (-1, 0, 0), (0, 1, 0), (0, -1, 0), (0, 0, 1), (0, 0, -1)]
    icosahedron = []
    for a in (-1, 1):
        for b in (-phi, phi):
            icosahedron += [(0, a, b), (a, b, 0), (b, 0, a)]
    dodecahedron = [(x, y, z) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)]
    for a in (-1, 1):
        for b in (-phi, phi):
            dodecahedron += [(0, a / phi, b), (a / phi, b, 0), (b, 0, a / phi)]
    folder = "solids"
    for name, vertices, edge in (("octahedron", octahedron, 2 ** 0.5), ("icosahedron", icosahedron, 2.0),
                                 ("dodecahedron", dodecahedron, 2 / phi)):
        faces = convex_faces(vertices, edge)
        write_obj(os.path.join(folder, name + ".obj"), "A regular %s, %d faces" % (name, len(faces)),
                  polyhedron_lines(vertices, faces))


def plaster(x, y):
    """A cottage wall, 64 x 64: white plaster between dark timbers, a small window."""
    timber = x < 3 or x > 60 or y < 3 or y > 60 or abs(x - y) < 2 or 30 <= x <= 33
    window = 40 <= x <= 54 and 20 <= y <= 36
    if window:
        frame = x in (40, 47, 54) or y in (20, 28, 36)
        return (90, 60, 40, 255) if frame else mix((70, 110, 170), (150, 190, 230), 0.5 * noise(x, y, 7)) + (255,)
    if timber:
        return mix((80, 50, 30), (120, 80, 45), 0.5 * noise(x // 3, y, 8)) + (255,)
    return mix((225, 215, 190), (250, 245, 230), 0.6 * noise(x, y, 9)) + (255,)


def roof_tiles(x, y):
    """Red clay roof tiles in overlapping rows, 64 x 64."""
    row = y // 8
    shift = 4 if row % 2 else 0
    edge = y % 8 == 0 or (x + shift) % 8 == 0
    shade = 0.5 * noise((x + shift) // 8, row, 10) + 0.3 * (y % 8) / 8
    base = mix((150, 50, 30), (210, 100, 60), shade)
    return (mix(base, (60, 20, 10), 0.6) if edge else base) + (255,)


def door(x, y):
    """The wall's middle panel, 32 x 64: a green plank door under a timber lintel and plaster,
    framed by the wall's timbers on the left and right."""
    if y < 3 or 14 <= y < 17 or x < 2 or x > 29:
        return mix((80, 50, 30), (120, 80, 45), 0.5 * noise(x // 3, y, 8)) + (255,)
    if y < 14:
        return mix((225, 215, 190), (250, 245, 230), 0.6 * noise(x, y, 9)) + (255,)
    plank = (x - 2) % 7 == 0
    handle = 23 <= x <= 25 and 40 <= y <= 43
    if handle:
        return (220, 190, 60, 255)
    base = mix((40, 100, 50), (70, 140, 80), 0.4 * noise(x // 7, y // 16, 11))
    return (mix(base, (20, 40, 20), 0.6) if plank else base) + (255,)


def grass(x, y):
    """Meadow, 64 x 64: tufts of light and dark green."""
    return mix((60, 120, 40), (120, 180, 60), 0.7 * noise(x // 4, y // 2, 13) + 0.3 * noise(x, y, 12)) + (255,)


def tiled_ground(path, header, material, colour, texture, squares, size, rows=None, facing_down=False):
    """`squares` x `rows` (as many as `squares` unless given) textured squares of side
    size / squares, each the whole texture: a ground whose texture repeats instead of
    stretching. Facing up (+y), or down for a ceiling."""
    rows = rows or squares
    step = size / squares
    lines = ["o ground"]
    for i in range(rows + 1):
        for j in range(squares + 1):
            lines.append("v %.4f 0 %.4f" % (-size / 2 + step * j, -rows * step / 2 + step * i))
    lines += ["vt 0 0", "vt 1 0", "vt 1 1", "vt 0 1", "usemtl " + material]
    for i in range(rows):
        for j in range(squares):
            a = i * (squares + 1) + j + 1
            corners = ["%d/1" % a, "%d/4" % (a + squares + 1), "%d/3" % (a + squares + 2), "%d/2" % (a + 1)]
            lines.append("f " + " ".join(corners[::-1] if facing_down else corners))
    write_obj(path, header, lines, [(material, colour, texture)])


def cottage():
    """A cottage: timbered walls with a door, a gable roof of red tiles and a brick chimney;
    every face textured through cottage.mtl but the chimney's flat colour. Each face is one
    texture across (the tool moves whole tiles back into 0..1 and clamps the rest), so the long
    walls and the roof are two faces wide."""
    w, d, h, ridge, o = 1.6, 1.0, 1.0, 1.7, 0.15
    vertices = []

    def at(x, y, z):
        """The number of the vertex (x, y, z), added when new."""
        if (x, y, z) not in vertices:
            vertices.append((x, y, z))
        return vertices.index((x, y, z)) + 1

    faces = []  # (material, corners clockwise seen from outside, texture coordinates or None)
    square = [1, 2, 3, 4]

    def wall(material, x0, x1, z, y0, y1):
        """A panel of a long wall at z, from x0 to x1, seen from outside at the side of z's sign."""
        corners = [at(x0, y0, z), at(x1, y0, z), at(x1, y1, z), at(x0, y1, z)]
        faces.append((material, corners if z < 0 else corners[::-1], square if z < 0 else [2, 1, 4, 3]))

    # The side the door is on, z = -d: plaster, the door's panel, plaster.
    wall("plaster", -w, -0.4, -d, 0, h)
    wall("door", -0.4, 0.4, -d, 0, h)
    wall("plaster", 0.4, w, -d, 0, h)
    # The other side, two panels.
    wall("plaster", -w, 0, d, 0, h)
    wall("plaster", 0, w, d, 0, h)
    # The ends, with their gables above.
    for x, sign in ((w, 1), (-w, -1)):
        corners = [at(x, 0, -d), at(x, 0, d), at(x, h, d), at(x, h, -d)]
        gable = [at(x, h, -d), at(x, h, d), at(x, ridge, 0)]
        faces.append(("plaster", corners if sign > 0 else corners[::-1], square if sign > 0 else [2, 1, 4, 3]))
        faces.append(("plaster", gable if sign > 0 else gable[::-1], [1, 2, 5] if sign > 0 else [5, 2, 1]))
    # The roof: each slope two squares of tiles, overhanging the walls.
    for side in (-1, 1):
        for x0, x1 in ((-w - o, 0), (0, w + o)):
            eave, top = (h - 0.1, side * (d + o)), (ridge, 0)
            corners = [at(x0, eave[0], eave[1]), at(x1, eave[0], eave[1]), at(x1, top[0], 0), at(x0, top[0], 0)]
            faces.append(("tiles", corners if side < 0 else [corners[1], corners[0], corners[3], corners[2]], square))
    # The chimney, through the roof on the far side.
    low, high = 1.2, 2.1
    ring = [(0.7, 0.2), (1.0, 0.2), (1.0, 0.5), (0.7, 0.5)]
    for i in range(4):
        (x0, z0), (x1, z1) = ring[i], ring[(i + 1) % 4]
        faces.append(("chimney", [at(x0, low, z0), at(x1, low, z1), at(x1, high, z1), at(x0, high, z0)], None))
    faces.append(("chimney", [at(x, high, z) for x, z in ring], None))

    lines = ["o cottage"] + ["v %.4f %.4f %.4f" % v for v in vertices]
    lines += ["vt 0 0", "vt 1 0", "vt 1 1", "vt 0 1", "vt 0.5 1"]
    current = None
    for material, corners, texture in faces:
        if material != current:
            lines.append("usemtl " + material)
            current = material
        # Written counter-clockwise seen from outside, as OBJ files are.
        if texture:
            lines.append("f " + " ".join("%d/%d" % pair for pair in reversed(list(zip(corners, texture)))))
        else:
            lines.append("f " + " ".join(str(c) for c in reversed(corners)))
    write_obj(os.path.join("cottage", "cottage.obj"), "A timbered cottage", lines,
              [("plaster", (235, 225, 200), "plaster.png"), ("tiles", (180, 70, 40), "tiles.png"),
               ("door", (50, 120, 60), "door.png"), ("chimney", (150, 70, 50), None)])
    write_png(os.path.join("cottage", "plaster.png"), 64, 64, plaster)
    write_png(os.path.join("cottage", "tiles.png"), 64, 64, roof_tiles)
    write_png(os.path.join("cottage", "door.png"), 32, 64, door)
    write_png(os.path.join("cottage", "grass.png"), 64, 64, grass)
    tiled_ground(os.path.join("cottage", "meadow.obj"), "A meadow of 8 x 8 squares of grass", "grass",
                 (90, 150, 50), "grass.png", 8, 8.0)


def lattice(x, y):
    """Brass bars crossing on the diagonal, see-through between them, with a frame, 64 x 64."""
    frame = x < 4 or y < 4 or x > 59 or y > 59
    bar = (x + y) % 16 < 3 or (x - y) % 16 < 3
    if not (frame or bar):
        return (0, 0, 0, 0)
    shine = 0.35 + 0.5 * math.sin((x + y) * 0.4) ** 2 + 0.15 * noise(x, y, 14)
    return mix((120, 80, 20), (250, 210, 110), clamp(shine)) + (255,)


def parquet(x, y):
    """A floor of oak parquet in a herringbone of 16 x 4 blocks, 64 x 64."""
    block = ((x // 4 + y // 16) % 2 == 0)
    u, v = (x, y) if block else (y, x)
    edge = u % 16 == 0 or v % 4 == 0
    tone = 0.5 * noise(u // 16, v // 4, 15) + 0.2 * noise(x, y, 16)
    base = mix((120, 75, 40), (190, 130, 75), tone)
    return (mix(base, (60, 35, 20), 0.5) if edge else base) + (255,)


def cage():
    write_png(os.path.join("cage", "lattice.png"), 64, 64, lattice)
    write_png(os.path.join("cage", "parquet.png"), 64, 64, parquet)
    tiled_ground(os.path.join("cage", "floor.obj"), "A parquet floor of 6 x 6 squares", "parquet", (160, 105, 60),
                 "parquet.png", 6, 6.0)


def wireframe():
    """The floor's grid for the outline scene: 8 x 8 squares, 8 across, facing up."""
    n, size = 8, 8.0
    lines = ["o grid"]
    for i in range(n + 1):
        for j in range(n + 1):
            lines.append("v %.4f 0 %.4f" % (-size / 2 + size * j / n, -size / 2 + size * i / n))
    for i in range(n):
        for j in range(n):
            a = i * (n + 1) + j + 1
            lines.append("f %d %d %d %d" % (a, a + n + 1, a + n + 2, a + 1))
    write_obj(os.path.join("wireframe", "grid.obj"), "A grid of 8 x 8 squares", lines)


def stone(x, y):
    """Ashlar for the hall's walls: large pale blocks in courses, 64 x 64."""
    course = y // 16
    shift = 16 if course % 2 else 0
    joint = y % 16 == 0 or (x + shift) % 32 == 0
    tone = 0.4 * noise((x + shift) // 32, course, 17) + 0.25 * noise(x // 2, y // 2, 18)
    base = mix((150, 140, 125), (215, 205, 185), tone)
    return (mix(base, (70, 65, 60), 0.6) if joint else base) + (255,)


def marble(x, y):
    """Black and white marble squares for the hall's floor, 64 x 64."""
    dark = ((x // 32) + (y // 32)) % 2 == 0
    vein = 0.5 + 0.5 * math.sin((x * 0.3 + y * 0.2) + 3 * noise(x // 4, y // 4, 19))
    base = (35, 35, 45) if dark else (225, 225, 230)
    return mix(base, (120, 120, 130), 0.25 * vein) + (255,)


def hall():
    """The hall's textures, its floor of 4 x 12 marble squares and its walls: two long walls of
    12 panels of ashlar each and the two ends, all facing into the hall."""
    write_png(os.path.join("hall", "stone.png"), 64, 64, stone)
    write_png(os.path.join("hall", "marble.png"), 64, 64, marble)
    tiled_ground(os.path.join("hall", "floor.obj"), "A marble floor of 4 x 12 squares", "marble", (130, 130, 140),
                 "marble.png", 4, 4.0, rows=12)
    tiled_ground(os.path.join("hall", "ceiling.obj"), "A ceiling of 4 x 12 squares of ashlar", "stone",
                 (180, 170, 155), "stone.png", 4, 4.0, rows=12, facing_down=True)
    width, length, height, panels = 4.0, 12.0, 3.0, 12
    lines = ["o walls"]
    vertices = []

    def at(x, y, z):
        if (x, y, z) not in vertices:
            vertices.append((x, y, z))
        return vertices.index((x, y, z)) + 1

    faces = []
    step = length / panels
    for side in (-1, 1):
        x = side * width / 2
        for k in range(panels):
            z0, z1 = -length / 2 + k * step, -length / 2 + (k + 1) * step
            for y0, y1 in ((0, height / 2), (height / 2, height)):
                quad = [at(x, y0, z0), at(x, y0, z1), at(x, y1, z1), at(x, y1, z0)]
                # Facing into the hall: counter-clockwise seen from inside.
                faces.append(quad if side > 0 else quad[::-1])
    for side in (-1, 1):
        z = side * length / 2
        for k in range(4):
            x0, x1 = -width / 2 + k * width / 4, -width / 2 + (k + 1) * width / 4
            for y0, y1 in ((0, height / 2), (height / 2, height)):
                quad = [at(x0, y0, z), at(x1, y0, z), at(x1, y1, z), at(x0, y1, z)]
                faces.append(quad if side < 0 else quad[::-1])
    lines += ["v %.4f %.4f %.4f" % v for v in vertices]
    lines += ["vt 0 0", "vt 1 0", "vt 1 1", "vt 0 1", "usemtl stone"]
    for quad in faces:
        a, b, c, e = quad
        lines.append("f %d/1 %d/2 %d/3 %d/4" % (a, b, c, e))
    write_obj(os.path.join("hall", "walls.obj"), "The walls of a hall, panels of ashlar facing in", lines,
              [("stone", (180, 170, 155), "stone.png")])


def height_at(x, z):
    """Hills and a lake: a few waves and bumps, 0 about the water line."""
    h = 0.9 * math.sin(x * 0.9 + 0.3) * math.cos(z * 0.7) + 0.5 * math.sin(x * 2.1 + z * 1.3)
    h += 1.6 * math.exp(-((x - 1.2) ** 2 + (z - 0.8) ** 2) * 0.9)  # a mountain
    h -= 1.2 * math.exp(-((x + 1.3) ** 2 + (z + 0.4) ** 2) * 1.2)  # the lake's hollow
    return h


def landscape():
    """A landscape of 10,082 triangles: a 71 x 71 grid of heights, each square two triangles,
    coloured by height through landscape.mtl (water, sand, grass, forest, rock, snow). Rows run
    from the far edge (-z in the file, which the tool turns round) to the near one, so that the
    parts the tool splits it into lie one behind another, the first the farthest."""
    n, extent = 71, 3.0
    lines = ["o landscape"]
    heights = {}
    for i in range(n + 1):
        z = -extent + 2 * extent * i / n
        for j in range(n + 1):
            x = -extent + 2 * extent * j / n
            heights[i, j] = max(height_at(x, z), -0.35)  # the lake is level
            lines.append("v %.4f %.4f %.4f" % (x, 0.45 * heights[i, j], z))
    bands = [(-0.34, "water"), (-0.2, "sand"), (0.5, "meadow"), (1.0, "forest"), (1.5, "rock"), (99, "snow")]
    current = None
    for i in range(n):
        for j in range(n):
            a, b = i * (n + 1) + j + 1, i * (n + 1) + j + 2
            c, d = a + n + 1, b + n + 1
            for face in ((a, c, b), (b, c, d)):  # counter-clockwise seen from above
                corners = [divmod(v - 1, n + 1) for v in face]
                mean = sum(heights[p] for p in corners) / 3
                material = next(name for top, name in bands if mean <= top)
                if material != current:
                    lines.append("usemtl " + material)
                    current = material
                lines.append("f %d %d %d" % face)
    write_obj(os.path.join("landscape", "landscape.obj"), "A landscape of %d triangles" % (2 * n * n), lines,
              [("water", (40, 90, 170), None), ("sand", (215, 195, 130), None), ("meadow", (110, 170, 60), None),
               ("forest", (40, 110, 50), None), ("rock", (120, 110, 100), None), ("snow", (245, 245, 250), None)])


if __name__ == "__main__":
    os.chdir(os.path.dirname(os.path.abspath(__file__)))
    for folder in ("solids", "cottage", "cage", "wireframe", "hall", "landscape"):
        os.makedirs(folder, exist_ok=True)
    platonic_solids()
    cottage()
    cage()
    wireframe()
    hall()
    landscape()
