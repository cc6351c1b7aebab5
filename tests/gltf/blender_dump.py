"""Imports binary glTF files with Blender's own glTF importer and writes what it made of them.

    blender -b --factory-startup --python-exit-code 1 --python tests/gltf/blender_dump.py -- \
        OUTPUT.txt FILE.glb...

For every file, in a new empty scene, OUTPUT.txt gets
    file PATH RESULT
(RESULT being what the import operator gave, FINISHED when it worked), then per object of the
scene, in name order,
    object NAME TYPE FACES TRIANGLES CORNERS SOURCE
(FACES polygons, TRIANGLES of them with three corners, CORNERS face corners in all, SOURCE
where the colours come from), and per face corner, in the mesh's corner order,
    X Y Z R G B
its position in glTF's axes (the importer turns glTF's y-up into Blender's z-up: glTF x, y, z
are Blender's x, z, -y) and its colour bytes (sRGB, 0 to 255). SOURCE is
  texture    the picture of the image texture node that feeds the material's base colour, an
             sRGB picture, sampled at the corner's texture coordinate as that node does
             (linear filtering, the edge texels extended);
  texture-X  the same, from a picture whose colour space X is not sRGB;
  attribute  no such texture: the mesh's colour attribute, as stored;
  none       neither: all zero.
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


def base_colour_texture(material):
    """The image texture node upstream of the material's base colour, or None."""
    if material is None or not material.use_nodes:
        return None
    for node in material.node_tree.nodes:
        if node.type != "BSDF_PRINCIPLED":
            continue
        waiting = [link.from_node for link in node.inputs["Base Color"].links]
        while waiting:
            upstream = waiting.pop()
            if upstream.type == "TEX_IMAGE" and upstream.image is not None:
                return upstream
            for socket in upstream.inputs:
                waiting.extend(link.from_node for link in socket.links)
    return None


def texture_uv_layer(mesh, node):
    """The UV layer that image texture `node` samples: the one a UV Map node upstream of its
    vector input names, else the mesh's active render layer."""
    waiting = [link.from_node for link in node.inputs["Vector"].links]
    while waiting:
        upstream = waiting.pop()
        if upstream.type == "UVMAP" and upstream.uv_map:
            return mesh.uv_layers[upstream.uv_map]
        for socket in upstream.inputs:
            waiting.extend(link.from_node for link in socket.links)
    for layer in mesh.uv_layers:
        if layer.active_render:
            return layer
    return mesh.uv_layers[0]


def sampled_texture(mesh, node):
    """The bytes of `node`'s picture at every face corner's texture coordinate, corners x 3,
    filtered linearly with the edge texels extended, as the node samples it."""
    image = node.image
    width, height = image.size
    pixels = numpy.empty(width * height * image.channels, dtype=numpy.float32)
    image.pixels.foreach_get(pixels)
    pixels = pixels.reshape(height, width, image.channels)[:, :, :3]  # bottom row first
    uv = numpy.empty(len(mesh.loops) * 2, dtype=numpy.float64)
    texture_uv_layer(mesh, node).data.foreach_get("uv", uv)
    uv = uv.reshape(-1, 2)
    x = uv[:, 0] * width - 0.5
    y = uv[:, 1] * height - 0.5
    x0 = numpy.floor(x)
    y0 = numpy.floor(y)
    fx = (x - x0)[:, None]
    fy = (y - y0)[:, None]

    def at(dx, dy):
        columns = numpy.clip(x0.astype(numpy.int64) + dx, 0, width - 1)
        rows = numpy.clip(y0.astype(numpy.int64) + dy, 0, height - 1)
        return pixels[rows, columns].astype(numpy.float64)

    values = ((at(0, 0) * (1 - fx) + at(1, 0) * fx) * (1 - fy) +
              (at(0, 1) * (1 - fx) + at(1, 1) * fx) * fy)
    return numpy.rint(values * 255).astype(numpy.int64)


def colours_and_source(obj):
    """Every face corner's colour bytes, corners x 3, and where they come from (see above)."""
    mesh = obj.data
    node = base_colour_texture(obj.active_material)
    if node is not None:
        space = node.image.colorspace_settings.name
        return sampled_texture(mesh, node), "texture" if space == "sRGB" else "texture-" + space
    source = "attribute" if len(mesh.color_attributes) > 0 else "none"
    return corner_colours(mesh), source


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
            out.write(f"object {obj.name} {obj.type} 0 0 0 none\n")
            continue
        mesh = obj.data
        sizes = numpy.empty(len(mesh.polygons), dtype=numpy.int64)
        mesh.polygons.foreach_get("loop_total", sizes)
        colours, source = colours_and_source(obj)
        out.write(f"object {obj.name} MESH {len(sizes)} {int((sizes == 3).sum())} "
                  f"{len(mesh.loops)} {source}\n")
        positions = corner_positions(obj)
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
