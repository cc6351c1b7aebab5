// Controls: the two views (three-quarter, in perspective, and top, orthographic) with orbit,
// zoom towards the pointer and pan by mouse, wheel and touch, a double-click that sets the
// orbit's centre, and the keys. The views remember whether the user moved them, so that a
// resize or a new terrain refits only a view the user has not touched.
import { Box3, OrthographicCamera, PerspectiveCamera, Raycaster, Sphere, Vector3 } from "three";
import { OrbitControls } from "three/addons/controls/OrbitControls.js";

export const FIELD_OF_VIEW = 45; // vertical, in degrees
// The three-quarter view looks from 45 degrees above the ground, from the side that startAzimuth
// picks; an even terrain from the near side (+z, the bottom of the top view), a little to the
// left.
const DEFAULT_AZIMUTH = (-30 * Math.PI) / 180;
const VIEW_ELEVATION = (45 * Math.PI) / 180;
// At start the terrain spans this share of the free part of the view (see freeArea), across
// or along, whichever it reaches first: the rest is the margin.
const FILL = 0.92;
// A wheel notch (100 of deltaY) brings the camera this share nearer the point under the
// pointer; the camera stops CLOSEST of the terrain's radius before it, and goes no further
// than FARTHEST times its start distance.
const NOTCH = 0.85;
const CLOSEST = 1 / 2000;
const FARTHEST = 10;

// The part of a `width` x `height` view (in CSS pixels) that a box in its top left corner,
// `covered` ({ right, bottom }), leaves free: the larger of the strips right of the box and
// below it, as { left, top, width, height }; the whole view when the box covers it all.
export function freeArea(width, height, covered) {
  const right = { left: covered.right, top: 0, width: width - covered.right, height };
  const below = { left: 0, top: covered.bottom, width, height: height - covered.bottom };
  const area = (part) => Math.max(0, part.width) * Math.max(0, part.height);
  const larger = area(right) >= area(below) ? right : below;
  return area(larger) > 0 ? larger : { left: 0, top: 0, width, height };
}

// The azimuth of the three-quarter view's camera for the terrain of `triangles` (9 numbers a
// triangle, where the scene has them) in `box` (radians, the camera at (sin a, ., cos a) of
// the centre): of eight around, the one from which most of the ground and of its holes can be
// seen, not hidden behind higher ground, holes first: a hole's cell counts as seen when the
// line of sight reaches its rim's height unhindered, and outweighs all the ground. Where all
// the sides are alike (an even terrain), the default side.
const HOLE_WEIGHT = 1e7;
export function startAzimuth(triangles, box) {
  const grid = heightGrid(triangles, box);
  const outside = outsideCells(grid);
  const targets = [];
  for (let row = 0; row < grid.count; ++row)
    for (let column = 0; column < grid.count; ++column) {
      const height = grid.cells[row * grid.count + column];
      if (outside[row * grid.count + column]) continue;
      const rim = height === -Infinity ? rimHeight(grid, column, row) : height;
      if (rim === -Infinity) continue;
      const x = grid.box.min.x + (column + 0.5) * grid.side;
      const z = grid.box.min.z + (row + 0.5) * grid.side;
      targets.push({ x, y: rim, z, weight: height === -Infinity ? HOLE_WEIGHT : 1 });
    }
  let [best, seenMost] = [DEFAULT_AZIMUTH, -1];
  for (let k = 0; k < 8; ++k) {
    const azimuth = DEFAULT_AZIMUTH + (k * Math.PI) / 4;
    let seen = 0;
    for (const target of targets) if (seenFrom(grid, target, azimuth)) seen += target.weight;
    if (seen > seenMost) [best, seenMost] = [azimuth, seen];
  }
  return best;
}

// The terrain's surface as heights in a grid of at most GRID_CELLS a side over `box`, each
// cell the height at its centre, -Infinity where no triangle covers it (a hole, or outside):
// { cells, side, count, box }.
const GRID_CELLS = 64;
function heightGrid(triangles, box) {
  const size = box.getSize(new Vector3());
  const side = Math.max(size.x, size.z, 1e-9) / GRID_CELLS;
  const count = GRID_CELLS + 1;
  const cells = new Float64Array(count * count).fill(-Infinity);
  const t = triangles;
  const first = (v, min) => Math.max(0, Math.ceil((v - min) / side - 0.5));
  const last = (v, min) => Math.min(count - 1, Math.floor((v - min) / side - 0.5));
  for (let k = 0; k + 8 < t.length; k += 9) {
    const [ax, ay, az] = [t[k], t[k + 1], t[k + 2]];
    const [bx, by, bz] = [t[k + 3], t[k + 4], t[k + 5]];
    const [cx, cy, cz] = [t[k + 6], t[k + 7], t[k + 8]];
    const area = (bx - ax) * (cz - az) - (cx - ax) * (bz - az);
    if (area === 0) continue;
    for (
      let row = first(Math.min(az, bz, cz), box.min.z);
      row <= last(Math.max(az, bz, cz), box.min.z);
      ++row
    )
      for (
        let column = first(Math.min(ax, bx, cx), box.min.x);
        column <= last(Math.max(ax, bx, cx), box.min.x);
        ++column
      ) {
        const x = box.min.x + (column + 0.5) * side;
        const z = box.min.z + (row + 0.5) * side;
        // Barycentric weights of (x, z): all of one sign inside.
        const u = ((bx - x) * (cz - z) - (cx - x) * (bz - z)) / area;
        const v = ((cx - x) * (az - z) - (ax - x) * (cz - z)) / area;
        const w = 1 - u - v;
        if (u < 0 || v < 0 || w < 0) continue;
        const k2 = row * count + column;
        cells[k2] = Math.max(cells[k2], u * ay + v * by + w * cy);
      }
  }
  return { cells, side, count, box };
}

// Which cells of `grid` lie outside the terrain: the uncovered cells that an uncovered path
// joins to the grid's border (the others are holes). One byte a cell, 1 outside.
function outsideCells(grid) {
  const { cells, count } = grid;
  const outside = new Uint8Array(count * count);
  const queue = [];
  const visit = (column, row) => {
    if (column < 0 || row < 0 || column >= count || row >= count) return;
    const k = row * count + column;
    if (outside[k] || cells[k] !== -Infinity) return;
    outside[k] = 1;
    queue.push(k);
  };
  for (let k = 0; k < count; ++k) {
    visit(k, 0);
    visit(k, count - 1);
    visit(0, k);
    visit(count - 1, k);
  }
  while (queue.length > 0) {
    const k = queue.pop();
    const [column, row] = [k % count, Math.floor(k / count)];
    visit(column + 1, row);
    visit(column - 1, row);
    visit(column, row + 1);
    visit(column, row - 1);
  }
  return outside;
}

// The lowest of the covered cells next to the cell at `column` and `row` of `grid`, -Infinity
// when none is: a hole is seen into when its lowest rim is.
function rimHeight(grid, column, row) {
  let rim = Infinity;
  for (let dz = -1; dz <= 1; ++dz)
    for (let dx = -1; dx <= 1; ++dx) {
      const [c, r] = [column + dx, row + dz];
      if (c >= 0 && r >= 0 && c < grid.count && r < grid.count)
        if (grid.cells[r * grid.count + c] !== -Infinity)
          rim = Math.min(rim, grid.cells[r * grid.count + c]);
    }
  return rim === Infinity ? -Infinity : rim;
}

// The index of the grid cell of (x, z), or -1 outside the grid.
function cellOf(grid, x, z) {
  const column = Math.floor((x - grid.box.min.x) / grid.side);
  const row = Math.floor((z - grid.box.min.z) / grid.side);
  if (column < 0 || row < 0 || column >= grid.count || row >= grid.count) return -1;
  return row * grid.count + column;
}

// Whether `point` ({ x, y, z }) is seen from far away at `azimuth`, VIEW_ELEVATION above the
// ground: no cell of `grid` along the way (past the point's own neighbours) rises above the
// line of sight.
function seenFrom(grid, point, azimuth) {
  const [dx, dz, rise] = [Math.sin(azimuth), Math.cos(azimuth), Math.tan(VIEW_ELEVATION)];
  for (let t = 1.5 * grid.side; point.y + rise * t <= grid.box.max.y; t += grid.side / 2) {
    const k = cellOf(grid, point.x + dx * t, point.z + dz * t);
    if (k < 0) return true;
    if (grid.cells[k] > point.y + rise * t) return false;
  }
  return true;
}

// Returns the views on `canvas`: { perspective, top, active, activeName, touched, ... }, with
// the three-quarter view active; setTerrain gives them a terrain. `onChange` is called
// whenever the picture has to be drawn again; `pick(ndc, camera)` returns the terrain's point
// under the pointer at normalised device coordinates `ndc` (a Vector2), or null.
export function createViews(canvas, onChange, pick) {
  const views = {
    points: [new Vector3(-1, -1, -1), new Vector3(1, 1, 1)],
    box: new Box3(new Vector3(-1, -1, -1), new Vector3(1, 1, 1)),
    triangles: () => new Float64Array(0),
    azimuth: DEFAULT_AZIMUTH,
    perspective: new PerspectiveCamera(FIELD_OF_VIEW, 1, 1, 1),
    top: new OrthographicCamera(-1, 1, 1, -1, 1, 1),
    touched: false,
    startDistance: 1,
    onChange,
    pick,
  };
  // Seen from above, screen up is -z and screen right +x, as in any y-up program's top view.
  views.top.up.set(0, 0, -1);
  // Before the orbit controls, so that the wheel is this page's and not theirs.
  canvas.addEventListener("wheel", (event) => onWheel(views, canvas, event), {
    passive: false,
    capture: true,
  });
  listenToPinch(views, canvas);
  canvas.addEventListener("dblclick", (event) => setOrbitCentre(views, canvas, event));
  views.perspectiveControls = new OrbitControls(views.perspective, canvas);
  // Never from below the ground's horizon.
  views.perspectiveControls.maxPolarAngle = (85 * Math.PI) / 180;
  views.topControls = new OrbitControls(views.top, canvas);
  views.topControls.enableRotate = false;
  views.topControls.screenSpacePanning = true;
  for (const controls of [views.perspectiveControls, views.topControls]) {
    // The wheel and the pinch zoom as this page does, stopped before the ground; two fingers
    // still pan.
    controls.enableZoom = false;
    controls.addEventListener("change", () => changed(views));
    // A drag moves the view; a click that does not leaves it untouched.
    let before = "";
    const place = () => JSON.stringify([controls.object.position, controls.object.zoom]);
    controls.addEventListener("start", () => (before = place()));
    controls.addEventListener("end", () => {
      if (place() !== before) views.touched = true;
    });
  }
  setActiveView(views, "perspective");
  return views;
}

// Gives `views` the terrain of vertices `points` (Vector3s) and `triangles`, a function that
// returns its triangles (9 numbers a triangle), where the scene has them: called only when the
// start view's side is to be found, which a live update that keeps the side does not need.
// Precondition: `points` is not empty.
export function setTerrain(views, points, triangles) {
  views.points = points;
  views.box = new Box3().setFromPoints(points);
  views.triangles = triangles;
  views.azimuth = null;
}

// The azimuth the three-quarter view starts at (see startAzimuth), found when first needed.
export function azimuthOf(views) {
  if (views.azimuth === null) views.azimuth = startAzimuth(views.triangles(), views.box);
  return views.azimuth;
}

// After any move of a camera: its planes follow the terrain, and the page draws again.
function changed(views) {
  fitPlanes(views);
  views.onChange();
}

// Puts the near and far planes of the active camera round the terrain's box as the camera
// now sees it, so that no part of the terrain is cut off at any zoom and the depth buffer's
// precision goes where the terrain is.
export function fitPlanes(views) {
  const camera = views.active;
  camera.updateMatrixWorld();
  const forward = camera.getWorldDirection(new Vector3());
  const box = views.box;
  let [nearest, farthest] = [Infinity, -Infinity];
  for (const x of [box.min.x, box.max.x])
    for (const y of [box.min.y, box.max.y])
      for (const z of [box.min.z, box.max.z]) {
        const depth = new Vector3(x, y, z).sub(camera.position).dot(forward);
        nearest = Math.min(nearest, depth);
        farthest = Math.max(farthest, depth);
      }
  const radius = Math.max(box.getBoundingSphere(new Sphere()).radius, 1e-3);
  const far = Math.max(farthest, radius * 1e-3) * 1.01 + radius * 1e-3;
  if (camera.isOrthographicCamera) {
    camera.near = nearest - radius * 0.01;
    camera.far = far;
  } else {
    // Inside the box the nearest ground may be anywhere ahead: the camera keeps at least
    // CLOSEST of the radius from the point it zooms to, and the near plane half of that.
    camera.near = Math.max(nearest * 0.99, (radius * CLOSEST) / 2, far / 1e5);
    camera.far = far;
  }
  camera.updateProjectionMatrix();
}

// Makes `name` ("perspective" or "top") the view that is drawn and controlled.
export function setActiveView(views, name) {
  views.activeName = name;
  views.active = views[name];
  views.perspectiveControls.enabled = name === "perspective";
  views.topControls.enabled = name === "top";
  changed(views);
}

// Draws the full `viewport` on `camera` with the camera's axis through the middle of the free
// part, so that the view turns and zooms about the point shown there. A camera whose frustum
// is centred on its axis sees the whole canvas as before: only the axis moves.
function centreOnFreeArea(camera, viewport) {
  const { width, height, free } = viewport;
  const x = width / 2 - (free.left + free.width / 2);
  const y = height / 2 - (free.top + free.height / 2);
  camera.setViewOffset(width, height, x, y, width, height);
}

// Puts the perspective camera where it starts: looking from the views' azimuth and
// VIEW_ELEVATION, as near as it can be with every point inside FILL of the free part of
// `viewport`.
function resetPerspective(views, viewport) {
  const camera = views.perspective;
  const azimuth = azimuthOf(views);
  const back = new Vector3(
    Math.cos(VIEW_ELEVATION) * Math.sin(azimuth),
    Math.sin(VIEW_ELEVATION),
    Math.cos(VIEW_ELEVATION) * Math.cos(azimuth),
  );
  const forward = back.clone().negate();
  const right = new Vector3().crossVectors(forward, new Vector3(0, 1, 0)).normalize();
  const up = new Vector3().crossVectors(right, forward);
  // The tangents of the angles from the axis to the free part's sides, less the margin.
  const tangent = (Math.tan((FIELD_OF_VIEW * Math.PI) / 360) * FILL) / viewport.height;
  const across = tangent * viewport.free.width;
  const along = tangent * viewport.free.height;
  // In the camera's axes a point (x, y, z) is in view of a camera at (cx, cy, cz) when
  // |x - cx| <= across * (z - cz) and |y - cy| <= along * (z - cz). The bounds of
  // x -/+ across * z and of y -/+ along * z over all points give the camera's x and y, and the
  // largest cz at which they all hold.
  let [leftmost, rightmost, lowest, highest] = [-Infinity, Infinity, -Infinity, Infinity];
  for (const point of views.points) {
    const [x, y, z] = [point.dot(right), point.dot(up), point.dot(forward)];
    leftmost = Math.max(leftmost, x - across * z);
    rightmost = Math.min(rightmost, x + across * z);
    lowest = Math.max(lowest, y - along * z);
    highest = Math.min(highest, y + along * z);
  }
  const centre = views.box.getCenter(new Vector3());
  const depth = Math.min(
    (rightmost - leftmost) / (2 * across),
    (highest - lowest) / (2 * along),
    centre.dot(forward) - 1e-3,
  );
  camera.position
    .copy(right)
    .multiplyScalar((leftmost + rightmost) / 2)
    .addScaledVector(up, (lowest + highest) / 2)
    .addScaledVector(forward, depth);
  // The camera turns about the point of its axis as far away as the terrain's centre.
  const distance = centre.dot(forward) - depth;
  views.startDistance = distance;
  camera.zoom = 1;
  centreOnFreeArea(camera, viewport);
  views.perspectiveControls.target.copy(camera.position).addScaledVector(forward, distance);
  views.perspectiveControls.update();
}

// Puts the top camera where it starts: the terrain's extent in x and z filling FILL of the
// free part of `viewport`, its centre in the middle of it.
function resetTop(views, viewport) {
  const box = views.box;
  const centre = box.getCenter(new Vector3());
  const size = box.getSize(new Vector3());
  const radius = Math.max(box.getBoundingSphere(new Sphere()).radius, 1e-3);
  const free = viewport.free;
  const perPixel =
    Math.max(Math.max(size.x, 1e-3) / free.width, Math.max(size.z, 1e-3) / free.height) / FILL;
  const top = views.top;
  top.top = (perPixel * viewport.height) / 2;
  top.bottom = -top.top;
  top.right = (perPixel * viewport.width) / 2;
  top.left = -top.right;
  top.position.set(centre.x, box.max.y + radius, centre.z);
  top.zoom = 1;
  centreOnFreeArea(top, viewport);
  views.topControls.target.copy(centre);
  views.topControls.update();
}

// Puts both cameras where they start: the terrain filling the free part of `viewport`
// ({ width, height, free }: the canvas's size in CSS pixels and the part of it that the panel
// leaves free, see freeArea). The views count as untouched again.
export function resetViews(views, viewport) {
  resetPerspective(views, viewport);
  resetTop(views, viewport);
  views.touched = false;
  changed(views);
}

// Fits the views to the canvas that became `viewport` (see resetViews): refitted while the
// user has not moved them, else at the same scale, their axes through the middle of the free
// part.
export function resizeViews(views, viewport) {
  if (!views.touched) {
    resetViews(views, viewport);
    return;
  }
  centreOnFreeArea(views.perspective, viewport);
  const top = views.top;
  const half = (top.top - top.bottom) / 2;
  top.right = (half * viewport.width) / viewport.height;
  top.left = -top.right;
  centreOnFreeArea(top, viewport);
  changed(views);
}

// The pointer of `event` on `canvas` in normalised device coordinates.
function pointerOf(canvas, event) {
  const bounds = canvas.getBoundingClientRect();
  return {
    x: ((event.clientX - bounds.left) / bounds.width) * 2 - 1,
    y: 1 - ((event.clientY - bounds.top) / bounds.height) * 2,
  };
}

// The wheel: zooms towards the point under the pointer. The perspective camera and its orbit
// centre move towards the terrain's point under the pointer (else towards the orbit centre's
// depth along the pointer's ray), the camera stopping CLOSEST of the radius before it, so
// that it never reaches the ground; the top view zooms about the pointer.
function onWheel(views, canvas, event) {
  event.preventDefault();
  event.stopImmediatePropagation();
  if (event.deltaY === 0) return;
  const lines = event.deltaMode === 1 ? 33 : event.deltaMode === 2 ? 400 : 1;
  const notches = Math.max(-5, Math.min(5, (event.deltaY * lines) / 100));
  const factor = NOTCH ** -notches; // below 1 nearer, above 1 farther
  zoomAt(views, pointerOf(canvas, event), factor);
}

// Zooms the active view by `factor` (below 1 nearer) about the point under `ndc`, stopped
// before the ground and short of the farthest distance, as the user's move.
function zoomAt(views, ndc, factor) {
  views.touched = true;
  if (views.activeName === "top") zoomTop(views, ndc, factor);
  else zoomPerspective(views, ndc, factor);
  views.perspectiveControls.update();
  views.topControls.update();
  changed(views);
}

// Follows two fingers on `canvas`: moved apart or together, they zoom as the wheel does,
// about the point between them, by the ratio of their distances.
function listenToPinch(views, canvas) {
  const fingers = new Map(); // pointerId: the finger's { x, y } in client pixels
  let spread = 0; // the fingers' distance at the last move, 0 unless two are down
  const spreadNow = () => {
    const [a, b] = [...fingers.values()];
    return Math.hypot(a.x - b.x, a.y - b.y);
  };
  const follow = (event) => {
    if (event.pointerType !== "touch") return;
    if (event.type === "pointerdown" || fingers.has(event.pointerId))
      fingers.set(event.pointerId, { x: event.clientX, y: event.clientY });
    if (fingers.size !== 2) return;
    const now = spreadNow();
    if (event.type === "pointermove" && spread > 0 && now > 0) {
      const [a, b] = [...fingers.values()];
      const middle = { clientX: (a.x + b.x) / 2, clientY: (a.y + b.y) / 2 };
      zoomAt(views, pointerOf(canvas, middle), spread / now);
    }
    spread = now;
  };
  const lift = (event) => {
    fingers.delete(event.pointerId);
    spread = fingers.size === 2 ? spreadNow() : 0;
  };
  for (const type of ["pointerdown", "pointermove"])
    canvas.addEventListener(type, follow, { capture: true });
  for (const type of ["pointerup", "pointercancel"])
    canvas.addEventListener(type, lift, { capture: true });
}

// Scales the perspective camera's distance to the point under `ndc` by `factor` (see onWheel).
function zoomPerspective(views, ndc, factor) {
  const camera = views.perspective;
  const controls = views.perspectiveControls;
  let point = views.pick(ndc, camera);
  if (!point) {
    const ray = new Raycaster();
    ray.setFromCamera(ndc, camera);
    const depth = controls.target.clone().sub(camera.position).length();
    point = ray.ray.at(depth, new Vector3());
  }
  const distance = camera.position.distanceTo(point);
  const radius = Math.max(views.box.getBoundingSphere(new Sphere()).radius, 1e-3);
  const orbit = controls.target.distanceTo(camera.position);
  if (factor > 1 && orbit * factor > views.startDistance * FARTHEST) return;
  const scale = Math.max(distance * factor, radius * CLOSEST) / distance;
  if (!(scale > 0) || scale === 1) return;
  camera.position.sub(point).multiplyScalar(scale).add(point);
  controls.target.sub(point).multiplyScalar(scale).add(point);
}

// Scales the top view by `factor` about the ground point under `ndc` (see onWheel).
function zoomTop(views, ndc, factor) {
  const top = views.top;
  const zoom = Math.min(Math.max(top.zoom / factor, 1 / FARTHEST), 1e4);
  const before = new Vector3(ndc.x, ndc.y, 0).unproject(top);
  top.zoom = zoom;
  top.updateProjectionMatrix();
  const after = new Vector3(ndc.x, ndc.y, 0).unproject(top);
  const shift = before.sub(after);
  shift.y = 0;
  top.position.add(shift);
  views.topControls.target.add(shift);
}

// A double-click on the terrain makes the point under it the centre the view turns about (in
// the top view, the middle of the view).
function setOrbitCentre(views, canvas, event) {
  const point = views.pick(pointerOf(canvas, event), views.active);
  if (!point) return;
  views.touched = true;
  if (views.activeName === "top") {
    const shift = point.clone().sub(views.topControls.target);
    shift.y = 0;
    views.top.position.add(shift);
    views.topControls.target.add(shift);
    views.topControls.update();
  } else {
    views.perspectiveControls.target.copy(point);
    views.perspectiveControls.update();
  }
  changed(views);
}

// Calls the action of `actions` that a key names, unless a modifier is held or a form field
// has the focus: reset (R), wireframe (W), switchView (T), fullscreen (F).
export function listenToKeys(target, actions) {
  const keys = {
    r: actions.reset,
    w: actions.wireframe,
    t: actions.switchView,
    f: actions.fullscreen,
  };
  target.addEventListener("keydown", (event) => {
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    if (event.target instanceof HTMLInputElement && event.target.type === "text") return;
    const action = keys[event.key.toLowerCase()];
    if (!action) return;
    event.preventDefault();
    action();
  });
}
