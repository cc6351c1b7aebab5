#!/usr/bin/python3
"""Renders a terrain written by vorn-terrain (.obj and the .mtl it names) to a PNG picture.

    /usr/bin/python3 tools/render_terrain.py examples/hill_0.obj hill_0.png

Needs matplotlib (Debian: python3-matplotlib). Every vertex takes the colour of its own Kd
line (the k-th colour line of a room's material belongs to the room's k-th vertex); a triangle
is drawn in the mean colour of its corners, shaded by a light from above. The axes are those a
3D program shows after importing the file with y as the up axis: x to the right, the tool's z
running towards the viewer, y up.
"""

import argparse
import os
import sys

try:
    import matplotlib
except ImportError:
    sys.exit("render_terrain.py needs matplotlib, which this Python lacks; on Debian install it "
             "with `apt-get install python3-matplotlib` and run the script with /usr/bin/python3")

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from mpl_toolkits.mplot3d.art3d import Poly3DCollection  # noqa: E402


def find_material_file(obj_path, name):
    """The material file `name` from the mtllib line: beside the geometry file, where 3D
    programs look, or else relative to the current directory, as the tool opened it."""
    beside = os.path.join(os.path.dirname(obj_path), name)
    return beside if os.path.exists(beside) else name


def read_colours(mtl_path):
    """Maps every material name to its list of Kd colours, in file order."""
    colours, current = {}, None
    with open(mtl_path) as mtl:
        for line in mtl:
            words = line.split()
            if words[:1] == ["newmtl"]:
                current = colours.setdefault(words[1], [])
            elif words[:1] == ["Kd"] and current is not None:
                current.append(tuple(float(w) for w in words[1:4]))
    return colours


def read_terrain(obj_path):
    """The vertices, their colours and the triangles (absolute vertex numbers) of a file."""
    vertices, colours, triangles = [], [], []
    materials, room_colours, room_start = {}, [], 0
    with open(obj_path) as obj:
        for line in obj:
            words = line.split()
            if not words:
                continue
            if words[0] == "mtllib":
                name = line.split(None, 1)[1].strip()
                materials = read_colours(find_material_file(obj_path, name))
            elif words[0] == "usemtl":
                room_colours = materials.get(words[1], [])
            elif words[0] == "o":
                room_start = len(vertices)
            elif words[0] == "v":
                k = len(vertices) - room_start
                vertices.append(tuple(float(w) for w in words[1:4]))
                colours.append(room_colours[k] if k < len(room_colours) else (0.5, 0.5, 0.5))
            elif words[0] == "f":
                corners = []
                for corner in words[1:]:
                    number = int(corner.split("/")[0])
                    corners.append(len(vertices) + number if number < 0 else number - 1)
                triangles.append(corners)
    return vertices, colours, triangles


def render(obj_path, png_path, elevation, azimuth, size):
    """Draws the terrain of `obj_path` seen from `elevation` and `azimuth` (degrees) into
    `png_path`, `size` inches wide at 100 dots per inch."""
    vertices, colours, triangles = read_terrain(obj_path)
    if not triangles:
        sys.exit(f"{obj_path}: no triangles to draw")
    # A proper rotation from y-up to matplotlib's z-up: (x, y, z) -> (x, -z, y).
    points = [(x, -z, y) for x, y, z in vertices]
    light = (-0.4, -0.5, 0.77)
    polygons, face_colours = [], []
    for corners in triangles:
        a, b, c = (points[i] for i in corners)
        u = [b[i] - a[i] for i in range(3)]
        w = [c[i] - a[i] for i in range(3)]
        normal = (u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0])
        length = sum(n * n for n in normal) ** 0.5 or 1.0
        # Two-sided: a triangle wound either way is lit as seen from above.
        facing = abs(sum(n * l for n, l in zip(normal, light))) / length
        shade = 0.45 + 0.55 * facing
        mean = [sum(colours[i][k] for i in corners) / 3 for k in range(3)]
        polygons.append([a, b, c])
        face_colours.append(tuple(min(1.0, m * shade) for m in mean))

    figure = plt.figure(figsize=(size, size * 0.75), dpi=100)
    axes = figure.add_subplot(projection="3d")
    # Edges in the face colour close the hairline seams between neighbouring triangles.
    surface = Poly3DCollection(polygons, facecolors=face_colours, edgecolors=face_colours,
                               linewidths=0.3)
    axes.add_collection3d(surface)
    spans = []
    for k in range(3):
        low, high = min(p[k] for p in points), max(p[k] for p in points)
        spans.append(max(high - low, 1.0))
        [axes.set_xlim, axes.set_ylim, axes.set_zlim][k](low, high)
    axes.set_box_aspect(spans)
    axes.view_init(elev=elevation, azim=azimuth)
    axes.set_xlabel("x")
    axes.set_ylabel("-z")
    axes.set_zlabel("y (alpha - 127)")
    name = os.path.basename(obj_path)
    axes.set_title(f"{name}: {len(vertices)} vertices, {len(triangles)} triangles")
    figure.tight_layout()
    figure.savefig(png_path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("obj", help="geometry file written by vorn-terrain")
    parser.add_argument("png", help="picture to write")
    parser.add_argument("--elevation", type=float, default=40, help="view elevation, degrees")
    parser.add_argument("--azimuth", type=float, default=125, help="view azimuth, degrees")
    parser.add_argument("--size", type=float, default=8, help="picture width, inches at 100 dpi")
    arguments = parser.parse_args()
    render(arguments.obj, arguments.png, arguments.elevation, arguments.azimuth, arguments.size)


if __name__ == "__main__":
    main()
