// The preview page: reads the terrain the page carries, shows it and sets the document's title
// to the file's name once the first frame is drawn (the title reads "NAME (loading)" before,
// "NAME (error)" when the terrain cannot be shown).
import { Box3, Raycaster, Vector2, Vector3 } from "three";
import { parseTerrain, readEmbeddedTerrain } from "./loading.js";
import { computeMissingNormals } from "./normals.js";
import { buildScene, createRenderer } from "./scene.js";
import {
  createViews,
  freeArea,
  listenToKeys,
  resetViews,
  resizeViews,
  setActiveView,
} from "./controls.js";
import { addStyle, createPanel, showError } from "./panel.js";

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

// The corners of `box`.
function cornersOf(box) {
  const corners = [];
  for (const x of [box.min.x, box.max.x])
    for (const y of [box.min.y, box.max.y])
      for (const z of [box.min.z, box.max.z]) corners.push(new Vector3(x, y, z));
  return corners;
}

// Says that the first frame is drawn: the title becomes the file's name, and the time since the
// page began to load goes into the body's data-ready-ms.
function ready(name) {
  document.body.dataset.readyMs = performance.now().toFixed(1);
  document.title = name;
}

// Shows the terrain of `embedded` ({ name, bytes }) on a new canvas in `document`.
async function showTerrain(document, embedded) {
  const terrain = await parseTerrain(embedded.bytes);
  const rooms = roomsOf(terrain);
  computeMissingNormals(rooms);
  const { scene, materials, outlines } = buildScene(terrain, rooms);
  const box = new Box3().setFromObject(terrain.scene);
  // A terrain without a room is framed as a cube of side 2; the panel shows it no extent.
  const points = box.isEmpty()
    ? cornersOf(new Box3(new Vector3(-1, -1, -1), new Vector3(1, 1, 1)))
    : pointsOf(rooms);

  const canvas = document.createElement("canvas");
  document.body.append(canvas);
  const renderer = createRenderer(canvas);
  let frames = 0;
  let pending = false;
  let views = null;
  // Draws one frame at the next animation frame; requests in between share it.
  const requestFrame = () => {
    if (pending || !views) return;
    pending = true;
    requestAnimationFrame(() => {
      pending = false;
      renderer.render(scene, views.active);
      ++frames;
      document.body.dataset.frames = String(frames);
      if (frames === 1) requestAnimationFrame(() => ready(embedded.name));
    });
  };
  // The canvas's size and the part of it that the panel leaves free, for the views.
  const viewport = () => {
    renderer.setSize(window.innerWidth, window.innerHeight, false);
    const [width, height] = [Math.max(1, window.innerWidth), Math.max(1, window.innerHeight)];
    return { width, height, free: freeArea(width, height, panel.box()) };
  };

  let wireframe = false;
  const actions = {
    wireframe(on) {
      wireframe = on;
      for (const material of materials) material.wireframe = on;
      panel.setWireframe(on);
      requestFrame();
    },
    outlines(on) {
      for (const outline of outlines) outline.visible = on;
      requestFrame();
    },
    view(name) {
      setActiveView(views, name);
      panel.setView(name);
    },
    reset() {
      resetViews(views, viewport());
    },
  };
  const facts = { name: embedded.name, rooms: rooms.length, ...countsOf(rooms), box };
  const panel = createPanel(document, facts, actions);
  views = createViews(points, canvas, viewport(), requestFrame);
  window.addEventListener("resize", () => resizeViews(views, viewport()));
  panel.setView(views.activeName);
  listenToKeys(window, {
    reset: actions.reset,
    wireframe: () => actions.wireframe(!wireframe),
    switchView: () => actions.view(views.activeName === "top" ? "perspective" : "top"),
  });
  followPointer(canvas, views, rooms, panel);
  // For the tests: where a point of the terrain lies on the page, in CSS pixels.
  window.vornViewer = {
    project(x, y, z) {
      const point = new Vector3(x, y, z).project(views.active);
      return [((point.x + 1) / 2) * canvas.clientWidth, ((1 - point.y) / 2) * canvas.clientHeight];
    },
  };
  requestFrame();
}

// Shows the name of the room under the pointer in the panel.
function followPointer(canvas, views, rooms, panel) {
  const raycaster = new Raycaster();
  const pointer = new Vector2();
  let scheduled = false;
  canvas.addEventListener("pointermove", (event) => {
    const bounds = canvas.getBoundingClientRect();
    pointer.set(
      ((event.clientX - bounds.left) / bounds.width) * 2 - 1,
      1 - ((event.clientY - bounds.top) / bounds.height) * 2,
    );
    if (scheduled) return;
    scheduled = true;
    requestAnimationFrame(() => {
      scheduled = false;
      raycaster.setFromCamera(pointer, views.active);
      const hit = raycaster.intersectObjects(rooms, false)[0];
      panel.setRoom(hit ? hit.object.name : "");
    });
  });
  canvas.addEventListener("pointerleave", () => panel.setRoom(""));
}

// Runs the page: the terrain, or the reason it cannot be shown.
async function main() {
  addStyle(document);
  let name = "terrain";
  try {
    const embedded = readEmbeddedTerrain(document);
    name = embedded.name;
    await showTerrain(document, embedded);
  } catch (error) {
    console.error(error);
    showError(document, `The terrain cannot be shown: ${error.message}`);
    document.title = `${name} (error)`;
  }
}

main();
