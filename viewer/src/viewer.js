// The viewer, as a page embeds it:
//
//   const viewer = startViewer(container);   // container: an element, document.body if none
//   await viewer.show(glbArrayBuffer, name, again); // shows a terrain (a whole .glb file);
//                                            // again: a new version of the terrain shown
//   viewer.setMessage(text);                 // a message over the view; null takes it away
//   viewer.panelSlot                         // an element at the foot of the panel, for the
//                                            // page's own controls
//
// show() resolves once the new terrain's first frame is drawn and rejects when the file
// cannot be read (the terrain shown before stays). A first terrain, or a new one while the
// user has not moved the camera, is framed to fill the view; after a move the camera stays.
// A new version of the terrain shown (again) keeps the side the view starts from, so that the
// view does not swing round between two saves of one picture.
// Each frame counts up the body's data-frames; the first frame of each terrain sets the
// document's title to its name, and the first of all the body's data-ready-ms (the time since
// the page began to load).
import { Box3, Raycaster, Vector2, Vector3 } from "three";
import { parseTerrain } from "./loading.js";
import { computeMissingNormals } from "./normals.js";
import { addTerrain, createRenderer, createScene, disposeTerrain, setSun } from "./scene.js";
import {
  azimuthOf,
  createViews,
  fitPlanes,
  freeArea,
  listenToKeys,
  resetViews,
  resizeViews,
  setActiveView,
  setTerrain,
} from "./controls.js";
import { addStyle, createPanel, element } from "./panel.js";
import { createMessages } from "./messages.js";
import { createOverlay } from "./overlay.js";
import { alphaOf, nearestSample, pictureGrid } from "./readout.js";
import { baseName, download, listenToDrops, savePng, toggleFullscreen } from "./files.js";

// The sun's azimuth in each view before the user turns it: in the top view from the upper left
// of the screen (-x, -z: screen up is -z), as maps are lit; in the three-quarter view from the
// left of the camera's start direction, across the view, so that slopes read.
const TOP_SUN = (-135 * Math.PI) / 180;
const SIDE_SUN = (-90 * Math.PI) / 180;

const EMPTY_MESSAGE = "No pixel of the picture has a height: the terrain is empty.";
const LOST_MESSAGE =
  "The graphics card's context was lost; the view comes back when the browser restores it.";

// The meshes of the glTF scene, one a room.
function roomsOf(terrain) {
  const rooms = [];
  terrain.scene.traverse((object) => {
    if (object.isMesh) rooms.push(object);
  });
  return rooms;
}

// Counts of what `rooms` hold: { triangles, vertices }.
function countsOf(rooms) {
  let triangles = 0;
  let vertices = 0;
  for (const room of rooms) {
    const geometry = room.geometry;
    vertices += geometry.attributes.position.count;
    triangles += (geometry.index ? geometry.index.count : geometry.attributes.position.count) / 3;
  }
  return { triangles, vertices };
}

// The positions of the vertices of `rooms`, where the scene has them, as Vector3s.
function pointsOf(rooms) {
  const points = [];
  for (const room of rooms) {
    room.updateWorldMatrix(true, false);
    const position = room.geometry.attributes.position;
    for (let k = 0; k < position.count; ++k)
      points.push(new Vector3().fromBufferAttribute(position, k).applyMatrix4(room.matrixWorld));
  }
  return points;
}

// The triangles of `rooms`, where the scene has them: 9 numbers a triangle.
function trianglesOf(rooms) {
  let length = 0;
  for (const room of rooms) {
    const geometry = room.geometry;
    length += 3 * (geometry.index ? geometry.index.count : geometry.attributes.position.count);
  }
  const corners = new Float64Array(length);
  const point = new Vector3();
  let at = 0;
  for (const room of rooms) {
    const position = room.geometry.attributes.position;
    const index = room.geometry.index;
    // Each vertex moved into the scene once, then copied to every corner that uses it.
    const moved = new Float64Array(3 * position.count);
    for (let v = 0; v < position.count; ++v) {
      point.fromBufferAttribute(position, v).applyMatrix4(room.matrixWorld);
      point.toArray(moved, 3 * v);
    }
    const indices = index ? index.array : null;
    const count = index ? index.count : position.count;
    for (let k = 0; k < count; ++k) {
      const v = 3 * (indices ? indices[k] : k);
      corners[at++] = moved[v];
      corners[at++] = moved[v + 1];
      corners[at++] = moved[v + 2];
    }
  }
  return corners;
}

// The corners of the cube of side 2 about the origin, which frames a terrain without a room.
function unitCube() {
  const corners = [];
  for (const x of [-1, 1])
    for (const y of [-1, 1]) for (const z of [-1, 1]) corners.push(new Vector3(x, y, z));
  return corners;
}

// A number as the readout writes it: at most two decimals.
function rounded(value) {
  return Number(value.toFixed(2));
}

// Removes what an earlier run of the viewer left in `document`, as a copy of the page saved
// with everything the browser shows ("Webpage, Complete") holds: its canvas and panel, and
// the body's frame counts, which would otherwise say that this run has drawn.
function removeLeftovers(document) {
  for (const leftover of document.querySelectorAll("[data-vorn-made]")) leftover.remove();
  delete document.body.dataset.frames;
  delete document.body.dataset.readyMs;
}

// Starts the viewer in `container` (see the top of this file).
export function startViewer(container = document.body) {
  removeLeftovers(document);
  addStyle(document);
  const root = element(document, "div", undefined, "vorn-viewer");
  root.dataset.vornMade = "";
  container.append(root);
  const canvas = element(document, "canvas");
  root.append(canvas);
  const state = {
    document,
    root,
    canvas,
    renderer: createRenderer(canvas),
    ...createScene(),
    setMessage: createMessages(document, root),
    terrain: null,
    rooms: [],
    materials: [],
    outlines: [],
    bytes: null,
    name: "terrain.glb",
    grid: pictureGrid(undefined, []),
    exaggeration: 1,
    sunTurn: 0,
    wireframe: false,
    outlinesOn: true,
    lost: false,
    frames: 0,
    waiting: [],
  };
  Object.assign(state, createFrameLoop(state));
  state.views = createViews(canvas, state.requestFrame, (ndc, camera) => {
    const hit = hitAt(state, ndc, camera);
    return hit ? hit.point : null;
  });
  state.viewport = () => viewportOf(state);
  state.actions = createActions(state);
  state.panel = createPanel(document, root, state.actions);
  state.overlay = createOverlay(document, root);
  listenToUser(state);
  // For the tests: where a point of the terrain lies in the view, in CSS pixels, and where the
  // camera is.
  window.vornViewer = {
    project(x, y, z) {
      const point = new Vector3(x, y, z).project(state.views.active);
      return [((point.x + 1) / 2) * canvas.clientWidth, ((1 - point.y) / 2) * canvas.clientHeight];
    },
    camera() {
      return state.views.active.position.toArray();
    },
  };
  return {
    show: (buffer, name, again = false) => show(state, buffer, name, again),
    setMessage: (text) => state.setMessage("page", text),
    panelSlot: state.panel.slot,
    element: root,
  };
}

// The canvas's size and the part of it that the panel leaves free, for the views; sizes the
// renderer to it.
function viewportOf(state) {
  const [width, height] = [
    Math.max(1, state.root.clientWidth),
    Math.max(1, state.root.clientHeight),
  ];
  state.renderer.setSize(width, height, false);
  return { width, height, free: freeArea(width, height, state.panel.box()) };
}

// Returns { requestFrame, drawNow }: requestFrame() draws one frame at the next animation
// frame (requests in between share it); drawNow() draws it at once, in place of one requested.
// Neither draws while the graphics context is lost.
function createFrameLoop(state) {
  let pending = 0; // the animation frame requested, 0 when none is
  return {
    requestFrame() {
      if (pending) return;
      pending = requestAnimationFrame(() => {
        pending = 0;
        if (!state.lost) drawFrame(state);
      });
    },
    drawNow() {
      cancelAnimationFrame(pending);
      pending = 0;
      if (!state.lost) drawFrame(state);
    },
  };
}

// Draws the view and its marks, and says so (see the top of this file).
function drawFrame(state) {
  const views = state.views;
  state.renderer.render(state.scene, views.active);
  const target = (views.activeName === "top" ? views.topControls : views.perspectiveControls)
    .target;
  const viewport = { width: state.root.clientWidth, height: state.root.clientHeight };
  state.overlay(views.active, viewport, target);
  ++state.frames;
  document.body.dataset.frames = String(state.frames);
  if (state.waiting.length === 0) return;
  const waiting = state.waiting;
  state.waiting = [];
  // The frame is on the screen one animation frame later.
  requestAnimationFrame(() => {
    if (document.body.dataset.readyMs === undefined)
      document.body.dataset.readyMs = performance.now().toFixed(1);
    document.title = state.name;
    for (const done of waiting) done();
  });
}

// The terrain's hit under `ndc` (normalised device coordinates) seen by `camera`, or null.
function hitAt(state, ndc, camera) {
  const raycaster = new Raycaster();
  raycaster.setFromCamera(new Vector2(ndc.x, ndc.y), camera);
  return raycaster.intersectObjects(state.rooms, false)[0] || null;
}

// The height of the terrain's surface (as drawn, exaggerated) straight above or below the
// point (x, z), or null where it has none (a hole).
function heightAt(state, x, z) {
  const top = state.views.box.max.y + 1;
  const raycaster = new Raycaster(new Vector3(x, top, z), new Vector3(0, -1, 0));
  const hit = raycaster.intersectObjects(state.rooms, false)[0];
  return hit ? hit.point.y : null;
}

// Shows the .glb file `buffer` (an ArrayBuffer or a Uint8Array) named `name` in place of the
// terrain shown, a new version of it when `again` (see the top of this file). Nothing writes
// to the buffer: it is kept as it is, for the download, without a copy.
async function show(state, buffer, name, again) {
  const bytes = buffer instanceof Uint8Array ? buffer : new Uint8Array(buffer);
  const ticket = (state.ticket = (state.ticket || 0) + 1);
  const terrain = await parseTerrain(bytes);
  if (ticket !== state.ticket) return; // a later terrain came while this one was read
  const previous = state.terrain;
  if (previous) state.scene.remove(previous.scene);
  const rooms = roomsOf(terrain);
  computeMissingNormals(rooms);
  Object.assign(state, { terrain, rooms, bytes, name }, addTerrain(state.scene, terrain, rooms));
  for (const material of state.materials) material.wireframe = state.wireframe;
  for (const outline of state.outlines) outline.visible = state.outlinesOn;
  const filePoints = pointsOf(rooms);
  state.grid = pictureGrid(terrain.scene.userData.picture, filePoints);
  state.panel.setFacts({
    name,
    rooms: rooms.length,
    ...countsOf(rooms),
    box: new Box3().setFromPoints(filePoints),
  });
  state.setMessage("empty", rooms.length === 0 ? EMPTY_MESSAGE : null);
  applyExaggeration(state, filePoints, again);
  const drawn = new Promise((done) => state.waiting.push(done));
  // A new terrain is drawn without waiting for the next animation frame.
  state.drawNow();
  await drawn;
  if (previous) disposeTerrain(previous);
}

// Stretches the terrain's heights by the exaggeration and gives the views its points: framed
// anew while the user has not moved the camera. `filePoints` (the points of pointsOf, as the
// file has them) are given when the terrain is new, undefined when only the exaggeration is;
// `again` keeps the start view's side for a new version of the terrain shown.
function applyExaggeration(state, filePoints, again = false) {
  if (!state.terrain) return;
  const newTerrain = filePoints !== undefined;
  state.terrain.scene.scale.y = state.exaggeration;
  state.terrain.scene.updateMatrixWorld(true);
  let points = unitCube();
  if (state.rooms.length > 0)
    points = newTerrain && state.exaggeration === 1 ? filePoints : pointsOf(state.rooms);
  // The start view's side is the file's, whatever the exaggeration.
  const azimuth = state.views.azimuth;
  const rooms = state.rooms;
  setTerrain(state.views, points, () => trianglesOf(rooms));
  if (!newTerrain || again) state.views.azimuth = azimuth;
  if (!state.views.touched) resetViews(state.views, state.viewport());
  else fitPlanes(state.views);
  aimSun(state);
}

// Puts the sun where the active view wants it, turned by the user's sun control.
function aimSun(state) {
  const base = state.views.activeName === "top" ? TOP_SUN : azimuthOf(state.views) + SIDE_SUN;
  setSun(state.sun, base + (state.sunTurn * Math.PI) / 180);
  state.requestFrame();
}

// The user's actions, from the panel and the keys.
function createActions(state) {
  return {
    wireframe(on) {
      state.wireframe = on;
      for (const material of state.materials) material.wireframe = on;
      state.panel.setWireframe(on);
      state.requestFrame();
    },
    outlines(on) {
      state.outlinesOn = on;
      for (const outline of state.outlines) outline.visible = on;
      state.requestFrame();
    },
    view(name) {
      setActiveView(state.views, name);
      state.panel.setView(name);
      aimSun(state);
    },
    switchView() {
      this.view(state.views.activeName === "top" ? "perspective" : "top");
    },
    reset() {
      resetViews(state.views, state.viewport());
    },
    sun(degrees) {
      state.sunTurn = degrees;
      aimSun(state);
    },
    exaggeration(factor) {
      state.exaggeration = factor;
      applyExaggeration(state);
    },
    downloadGlb() {
      if (state.bytes) download(state.document, state.bytes, state.name, "model/gltf-binary");
    },
    savePng() {
      savePng(state.document, state.canvas, `${baseName(state.name)}.png`);
    },
    fullscreen() {
      toggleFullscreen(state.document, state.root);
    },
    folded() {
      resizeViews(state.views, state.viewport());
    },
  };
}

// Follows the user: resizes, keys, the pointer's readout, drops and the graphics context.
function listenToUser(state) {
  const { actions, canvas, views } = state;
  new ResizeObserver(() => {
    state.panel.fitWindow();
    resizeViews(views, state.viewport());
  }).observe(state.root);
  state.panel.setView(views.activeName);
  listenToKeys(window, {
    reset: actions.reset,
    wireframe: () => actions.wireframe(!state.wireframe),
    switchView: () => actions.switchView(),
    fullscreen: actions.fullscreen,
  });
  followPointer(state);
  listenToDrops(state.root, (buffer, name) =>
    show(state, buffer, name).then(
      () => state.setMessage("drop", null),
      (error) => state.setMessage("drop", `${name} cannot be shown: ${error.message}`),
    ),
  );
  canvas.addEventListener("webglcontextlost", (event) => {
    event.preventDefault(); // so that the browser may restore it
    state.lost = true;
    state.setMessage("context", LOST_MESSAGE);
  });
  canvas.addEventListener("webglcontextrestored", () => {
    state.lost = false;
    state.setMessage("context", null);
    state.requestFrame();
  });
}

// Shows the sample nearest the point under the pointer in the panel's readout: its picture
// column and row, its alpha and position in the file's units (the surface's height at the
// sample), and the room under the pointer.
function followPointer(state) {
  const { canvas } = state;
  const pointer = { x: 0, y: 0 };
  let scheduled = false;
  canvas.addEventListener("pointermove", (event) => {
    const bounds = canvas.getBoundingClientRect();
    pointer.x = ((event.clientX - bounds.left) / bounds.width) * 2 - 1;
    pointer.y = 1 - ((event.clientY - bounds.top) / bounds.height) * 2;
    if (scheduled) return;
    scheduled = true;
    requestAnimationFrame(() => {
      scheduled = false;
      const hit = hitAt(state, pointer, state.views.active);
      if (!hit) {
        state.panel.setReadout(null);
        return;
      }
      const sample = nearestSample(state.grid, hit.point.x, hit.point.z);
      const height = heightAt(state, sample.x, sample.z) ?? hit.point.y;
      const y = height / state.exaggeration;
      state.panel.setReadout({
        column: sample.column,
        row: sample.row,
        alpha: alphaOf(y),
        x: rounded(sample.x),
        y: rounded(y),
        z: rounded(sample.z),
        room: hit.object.name,
      });
    });
  });
  canvas.addEventListener("pointerleave", () => state.panel.setReadout(null));
}
