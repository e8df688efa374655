# Product shot of the three toy blocks for the editor background.
# Run headless:  blender -b --factory-startup -P artwork/scene.py -- --out render.png
# Units are centimetres. The frame is 1600 x 1000; the wall meets the floor
# near row 680 and the blocks stand between columns ~150 and ~1345.
import argparse
import math
import sys

import bmesh
import bpy
from bpy_extras.object_utils import world_to_camera_view
from mathutils import Vector

argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
ap = argparse.ArgumentParser(prog="scene.py")
ap.add_argument("--out", help="PNG to write")
ap.add_argument("--samples", type=int, default=128)
ap.add_argument("--percent", type=int, default=100, help="resolution percentage (previews)")
ap.add_argument("--dry", action="store_true", help="print where things land, do not render")
args = ap.parse_args(argv)

WIDTH, HEIGHT = 1600, 1000

# Colours are linear reflectances, tuned by measuring the render so that the
# floor in front of the blocks and the wall's top right come out at the
# product's orange and yellow under the Standard view transform.
WALL = (0.518, 0.32, 0.0246)
FLOOR = (0.493, 0.194, 0.0087)
RED = (0.62, 0.035, 0.028)
BLUE = (0.020, 0.105, 0.52)
GREEN = (0.045, 0.30, 0.050)

WALL_Y = 8.4  # wall plane, objects stand in front of it around y = 0

bpy.ops.wm.read_factory_settings(use_empty=True)
scene = bpy.context.scene


# --- materials -------------------------------------------------------------
def node_material(name):
    mat = bpy.data.materials.new(name)
    mat.use_nodes = True
    nodes = mat.node_tree.nodes
    return mat, nodes, mat.node_tree.links, nodes["Principled BSDF"]


def matte(name, colour, grain_scale, grain_strength):
    """Painted paper/board: flat colour with a faint fibre bump and mottling."""
    mat, nodes, links, bsdf = node_material(name)
    bsdf.inputs["Roughness"].default_value = 0.85
    bsdf.inputs["Specular"].default_value = 0.25
    # Faint low-frequency mottling so the surface does not look computer-flat.
    noise = nodes.new("ShaderNodeTexNoise")
    noise.inputs["Scale"].default_value = 0.06
    noise.inputs["Detail"].default_value = 3.0
    ramp = nodes.new("ShaderNodeMapRange")  # keep the variation within 3 %
    ramp.inputs["To Min"].default_value = 0.97
    ramp.inputs["To Max"].default_value = 1.03
    links.new(noise.outputs["Fac"], ramp.inputs["Value"])
    mul = nodes.new("ShaderNodeVectorMath")
    mul.operation = "SCALE"
    mul.inputs[0].default_value = colour
    links.new(ramp.outputs["Result"], mul.inputs["Scale"])
    links.new(mul.outputs["Vector"], bsdf.inputs["Base Color"])
    fibre = nodes.new("ShaderNodeTexNoise")
    fibre.inputs["Scale"].default_value = grain_scale
    fibre.inputs["Detail"].default_value = 8.0
    bump = nodes.new("ShaderNodeBump")
    bump.inputs["Strength"].default_value = grain_strength
    bump.inputs["Distance"].default_value = 0.02
    links.new(fibre.outputs["Fac"], bump.inputs["Height"])
    links.new(bump.outputs["Normal"], bsdf.inputs["Normal"])
    return mat


def painted_wood(name, colour, gloss):
    """Lacquered toy paint over beech: the grain shows faintly through."""
    mat, nodes, links, bsdf = node_material(name)
    bsdf.inputs["Roughness"].default_value = 0.42
    bsdf.inputs["Specular"].default_value = 0.5
    bsdf.inputs["Clearcoat"].default_value = gloss
    bsdf.inputs["Clearcoat Roughness"].default_value = 0.12
    coord = nodes.new("ShaderNodeTexCoord")
    mapping = nodes.new("ShaderNodeMapping")
    mapping.inputs["Scale"].default_value = (1.0, 1.0, 0.08)  # long grain along z
    links.new(coord.outputs["Object"], mapping.inputs["Vector"])
    wave = nodes.new("ShaderNodeTexWave")
    wave.wave_type = "RINGS"
    wave.inputs["Scale"].default_value = 0.9
    wave.inputs["Distortion"].default_value = 6.0
    wave.inputs["Detail"].default_value = 3.0
    wave.inputs["Detail Scale"].default_value = 1.5
    links.new(mapping.outputs["Vector"], wave.inputs["Vector"])
    # The grain shows through the thin paint as faint darker bands and ridges.
    shade = nodes.new("ShaderNodeMapRange")
    shade.inputs["To Min"].default_value = 1.0
    shade.inputs["To Max"].default_value = 0.9
    links.new(wave.outputs["Fac"], shade.inputs["Value"])
    tint = nodes.new("ShaderNodeVectorMath")
    tint.operation = "SCALE"
    tint.inputs[0].default_value = colour
    links.new(shade.outputs["Result"], tint.inputs["Scale"])
    links.new(tint.outputs["Vector"], bsdf.inputs["Base Color"])
    bump = nodes.new("ShaderNodeBump")
    bump.inputs["Strength"].default_value = 0.1
    bump.inputs["Distance"].default_value = 0.02
    links.new(wave.outputs["Fac"], bump.inputs["Height"])
    links.new(bump.outputs["Normal"], bsdf.inputs["Normal"])
    return mat


# --- geometry ----------------------------------------------------------------
def add_mesh(name, bm, material, bevel, segments=5):
    mesh = bpy.data.meshes.new(name)
    bm.to_mesh(mesh)
    bm.free()
    obj = bpy.data.objects.new(name, mesh)
    scene.collection.objects.link(obj)
    obj.data.materials.append(material)
    if bevel:
        mod = obj.modifiers.new("round edges", "BEVEL")
        mod.width = bevel
        mod.segments = segments
        mod.limit_method = "ANGLE"
        mod.harden_normals = True
        obj.data.use_auto_smooth = True
    for poly in mesh.polygons:
        poly.use_smooth = True
    return obj


def plane(name, size_x, size_y, material):
    bm = bmesh.new()
    bmesh.ops.create_grid(bm, x_segments=1, y_segments=1, size=1.0)
    bmesh.ops.scale(bm, vec=(size_x / 2, size_y / 2, 1), verts=bm.verts)
    return add_mesh(name, bm, material, 0)


def prism(name, base, height, depth, material):
    """Triangular block standing on its long face, triangle facing the camera."""
    bm = bmesh.new()
    tri = [(-base / 2, 0.0), (base / 2, 0.0), (0.0, height)]
    front = [bm.verts.new((x, -depth / 2, z)) for x, z in tri]
    back = [bm.verts.new((x, depth / 2, z)) for x, z in tri]
    bm.faces.new(front[::-1])
    bm.faces.new(back)
    for i in range(3):
        j = (i + 1) % 3
        bm.faces.new((front[i], front[j], back[j], back[i]))
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    return add_mesh(name, bm, material, 0.45)


def cuboid(name, sx, sy, sz, material):
    bm = bmesh.new()
    bmesh.ops.create_cube(bm, size=1.0)
    bmesh.ops.scale(bm, vec=(sx, sy, sz), verts=bm.verts)
    bmesh.ops.translate(bm, vec=(0, 0, sz / 2), verts=bm.verts)
    return add_mesh(name, bm, material, 0.45)


def ball(name, radius, material):
    bm = bmesh.new()
    bmesh.ops.create_uvsphere(bm, u_segments=96, v_segments=48, radius=radius)
    obj = add_mesh(name, bm, material, 0)
    obj.location.z = radius  # origin at the centre so a turn keeps it resting
    return obj


wall_mat = matte("wall paint", WALL, 3.0, 0.05)
floor_mat = matte("floor board", FLOOR, 4.0, 0.04)

floor = plane("floor", 600, 600, floor_mat)
floor.location = (0, WALL_Y - 300, 0)
wall = plane("wall", 600, 300, wall_mat)
wall.rotation_euler = (math.radians(90), 0, 0)
wall.location = (0, WALL_Y, 150)

triangle = prism("red triangle", 13.0, 11.2, 4.6, painted_wood("red paint", RED, 0.35))
triangle.location = (-14.8, 1.0, 0)
triangle.rotation_euler = (0, 0, math.radians(14))

sphere = ball("blue ball", 4.1, painted_wood("blue paint", BLUE, 0.6))
sphere.location.xy = (-2.0, 2.2)
sphere.rotation_euler = (math.radians(20), math.radians(-35), 0)

block = cuboid("green block", 4.8, 4.8, 15.0, painted_wood("green paint", GREEN, 0.35))
block.location = (12.2, 0.6, 0)
block.rotation_euler = (0, 0, math.radians(-28))

# --- camera ------------------------------------------------------------------
cam_data = bpy.data.cameras.new("camera")
cam_data.lens = 90
cam_data.sensor_width = 36
cam_data.sensor_fit = "HORIZONTAL"
cam_data.dof.use_dof = True
cam_data.dof.focus_distance = 118.0
cam_data.dof.aperture_fstop = 11.0
camera = bpy.data.objects.new("camera", cam_data)
scene.collection.objects.link(camera)
target = Vector((-1.3, 3.0, 6.8))
elevation = math.radians(9.0)
distance = 125.0
camera.location = target + distance * Vector((0, -math.cos(elevation), math.sin(elevation)))
camera.rotation_euler = (target - camera.location).to_track_quat("-Z", "Y").to_euler()
scene.camera = camera

# --- light: one big soft box up front left, a broad fill, a soft top light ----
def area_light(name, size_x, size_y, power, location, aim, colour=(1.0, 1.0, 1.0)):
    data = bpy.data.lights.new(name, "AREA")
    data.shape = "RECTANGLE"
    data.size, data.size_y = size_x, size_y
    data.energy = power
    data.color = colour
    obj = bpy.data.objects.new(name, data)
    obj.location = location
    obj.rotation_euler = (Vector(aim) - Vector(location)).to_track_quat("-Z", "Y").to_euler()
    scene.collection.objects.link(obj)
    return obj


area_light("key softbox", 100, 80, 290000, (-80, -110, 75), (0, 6, 6), (1.0, 0.97, 0.93))
area_light("fill panel", 140, 90, 120000, (95, -120, 50), (0, 4, 5), (0.95, 0.97, 1.0))
area_light("top scrim", 160, 80, 90000, (0, -30, 160), (0, 0, 0))

world = bpy.data.worlds.new("studio")
world.use_nodes = True
world.node_tree.nodes["Background"].inputs["Color"].default_value = (1.0, 1.0, 1.0, 1.0)
world.node_tree.nodes["Background"].inputs["Strength"].default_value = 0.22
scene.world = world

# --- render settings (recorded in artwork/README.md) -------------------------
render = scene.render
render.engine = "CYCLES"
render.resolution_x, render.resolution_y = WIDTH, HEIGHT
render.resolution_percentage = args.percent
render.film_transparent = False
render.image_settings.file_format = "PNG"
render.image_settings.color_mode = "RGB"
render.image_settings.color_depth = "8"
render.image_settings.compression = 15
render.dither_intensity = 0.5
cycles = scene.cycles
cycles.device = "CPU"
cycles.samples = args.samples
cycles.use_adaptive_sampling = True
cycles.adaptive_threshold = 0.006
cycles.use_denoising = False  # this build has no denoiser; the compositing step smooths
cycles.seed = 7
cycles.max_bounces = 8
cycles.diffuse_bounces = 4
cycles.glossy_bounces = 4
cycles.sample_clamp_indirect = 4.0
cycles.blur_glossy = 1.0
cycles.pixel_filter_type = "BLACKMAN_HARRIS"
cycles.filter_width = 1.5
view = scene.view_settings
view.view_transform = "Standard"  # flat colours map 1:1 to sRGB
view.look = "None"
view.exposure = 0.0
view.gamma = 1.0
scene.display_settings.display_device = "sRGB"
scene.sequencer_colorspace_settings.name = "sRGB"


def report():
    """Print the image rows/columns that the layout depends on."""
    bpy.context.view_layer.update()

    def px(point):
        co = world_to_camera_view(scene, camera, Vector(point))
        return co.x * WIDTH, (1.0 - co.y) * HEIGHT

    print("wall base row: left %.1f centre %.1f right %.1f" % (
        px((-40, WALL_Y, 0))[1], px((0, WALL_Y, 0))[1], px((40, WALL_Y, 0))[1]))
    for obj in (triangle, sphere, block):
        dg = bpy.context.evaluated_depsgraph_get()
        mesh = obj.evaluated_get(dg).to_mesh()
        pts = [px(obj.matrix_world @ v.co) for v in mesh.vertices]
        xs, ys = [p[0] for p in pts], [p[1] for p in pts]
        print("%-12s columns %6.1f-%6.1f rows %6.1f-%6.1f" % (obj.name, min(xs), max(xs), min(ys), max(ys)))
    print("floor row at y=-20: %.1f, y=-40: %.1f" % (px((0, -20, 0))[1], px((0, -40, 0))[1]))


report()
if not args.dry:
    if not args.out:
        sys.exit("scene.py: --out is required to render")
    render.filepath = args.out
    bpy.ops.render.render(write_still=True)
