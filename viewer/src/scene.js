// Scene and lights: the renderer, the terrain's rooms with a matte material that shows the
// drawn colours, a sun that the page turns and a sky light, and each room's outline.
import {
  BufferGeometry,
  Color,
  DirectionalLight,
  DoubleSide,
  Float32BufferAttribute,
  HemisphereLight,
  LineBasicMaterial,
  LineSegments,
  MeshLambertMaterial,
  NoToneMapping,
  Scene,
  SRGBColorSpace,
  WebGLRenderer,
} from "three";

// Holes show this colour; the outlines one that no terrain colour is likely to be near.
export const BACKGROUND_COLOUR = 0x30343a;
export const OUTLINE_COLOUR = 0xff40ff;

// The sun's height above the horizon. With Lambert shading a face turned to the sky gets
// (sun * sin(height) + sky) / pi of its colour: the two add up to pi, so flat ground shows
// exactly the colour drawn, and slopes read lighter towards the sun and darker away from it.
const SUN_HEIGHT = (50 * Math.PI) / 180;
const SKY_INTENSITY = 0.45 * Math.PI;
const SUN_INTENSITY = (Math.PI - SKY_INTENSITY) / Math.sin(SUN_HEIGHT);

// Returns a WebGL renderer on `canvas` that writes sRGB and leaves the colours alone.
// Precondition: the browser offers WebGL 2.
export function createRenderer(canvas) {
  // The drawing buffer is kept, so that a screenshot taken between frames shows the last one.
  const renderer = new WebGLRenderer({ canvas, antialias: true, preserveDrawingBuffer: true });
  renderer.outputColorSpace = SRGBColorSpace;
  renderer.toneMapping = NoToneMapping;
  renderer.setPixelRatio(window.devicePixelRatio);
  return renderer;
}

// The glTF material's colour, texture and normal texture on a matte material seen from both
// sides; the surface sits a little behind the outlines drawn on it.
function matteMaterial(source) {
  return new MeshLambertMaterial({
    color: source.color,
    map: source.map || null,
    ...(source.normalMap ? { normalMap: source.normalMap, normalScale: source.normalScale } : {}),
    vertexColors: source.vertexColors,
    side: DoubleSide,
    polygonOffset: true,
    polygonOffsetFactor: 1,
    polygonOffsetUnits: 1,
  });
}

// The edges of `geometry` that only one of its triangles has: the room's border and the rims
// of its holes, as a LineSegments of OUTLINE_COLOUR.
function outlineOf(geometry, material) {
  // Read through the attribute: a quantized file's positions are interleaved with padding.
  const position = geometry.attributes.position;
  const index = geometry.index.array;
  const uses = new Map();
  const vertexCount = position.count;
  for (let t = 0; t + 2 < index.length; t += 3) {
    for (let e = 0; e < 3; ++e) {
      const a = index[t + e];
      const b = index[t + ((e + 1) % 3)];
      const key = Math.min(a, b) * vertexCount + Math.max(a, b);
      uses.set(key, (uses.get(key) || 0) + 1);
    }
  }
  const points = [];
  for (const [key, count] of uses) {
    if (count !== 1) continue;
    for (const v of [Math.floor(key / vertexCount), key % vertexCount])
      points.push(position.getX(v), position.getY(v), position.getZ(v));
  }
  const lines = new BufferGeometry();
  lines.setAttribute("position", new Float32BufferAttribute(points, 3));
  return new LineSegments(lines, material);
}

// The scene without a terrain: the background, the sky light and the sun. Returns
// { scene, sun }; setSun turns the sun.
export function createScene() {
  const scene = new Scene();
  scene.background = new Color(BACKGROUND_COLOUR);
  const sky = new HemisphereLight(0xffffff, 0x807060, SKY_INTENSITY);
  const sun = new DirectionalLight(0xffffff, SUN_INTENSITY);
  scene.add(sky, sun);
  setSun(sun, 0);
  return { scene, sun };
}

// Puts `sun` at SUN_HEIGHT above the horizon, at `azimuth` (radians: the sun lies towards
// (sin a, 0, cos a) of the terrain, as the cameras' azimuths count). The height is the same
// for every azimuth, so that flat ground keeps its drawn colour.
export function setSun(sun, azimuth) {
  const ground = Math.cos(SUN_HEIGHT);
  sun.position.set(ground * Math.sin(azimuth), Math.sin(SUN_HEIGHT), ground * Math.cos(azimuth));
}

// Adds `terrain` (GLTFLoader's record) to `scene`; its meshes, one a room, are `rooms`: they
// get the matte material and an outline each. Returns { materials, outlines }, for the
// panel's switches.
// Precondition: every room has normals (see normals.js) and indices, as the converter writes.
export function addTerrain(scene, terrain, rooms) {
  const materials = new Map();
  const outlineMaterial = new LineBasicMaterial({ color: OUTLINE_COLOUR });
  const outlines = [];
  for (const room of rooms) {
    if (!materials.has(room.material)) materials.set(room.material, matteMaterial(room.material));
    room.material = materials.get(room.material);
    const outline = outlineOf(room.geometry, outlineMaterial);
    room.add(outline);
    outlines.push(outline);
  }
  scene.add(terrain.scene);
  return { materials: [...materials.values()], outlines };
}

// Takes `terrain` out of `scene` and frees what it held on the graphics card.
export function removeTerrain(scene, terrain) {
  scene.remove(terrain.scene);
  terrain.scene.traverse((object) => {
    object.geometry?.dispose();
    if (object.material) {
      object.material.map?.dispose();
      object.material.dispose();
    }
  });
}
