// The marks over the view: a compass of the scene's axes (x, and -z, the picture's top for a
// terrain read from a picture) as the camera sees them, and a scale bar in the file's units.
import { Vector3 } from "three";
import { FIELD_OF_VIEW } from "./controls.js";
import { element } from "./panel.js";

const COMPASS_SIZE = 64; // CSS pixels
const SCALE_PIXELS = 100; // the longest the scale bar gets, in CSS pixels

// Adds the compass and the scale bar to `container`. Returns update(camera, viewport, target),
// which draws them for `camera` on a view of `viewport` ({ width, height }) whose orbit centre
// is `target` (a Vector3).
export function createOverlay(document, container) {
  const compass = element(document, "canvas", undefined, "vorn-compass");
  const ratio = window.devicePixelRatio || 1;
  compass.width = compass.height = Math.round(COMPASS_SIZE * ratio);
  compass.style.width = compass.style.height = `${COMPASS_SIZE}px`;
  const scale = element(document, "div", undefined, "vorn-scale");
  const label = element(document, "span", "");
  const bar = element(document, "div");
  scale.append(label, bar);
  container.append(compass, scale);
  return function update(camera, viewport, target) {
    drawCompass(compass.getContext("2d"), ratio, camera);
    const perPixel = unitsPerPixel(camera, viewport, target);
    const length = niceLength(perPixel * SCALE_PIXELS);
    label.textContent = `${length} units`;
    bar.style.width = `${Math.round(length / perPixel)}px`;
  };
}

// The file's units that one CSS pixel spans at the depth of `target` in the view of `camera`.
function unitsPerPixel(camera, viewport, target) {
  if (camera.isOrthographicCamera)
    return (camera.top - camera.bottom) / camera.zoom / viewport.height;
  const depth = target.clone().sub(camera.position).dot(camera.getWorldDirection(new Vector3()));
  const span = 2 * Math.max(depth, 1e-9) * Math.tan((FIELD_OF_VIEW * Math.PI) / 360);
  return span / camera.zoom / viewport.height;
}

// The largest of 1, 2 and 5 times a power of ten that is at most `most`.
function niceLength(most) {
  const power = 10 ** Math.floor(Math.log10(most));
  for (const step of [5, 2, 1])
    if (step * power <= most) return Number((step * power).toPrecision(1));
  return power;
}

// Draws on `context` (a canvas of COMPASS_SIZE CSS pixels at `ratio`) the screen directions of
// +x and -z as `camera` sees them, each as long as it is seen from that side.
function drawCompass(context, ratio, camera) {
  const size = COMPASS_SIZE * ratio;
  context.setTransform(1, 0, 0, 1, 0, 0);
  context.clearRect(0, 0, size, size);
  context.setTransform(ratio, 0, 0, ratio, (COMPASS_SIZE / 2) * ratio, (COMPASS_SIZE / 2) * ratio);
  context.fillStyle = "rgba(20, 22, 26, 0.6)";
  context.beginPath();
  context.arc(0, 0, COMPASS_SIZE / 2 - 1, 0, 2 * Math.PI);
  context.fill();
  context.font = "bold 11px system-ui, sans-serif";
  context.textAlign = "center";
  context.textBaseline = "middle";
  const inverse = camera.matrixWorldInverse;
  const axes = [
    { direction: new Vector3(1, 0, 0), colour: "#f66", name: "x" },
    { direction: new Vector3(0, 0, -1), colour: "#6af", name: "\u2212z" },
  ];
  const reach = COMPASS_SIZE / 2 - 14;
  for (const axis of axes) {
    const seen = axis.direction.transformDirection(inverse);
    const [dx, dy] = [seen.x * reach, -seen.y * reach];
    context.strokeStyle = axis.colour;
    context.lineWidth = 2;
    context.beginPath();
    context.moveTo(0, 0);
    context.lineTo(dx, dy);
    context.stroke();
    context.fillStyle = axis.colour;
    const length = Math.hypot(dx, dy) || 1;
    context.fillText(axis.name, dx + (dx / length) * 8, dy + (dy / length) * 8);
  }
}
