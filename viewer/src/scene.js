// Scene and lights: the renderer, the terrain's rooms with a matte material that shows the
// drawn colours, a sun that the page turns and a sky light, and each room's outline.
import {
  BufferAttribute,
  BufferGeometry,
  Color,
  DirectionalLight,
  DoubleSide,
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
// of its holes, as a LineSegments of OUTLINE_COLOUR, to be added to the room's mesh.
function outlineOf(geometry, material) {
  const position = geometry.attributes.position;
  const index = geometry.index.array;
  const corners = 3 * Math.floor(index.length / 3);
  // Each corner's edge runs to the next corner of its triangle: its lower and higher ends.
  // (Written out, without a pair per edge: the allocations took half the time.)
  const lower = new Uint32Array(corners);
  const higher = new Uint32Array(corners);
  const setEdge = (k, a, b) => {
    lower[k] = a < b ? a : b;
    higher[k] = a < b ? b : a;
  };
  for (let k = 0; k < corners; k += 3) {
    setEdge(k, index[k], index[k + 1]);
    setEdge(k + 1, index[k + 1], index[k + 2]);
    setEdge(k + 2, index[k + 2], index[k]);
  }
  // The edges bucketed by their lower end, each bucket holding the higher ends: an edge that
  // one triangle alone has is a higher end that its bucket holds once. (Typed arrays and small
  // buckets: a Map of every edge takes several times as long.)
  const starts = new Uint32Array(position.count + 1);
  for (let k = 0; k < corners; ++k) ++starts[lower[k] + 1];
  for (let v = 0; v < position.count; ++v) starts[v + 1] += starts[v];
  const filled = starts.slice(0, position.count);
  const bucketed = new Uint32Array(corners);
  for (let k = 0; k < corners; ++k) bucketed[filled[lower[k]]++] = higher[k];
  const ends = []; // the two ends of each edge of one triangle
  for (let low = 0; low < position.count; ++low) {
    const first = starts[low];
    const last = starts[low + 1];
    for (let k = first; k < last; ++k) {
      const high = bucketed[k];
      let uses = 0;
      for (let j = first; j < last; ++j) uses += bucketed[j] === high ? 1 : 0;
      if (uses === 1) ends.push(low, high);
    }
  }
  // The lines share the room's positions, already on the graphics card: only their ends'
  // indices go up with them.
  const lines = new BufferGeometry();
  lines.setAttribute("position", position);
  const Indices = position.count > 65536 ? Uint32Array : Uint16Array;
  lines.setIndex(new BufferAttribute(Indices.from(ends), 1));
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

// Frees what `terrain`, taken out of its scene, held on the graphics card. Done after the
// next terrain's first frame, the shader programs that both use are kept, not built again.
export function disposeTerrain(terrain) {
  terrain.scene.traverse((object) => {
    object.geometry?.dispose();
    if (object.material) {
      object.material.map?.dispose();
      object.material.dispose();
    }
  });
}
