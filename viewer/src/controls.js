// Controls: the two views (three-quarter, in perspective, and top, orthographic) with orbit,
// zoom and pan by mouse, wheel and touch, and the keys R, W and T.
import { Box3, OrthographicCamera, PerspectiveCamera, Sphere, Vector3 } from "three";
import { OrbitControls } from "three/addons/controls/OrbitControls.js";

const FIELD_OF_VIEW = 45; // vertical, in degrees
// The three-quarter view looks from the near side (+z, the bottom of the top view) and a little
// to the left, 45 degrees above the ground.
const VIEW_AZIMUTH = (-30 * Math.PI) / 180;
const VIEW_ELEVATION = (45 * Math.PI) / 180;
// At start the terrain spans this share of the free part of the view (see freeArea), across
// or along, whichever it reaches first: the rest is the margin.
const FILL = 0.92;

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

// Returns the views of a terrain whose vertices are `points` (Vector3s) on `canvas`:
// { perspective, top, active, activeName, ... }, with the three-quarter view active and both
// at their start. `viewport` is { width, height, free }: the canvas's size in CSS pixels and
// the part of it that the panel leaves free (see freeArea). `onChange` is called whenever the
// picture has to be drawn again.
// Precondition: `points` is not empty.
export function createViews(points, canvas, viewport, onChange) {
  const views = {
    points,
    box: new Box3().setFromPoints(points),
    perspective: new PerspectiveCamera(FIELD_OF_VIEW, 1, 1, 1),
    top: new OrthographicCamera(-1, 1, 1, -1, 1, 1),
    onChange,
  };
  // Seen from above, screen up is -z and screen right +x, as in any y-up program's top view.
  views.top.up.set(0, 0, -1);
  views.perspectiveControls = new OrbitControls(views.perspective, canvas);
  views.topControls = new OrbitControls(views.top, canvas);
  views.topControls.enableRotate = false;
  views.topControls.screenSpacePanning = true;
  for (const controls of [views.perspectiveControls, views.topControls])
    controls.addEventListener("change", onChange);
  setActiveView(views, "perspective");
  resetViews(views, viewport);
  return views;
}

// Makes `name` ("perspective" or "top") the view that is drawn and controlled.
export function setActiveView(views, name) {
  views.activeName = name;
  views.active = views[name];
  views.perspectiveControls.enabled = name === "perspective";
  views.topControls.enabled = name === "top";
  views.onChange();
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

// Puts the perspective camera where it starts: looking from VIEW_AZIMUTH and VIEW_ELEVATION,
// as near as it can be with every point inside FILL of the free part of `viewport`.
function resetPerspective(views, viewport) {
  const camera = views.perspective;
  const back = new Vector3(
    Math.cos(VIEW_ELEVATION) * Math.sin(VIEW_AZIMUTH),
    Math.sin(VIEW_ELEVATION),
    Math.cos(VIEW_ELEVATION) * Math.cos(VIEW_AZIMUTH),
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
  camera.near = distance / 100;
  camera.far = distance * 10;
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
  top.near = radius / 100;
  top.far = size.y + 3 * radius;
  top.zoom = 1;
  centreOnFreeArea(top, viewport);
  views.topControls.target.copy(centre);
  views.topControls.update();
}

// Puts both cameras where they start: the terrain filling the free part of `viewport` (see
// createViews).
export function resetViews(views, viewport) {
  resetPerspective(views, viewport);
  resetTop(views, viewport);
  views.onChange();
}

// Keeps the cameras' scale when the canvas becomes `viewport` (see createViews), their axes
// through the middle of its free part.
export function resizeViews(views, viewport) {
  centreOnFreeArea(views.perspective, viewport);
  const top = views.top;
  const half = (top.top - top.bottom) / 2;
  top.right = (half * viewport.width) / viewport.height;
  top.left = -top.right;
  centreOnFreeArea(top, viewport);
  views.onChange();
}

// Calls actions.reset, actions.wireframe or actions.switchView on R, W or T (any case), unless
// a modifier is held or a form field has the focus.
export function listenToKeys(target, actions) {
  const keys = { r: actions.reset, w: actions.wireframe, t: actions.switchView };
  target.addEventListener("keydown", (event) => {
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    if (event.target instanceof HTMLInputElement && event.target.type === "text") return;
    const action = keys[event.key.toLowerCase()];
    if (!action) return;
    event.preventDefault();
    action();
  });
}
