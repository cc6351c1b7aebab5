// Controls: the two views (three-quarter, in perspective, and top, orthographic) with orbit,
// zoom and pan by mouse, wheel and touch, and the keys R, W and T.
import { OrthographicCamera, PerspectiveCamera, Sphere, Vector3 } from "three";
import { OrbitControls } from "three/addons/controls/OrbitControls.js";

const FIELD_OF_VIEW = 45; // vertical, in degrees
// The three-quarter view looks from the near side (+z, the bottom of the top view) and a little
// to the left, 45 degrees above the ground.
const VIEW_AZIMUTH = (-30 * Math.PI) / 180;
const VIEW_ELEVATION = (45 * Math.PI) / 180;
const MARGIN = 1.05; // how much more than the terrain a view shows at start

// Returns the views of a terrain of bounding box `box` on `canvas`, `aspect` (width/height)
// wide: { perspective, top, active, activeName, ... }, with the three-quarter view active and
// both at their start. `onChange` is called whenever the picture has to be drawn again.
// Precondition: `box` is not empty.
export function createViews(box, canvas, aspect, onChange) {
  const views = {
    box,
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
  resetViews(views, aspect);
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

// Puts both cameras where they start: the terrain filling the view, for width/height `aspect`.
export function resetViews(views, aspect) {
  const sphere = views.box.getBoundingSphere(new Sphere());
  const centre = sphere.center;
  const radius = Math.max(sphere.radius, 1e-3);

  const camera = views.perspective;
  camera.aspect = aspect;
  const halfHeight = (FIELD_OF_VIEW * Math.PI) / 360;
  const halfWidth = Math.atan(Math.tan(halfHeight) * aspect);
  const distance = (MARGIN * radius) / Math.sin(Math.min(halfHeight, halfWidth));
  camera.position.set(
    centre.x + distance * Math.cos(VIEW_ELEVATION) * Math.sin(VIEW_AZIMUTH),
    centre.y + distance * Math.sin(VIEW_ELEVATION),
    centre.z + distance * Math.cos(VIEW_ELEVATION) * Math.cos(VIEW_AZIMUTH),
  );
  camera.near = distance / 100;
  camera.far = distance * 10;
  camera.zoom = 1;
  camera.updateProjectionMatrix();
  views.perspectiveControls.target.copy(centre);
  views.perspectiveControls.update();

  const size = views.box.getSize(new Vector3());
  const top = views.top;
  const halfX = (MARGIN * Math.max(size.x, 1e-3)) / 2;
  const halfZ = (MARGIN * Math.max(size.z, 1e-3)) / 2;
  const half = Math.max(halfZ, halfX / aspect);
  top.left = -half * aspect;
  top.right = half * aspect;
  top.top = half;
  top.bottom = -half;
  top.position.set(centre.x, views.box.max.y + radius, centre.z);
  top.near = radius / 100;
  top.far = size.y + 3 * radius;
  top.zoom = 1;
  top.updateProjectionMatrix();
  views.topControls.target.set(centre.x, centre.y, centre.z);
  views.topControls.update();
  views.onChange();
}

// Keeps the cameras' shape when the canvas becomes `aspect` (width/height) wide.
export function resizeViews(views, aspect) {
  views.perspective.aspect = aspect;
  views.perspective.updateProjectionMatrix();
  const top = views.top;
  const half = (top.top - top.bottom) / 2;
  const middle = (top.left + top.right) / 2;
  top.left = middle - half * aspect;
  top.right = middle + half * aspect;
  top.updateProjectionMatrix();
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
