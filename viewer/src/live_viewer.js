// A stand-in for the viewer's startViewer() until the viewer offers it: the same interface,
// { show(glbArrayBuffer, name), setMessage(text|null), panelSlot }, over the viewer's own
// modules, with the three-quarter view only. show() after the first keeps the camera as the
// user left it.
import { Vector3 } from "three";
import { parseTerrain } from "./loading.js";
import { computeMissingNormals } from "./normals.js";
import { buildScene, createRenderer } from "./scene.js";
import { createViews, resizeViews } from "./controls.js";
import { addStyle } from "./panel.js";

const STYLE = `
.vorn-live-slot {
  position: absolute; top: 8px; left: 8px; padding: 6px 10px;
  font: 13px/1.45 system-ui, sans-serif; color: #eee; background: rgba(20, 22, 26, 0.8);
  border-radius: 6px;
}
.vorn-live-message {
  position: absolute; left: 8px; right: 8px; bottom: 8px; margin: 0; padding: 8px 10px;
  font: 14px/1.4 ui-monospace, monospace; color: #fdd; background: rgba(120, 20, 20, 0.85);
  border-radius: 6px; white-space: pre-wrap; word-break: break-word;
}
.vorn-live-message[hidden] { display: none; }
`;

// The meshes of the glTF scene `terrain`, one a room, and the positions of their vertices.
function roomsAndPoints(terrain) {
  const rooms = [];
  terrain.scene.traverse((object) => {
    if (object.isMesh) rooms.push(object);
  });
  const points = [];
  for (const room of rooms) {
    room.updateWorldMatrix(true, false);
    const position = room.geometry.attributes.position;
    for (let k = 0; k < position.count; ++k)
      points.push(new Vector3().fromBufferAttribute(position, k).applyMatrix4(room.matrixWorld));
  }
  return { rooms, points };
}

// Starts the viewer on the page's body.
export function startViewer() {
  addStyle(document);
  const style = document.createElement("style");
  style.textContent = STYLE;
  document.head.append(style);
  const canvas = document.createElement("canvas");
  const panelSlot = document.createElement("div");
  panelSlot.className = "vorn-live-slot";
  const message = document.createElement("p");
  message.className = "vorn-live-message";
  message.hidden = true;
  document.body.append(canvas, panelSlot, message);
  const renderer = createRenderer(canvas);

  let scene = null;
  let views = null;
  let frames = 0;
  let pending = false;
  const requestFrame = () => {
    if (pending || !views || !scene) return;
    pending = true;
    requestAnimationFrame(() => {
      pending = false;
      renderer.render(scene, views.active);
      document.body.dataset.frames = String(++frames);
    });
  };
  const viewport = () => {
    renderer.setSize(window.innerWidth, window.innerHeight, false);
    const [width, height] = [Math.max(1, window.innerWidth), Math.max(1, window.innerHeight)];
    return { width, height, free: { left: 0, top: 0, width, height } };
  };
  window.addEventListener("resize", () => views && resizeViews(views, viewport()));
  window.vornViewer = {
    project(x, y, z) {
      const point = new Vector3(x, y, z).project(views.active);
      return [((point.x + 1) / 2) * canvas.clientWidth, ((1 - point.y) / 2) * canvas.clientHeight];
    },
  };

  return {
    panelSlot,
    async show(glbArrayBuffer, name) {
      const terrain = await parseTerrain(new Uint8Array(glbArrayBuffer));
      const { rooms, points } = roomsAndPoints(terrain);
      computeMissingNormals(rooms);
      scene = buildScene(terrain, rooms).scene;
      if (!views && points.length > 0)
        views = createViews(points, canvas, viewport(), requestFrame);
      requestFrame();
      document.title = name;
    },
    setMessage(text) {
      message.textContent = text || "";
      message.hidden = !text;
    },
  };
}
