"""Imports binary glTF files with Blender's own glTF importer and writes what it made of them.

    blender -b --factory-startup --python-exit-code 1 --python tests/gltf/blender_dump.py -- \
        OUTPUT.txt FILE.glb...

For every file, in a new empty scene, OUTPUT.txt gets
    file PATH RESULT
(RESULT being what the import operator gave, FINISHED when it worked), then per object of the
scene, in name order,
    object NAME TYPE FACES TRIANGLES CORNERS
(FACES polygons, TRIANGLES of them with three corners, CORNERS face corners in all), and per
face corner, in the mesh's corner order,
    X Y Z R G B
its position in glTF's axes (the importer turns glTF's y-up into Blender's z-up: glTF x, y, z
are Blender's x, z, -y) and its colour attribute's bytes as stored (sRGB, 0 to 255).
The last line is "end".
"""

import sys

import numpy

# Blender 3.4's glTF importer still uses numpy.bool, which numpy 1.24 removed.
numpy.bool = bool

import bpy  # noqa: E402


def corner_colours(mesh):
    """The bytes of the mesh's one colour attribute at every face corner, as a corners x 3
    array; all zero when the mesh has none."""
    corners = len(mesh.loops)
    if len(mesh.color_attributes) == 0:
        return numpy.zeros((corners, 3), dtype=numpy.int64)
    attribute = mesh.color_attributes[0]
    values = numpy.empty(len(attribute.data) * 4, dtype=numpy.float32)
    attribute.data.foreach_get("color_srgb", values)
    values = values.reshape(-1, 4)[:, :3]
    if attribute.domain == "POINT":
        vertex_of_corner = numpy.empty(corners, dtype=numpy.int64)
        mesh.loops.foreach_get("vertex_index", vertex_of_corner)
        values = values[vertex_of_corner]
    return numpy.rint(values * 255).astype(numpy.int64)


def corner_positions(obj):
    """Every face corner's position in world space and in glTF's axes, corners x 3."""
    mesh = obj.data
    coordinates = numpy.empty(len(mesh.vertices) * 3, dtype=numpy.float64)
    mesh.vertices.foreach_get("co", coordinates)
    points = coordinates.reshape(-1, 3)
    matrix = numpy.array(obj.matrix_world)
    points = points @ matrix[:3, :3].T + matrix[:3, 3]
    vertex_of_corner = numpy.empty(len(mesh.loops), dtype=numpy.int64)
    mesh.loops.foreach_get("vertex_index", vertex_of_corner)
    blender = points[vertex_of_corner]
    return numpy.column_stack((blender[:, 0], blender[:, 2], -blender[:, 1]))


def dump(path, out):
    bpy.ops.wm.read_factory_settings(use_empty=True)
    result = bpy.ops.import_scene.gltf(filepath=path)
    out.write(f"file {path} {','.join(sorted(result))}\n")
    for obj in sorted(bpy.context.scene.objects, key=lambda o: o.name):
        if obj.type != "MESH":
            out.write(f"object {obj.name} {obj.type} 0 0 0\n")
            continue
        mesh = obj.data
        sizes = numpy.empty(len(mesh.polygons), dtype=numpy.int64)
        mesh.polygons.foreach_get("loop_total", sizes)
        out.write(f"object {obj.name} MESH {len(sizes)} {int((sizes == 3).sum())} "
                  f"{len(mesh.loops)}\n")
        positions = corner_positions(obj)
        colours = corner_colours(mesh)
        for (x, y, z), (r, g, b) in zip(positions.tolist(), colours.tolist()):
            out.write(f"{x:.3f} {y:.3f} {z:.3f} {r} {g} {b}\n")


def main():
    arguments = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    if len(arguments) < 2:
        sys.exit("usage: blender -b --factory-startup --python blender_dump.py -- "
                 "OUTPUT.txt FILE.glb...")
    with open(arguments[0], "w") as out:
        out.write(f"blender {bpy.app.version_string}\n")
        for path in arguments[1:]:
            dump(path, out)
        out.write("end\n")


main()
