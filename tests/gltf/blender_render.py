"""Renders binary glTF files from above with Blender's own glTF importer and Cycles, on the CPU:

    blender -b --factory-startup --python-exit-code 1 --python tests/gltf/blender_render.py -- \
        SIZE MODE FILE.glb...

For every file, in a new empty scene, FILE.glb.png gets a SIZE x SIZE picture (RGBA, the
background transparent) of the terrain seen straight down through an orthographic camera that
frames the x-z box of the scene's meshes, lit by one sun from the south-west, high, that casts no
shadow, with direct light only and a fixed seed, so that two files of the same surface and light give the same
pixels. The colours are the "Standard" view: sRGB bytes, nothing tone-mapped. MODE is
  colours  the materials as imported;
  light    every material's base colour a plain grey, so that the picture shows the light
           alone: Cycles filters an sRGB texture in sRGB, so that between two samples of other
           colours a texture's blend differs from that of vertex colours, whatever the light.
"""

import math
import sys

import numpy

# Blender 3.4's glTF importer still uses numpy.bool, which numpy 1.24 removed.
numpy.bool = bool

import bpy  # noqa: E402
from mathutils import Vector  # noqa: E402


def empty_scene():
    """Removes every object, mesh, material and image that a former file left."""
    bpy.ops.wm.read_factory_settings(use_empty=True)


def scene_box():
    """The low and high corners, in Blender's axes, of the scene's meshes."""
    low = Vector((math.inf,) * 3)
    high = Vector((-math.inf,) * 3)
    for thing in bpy.context.scene.objects:
        if thing.type != "MESH":
            continue
        for corner in thing.bound_box:
            point = thing.matrix_world @ Vector(corner)
            low = Vector(map(min, low, point))
            high = Vector(map(max, high, point))
    return low, high


def set_up_render(scene, size):
    """Cycles on the CPU, few samples, direct light only, a transparent background."""
    scene.render.engine = "CYCLES"
    scene.cycles.device = "CPU"
    scene.cycles.samples = 4
    scene.cycles.use_adaptive_sampling = False
    scene.cycles.use_denoising = False
    scene.cycles.seed = 1
    scene.cycles.max_bounces = 0
    scene.render.film_transparent = True
    scene.render.resolution_x = size
    scene.render.resolution_y = size
    scene.render.resolution_percentage = 100
    scene.render.image_settings.file_format = "PNG"
    scene.render.image_settings.color_mode = "RGBA"
    scene.view_settings.view_transform = "Standard"
    scene.view_settings.look = "None"


def add_camera_and_sun(scene):
    """A camera straight down over the scene's box (glTF's -z, the stored rows' far end, at
    the picture's top) and a sun from the south-west, 60 degrees high."""
    low, high = scene_box()
    camera = bpy.data.objects.new("camera", bpy.data.cameras.new("camera"))
    camera.data.type = "ORTHO"
    camera.data.ortho_scale = max(high.x - low.x, high.y - low.y) * 1.02
    camera.data.clip_start = 0.01
    camera.data.clip_end = (high.z - low.z) + 20 + camera.data.ortho_scale
    camera.location = ((low.x + high.x) / 2, (low.y + high.y) / 2, high.z + 10)
    camera.rotation_euler = (0, 0, 0)
    scene.collection.objects.link(camera)
    scene.camera = camera
    sun = bpy.data.objects.new("sun", bpy.data.lights.new("sun", "SUN"))
    sun.data.energy = 3
    sun.data.angle = 0
    # No shadows: they follow the triangles, which simplification moves by up to its error,
    # and Cycles lets a face's shadow cut off shading normals that lean past it.
    sun.data.cycles.cast_shadow = False
    sun.rotation_euler = (math.radians(30), 0, math.radians(-135))
    scene.collection.objects.link(sun)
    if scene.world is None:
        scene.world = bpy.data.worlds.new("world")
    scene.world.use_nodes = True
    scene.world.node_tree.nodes["Background"].inputs["Strength"].default_value = 0


def plain_grey(material):
    """Unlinks the base colour of `material`'s Principled BSDF and sets it to a plain grey."""
    for node in material.node_tree.nodes:
        if node.type != "BSDF_PRINCIPLED":
            continue
        socket = node.inputs["Base Color"]
        for link in list(socket.links):
            material.node_tree.links.remove(link)
        socket.default_value = (0.5, 0.5, 0.5, 1)


def main():
    arguments = sys.argv[sys.argv.index("--") + 1 :]
    size = int(arguments[0])
    mode = arguments[1]
    if mode not in ("colours", "light"):
        raise RuntimeError(f"unknown mode {mode}")
    for path in arguments[2:]:
        empty_scene()
        result = bpy.ops.import_scene.gltf(filepath=path)
        if "FINISHED" not in result:
            raise RuntimeError(f"{path}: the import gave {result}")
        if mode == "light":
            for material in bpy.data.materials:
                if material.use_nodes:
                    plain_grey(material)
        scene = bpy.context.scene
        set_up_render(scene, size)
        add_camera_and_sun(scene)
        scene.render.filepath = path + ".png"
        bpy.ops.render.render(write_still=True)


main()
