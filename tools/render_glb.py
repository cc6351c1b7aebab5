"""Renders a terrain converted by vorn-terrain-gltf (.glb) to a PNG picture with Blender.

    blender -b --factory-startup --python-exit-code 1 --python tools/render_glb.py -- \
        examples/hill_0.glb doc/hill.png

(--python-exit-code 1: a failure of the script ends Blender with status 1, not 0.)

The file is imported with Blender's own glTF importer, as a user's File > Import > glTF 2.0
does, and drawn by Cycles on the CPU (no graphics card needed) in the colours of its vertices:
a camera looks down on the terrain from the side of the picture's first stored rows, lit by a
sun and a grey sky. Colours are shown with the Standard view transform, so that a vertex
lit straight on keeps its pixel's bytes.
"""

import math
import sys

import numpy

# Blender 3.4's glTF importer still uses numpy.bool, which numpy 1.24 removed.
numpy.bool = bool

import bpy  # noqa: E402
from mathutils import Vector  # noqa: E402

WIDTH, HEIGHT = 960, 640
SAMPLES = 128


def terrain_bounds(objects):
    """The lowest and highest corner of the box around every vertex of `objects`."""
    points = [obj.matrix_world @ v.co for obj in objects for v in obj.data.vertices]
    low = Vector([min(p[k] for p in points) for k in range(3)])
    high = Vector([max(p[k] for p in points) for k in range(3)])
    return low, high


def add_camera(scene, low, high):
    """A camera that sees the whole box from above the side of the picture's first stored rows
    (glTF's -z, Blender's +y), where the example's pond lies."""
    centre = (low + high) / 2
    size = (high - low).length
    data = bpy.data.cameras.new("camera")
    data.lens = 50
    data.clip_start, data.clip_end = size * 0.01, size * 10
    camera = bpy.data.objects.new("camera", data)
    scene.collection.objects.link(camera)
    camera.location = centre + Vector((0.35, 1.0, 0.8)).normalized() * size * 1.4
    camera.rotation_euler = (centre - camera.location).to_track_quat("-Z", "Y").to_euler()
    scene.camera = camera


def add_light(scene):
    """A sun from above the camera's left and a dim grey sky."""
    data = bpy.data.lights.new("sun", "SUN")
    data.energy = 3.0
    data.angle = math.radians(5)
    sun = bpy.data.objects.new("sun", data)
    shining = Vector((0.5, -0.8, -0.7))  # towards +x and -y, the far side, and down
    sun.rotation_euler = shining.to_track_quat("-Z", "Y").to_euler()
    scene.collection.objects.link(sun)
    world = bpy.data.worlds.new("sky")
    world.use_nodes = True
    background = world.node_tree.nodes["Background"]
    background.inputs["Color"].default_value = (0.55, 0.6, 0.65, 1.0)
    background.inputs["Strength"].default_value = 0.6
    scene.world = world


def main():
    arguments = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    if len(arguments) != 2:
        sys.exit("usage: blender -b --factory-startup --python render_glb.py -- FILE.glb OUT.png")
    glb, png = arguments
    bpy.ops.wm.read_factory_settings(use_empty=True)
    bpy.ops.import_scene.gltf(filepath=glb)
    scene = bpy.context.scene
    meshes = [obj for obj in scene.objects if obj.type == "MESH"]
    if not meshes:
        sys.exit(f"{glb}: no mesh to render")
    low, high = terrain_bounds(meshes)
    add_camera(scene, low, high)
    add_light(scene)

    scene.render.engine = "CYCLES"
    scene.cycles.device = "CPU"
    scene.cycles.samples = SAMPLES
    scene.cycles.use_denoising = False  # Debian's Blender is built without a denoiser
    scene.render.resolution_x, scene.render.resolution_y = WIDTH, HEIGHT
    scene.render.resolution_percentage = 100
    scene.render.film_transparent = False
    scene.view_settings.view_transform = "Standard"
    scene.render.image_settings.file_format = "PNG"
    scene.render.image_settings.color_mode = "RGB"
    scene.render.filepath = png
    bpy.ops.render.render(write_still=True)


main()
