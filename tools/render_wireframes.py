#!/usr/bin/python3
"""Draws terrains converted by vorn-terrain-gltf (.glb) side by side as shaded wireframes, each
titled with its triangle count: a full mesh beside its simplified version, say.

    /usr/bin/python3 tools/render_wireframes.py OUTPUT.png FULL.glb:TITLE SIMPLE.glb:TITLE...

Needs matplotlib and numpy (Debian: python3-matplotlib). A TITLE after the file name's last
colon heads its picture, followed by the triangle count; without one the file name does. Every
room of a file is drawn, each triangle in one light colour shaded by a light from above, with
its edges dark, so that the triangles show. All pictures share one view and one scale. The axes
are those a 3D program shows after importing the file, y up: x to the right, z towards the
viewer.
"""

import argparse
import json
import os
import struct
import sys

try:
    import matplotlib
    import numpy
except ImportError:
    sys.exit("render_wireframes.py needs matplotlib and numpy, which this Python lacks; on "
             "Debian install them with `apt-get install python3-matplotlib` and run the script "
             "with /usr/bin/python3")

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from mpl_toolkits.mplot3d.art3d import Poly3DCollection  # noqa: E402

# glTF's component types of indices, as numpy types.
INDEX_TYPES = {5121: numpy.uint8, 5123: numpy.uint16, 5125: numpy.uint32}


def read_glb(path):
    """The JSON part and the binary part of the .glb file at `path`."""
    with open(path, "rb") as glb:
        data = glb.read()
    magic, _, length = struct.unpack_from("<III", data, 0)
    if magic != 0x46546C67 or length != len(data):
        sys.exit(f"{path}: not a binary glTF file")
    document, binary, offset = None, b"", 12
    while offset < length:
        size, kind = struct.unpack_from("<II", data, offset)
        chunk = data[offset + 8:offset + 8 + size]
        if kind == 0x4E4F534A:  # "JSON"
            document = json.loads(chunk)
        elif kind == 0x004E4942:  # "BIN"
            binary = chunk
        offset += 8 + size
    return document, binary


def accessor_array(document, binary, index):
    """Accessor `index` as a numpy array, one row per element. The converter writes its
    accessors tightly packed."""
    accessor = document["accessors"][index]
    view = document["bufferViews"][accessor["bufferView"]]
    start = view.get("byteOffset", 0) + accessor.get("byteOffset", 0)
    kind = numpy.float32 if accessor["componentType"] == 5126 else \
        INDEX_TYPES[accessor["componentType"]]
    width = {"SCALAR": 1, "VEC2": 2, "VEC3": 3}[accessor["type"]]
    values = numpy.frombuffer(binary, dtype=kind, count=accessor["count"] * width, offset=start)
    return values.reshape(-1, width)


def read_triangles(path):
    """Every triangle of every room of the file, as a triangles x 3 corners x 3 array of
    positions in glTF's axes."""
    document, binary = read_glb(path)
    triangles = []
    for mesh in document.get("meshes", []):
        for primitive in mesh["primitives"]:
            positions = accessor_array(document, binary, primitive["attributes"]["POSITION"])
            corners = accessor_array(document, binary, primitive["indices"]).reshape(-1, 3)
            triangles.append(positions[corners.astype(numpy.int64)])
    if not triangles:
        sys.exit(f"{path}: no triangles to draw")
    return numpy.concatenate(triangles)


def shaded_faces(points):
    """A light colour per triangle of `points` (already in matplotlib's axes, z up), darker
    the more it turns away from a light above and to one side."""
    normals = numpy.cross(points[:, 1] - points[:, 0], points[:, 2] - points[:, 0])
    lengths = numpy.linalg.norm(normals, axis=1)
    lengths[lengths == 0] = 1
    light = numpy.array([-0.4, -0.5, 0.77])
    # Two-sided: a triangle wound either way is lit as seen from above.
    facing = numpy.abs(normals @ light) / lengths / numpy.linalg.norm(light)
    base = numpy.array([0.86, 0.84, 0.72])
    return numpy.clip(base[None, :] * (0.55 + 0.45 * facing[:, None]), 0, 1)


def render(terrains, png_path, elevation, azimuth, width):
    """Draws `terrains`, pairs of a title and a triangles array, side by side into `png_path`,
    `width` inches wide at 100 dots per inch."""
    # A proper rotation from y-up to matplotlib's z-up: (x, y, z) -> (x, -z, y).
    drawn = [(title, triangles[:, :, [0, 2, 1]] * numpy.array([1, -1, 1]))
             for title, triangles in terrains]
    everything = numpy.concatenate([points.reshape(-1, 3) for _, points in drawn])
    low, high = everything.min(axis=0), everything.max(axis=0)
    spans = numpy.maximum(high - low, 1.0)
    figure = plt.figure(figsize=(width, width * 0.44), dpi=100)
    for k, (title, points) in enumerate(drawn):
        axes = figure.add_subplot(1, len(drawn), k + 1, projection="3d")
        surface = Poly3DCollection(points, facecolors=shaded_faces(points),
                                   edgecolors=(0.15, 0.17, 0.2), linewidths=0.35)
        axes.add_collection3d(surface)
        axes.set_xlim(low[0], high[0])
        axes.set_ylim(low[1], high[1])
        axes.set_zlim(low[2], high[2])
        axes.set_box_aspect(spans, zoom=1.04)
        axes.view_init(elev=elevation, azim=azimuth)
        axes.set_axis_off()
        axes.set_title(f"{title}: {len(points)} triangles", fontsize=13)
    figure.subplots_adjust(left=0, right=1, bottom=0, top=0.93, wspace=0)
    figure.savefig(png_path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("png", help="picture to write")
    parser.add_argument("glb", nargs="+", help="converted terrain, FILE.glb or FILE.glb:TITLE")
    parser.add_argument("--elevation", type=float, default=38, help="view elevation, degrees")
    parser.add_argument("--azimuth", type=float, default=125, help="view azimuth, degrees")
    parser.add_argument("--width", type=float, default=12, help="picture width, inches at 100 dpi")
    arguments = parser.parse_args()
    terrains = []
    for argument in arguments.glb:
        path, _, title = argument.rpartition(":") if not os.path.exists(argument) else \
            (argument, "", "")
        terrains.append((title or os.path.basename(path), read_triangles(path)))
    render(terrains, arguments.png, arguments.elevation, arguments.azimuth, arguments.width)


if __name__ == "__main__":
    main()
