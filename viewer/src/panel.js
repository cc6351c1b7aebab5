// The panel: what the file holds, the toggles and views, and the room under the pointer.

const STYLE = `
html, body { margin: 0; height: 100%; overflow: hidden; background: #30343a; }
canvas { display: block; width: 100%; height: 100%; touch-action: none; }
.vorn-panel {
  position: absolute; top: 8px; left: 8px; padding: 8px 10px; max-width: 18em;
  font: 13px/1.45 system-ui, sans-serif; color: #eee; background: rgba(20, 22, 26, 0.8);
  border-radius: 6px; user-select: none;
}
.vorn-panel h1 { font-size: 14px; margin: 0 0 4px; word-break: break-all; }
.vorn-panel table { border-collapse: collapse; }
.vorn-panel td { padding: 0 8px 0 0; vertical-align: top; }
.vorn-panel label { display: block; }
.vorn-panel button { font: inherit; margin: 4px 4px 0 0; }
.vorn-panel .vorn-keys { color: #aaa; margin-top: 4px; }
.vorn-error { color: #f88; font: 15px system-ui, sans-serif; padding: 1em; }
`;

// Adds the page's style sheet to `document`.
export function addStyle(document) {
  const style = document.createElement("style");
  style.textContent = STYLE;
  document.head.append(style);
}

// An element of `tag` with `text`, and `className` when given.
function element(document, tag, text, className) {
  const made = document.createElement(tag);
  if (text !== undefined) made.textContent = text;
  if (className) made.className = className;
  return made;
}

// "min to max (size)" of axis `axis` of `box`, in the file's units; a dash for a file without
// a vertex.
function extentText(box, axis) {
  if (box.isEmpty()) return "\u2014";
  const round = (value) => Number(value.toFixed(3)).toString();
  const [min, max] = [box.min[axis], box.max[axis]];
  return `${round(min)} to ${round(max)} (${round(max - min)})`;
}

// A checkbox row: returns the input.
function checkbox(document, text, checked, onChange) {
  const label = element(document, "label");
  const input = element(document, "input");
  input.type = "checkbox";
  input.checked = checked;
  input.addEventListener("change", () => onChange(input.checked));
  label.append(input, ` ${text}`);
  return { label, input };
}

// Builds the panel into `document.body`. `facts` holds name, rooms, triangles, vertices and
// box (a Box3, empty when the file has no vertex); `actions` the functions wireframe(on),
// outlines(on), view(name) and reset().
// Returns { setWireframe(on), setView(name), setRoom(name) } to keep the panel in step, and
// box(), where the panel lies on the page ({ left, top, right, bottom } in CSS pixels).
export function createPanel(document, facts, actions) {
  const panel = element(document, "div", undefined, "vorn-panel");
  panel.append(element(document, "h1", facts.name));
  const table = element(document, "table");
  const rows = [
    ["rooms", String(facts.rooms)],
    ["triangles", String(facts.triangles)],
    ["vertices", String(facts.vertices)],
    ["x", extentText(facts.box, "x")],
    ["y", extentText(facts.box, "y")],
    ["z", extentText(facts.box, "z")],
  ];
  const room = element(document, "td", "\u2014");
  for (const [name, value] of rows) {
    const row = element(document, "tr");
    row.append(element(document, "td", name), element(document, "td", value));
    table.append(row);
  }
  const roomRow = element(document, "tr");
  roomRow.append(element(document, "td", "pointer"), room);
  table.append(roomRow);
  panel.append(table);

  const wireframe = checkbox(document, "wireframe (W)", false, actions.wireframe);
  const outlines = checkbox(document, "room outlines", true, actions.outlines);
  panel.append(wireframe.label, outlines.label);
  const top = element(document, "button", "top view");
  const threeQuarter = element(document, "button", "three-quarter view");
  const reset = element(document, "button", "reset (R)");
  top.addEventListener("click", () => actions.view("top"));
  threeQuarter.addEventListener("click", () => actions.view("perspective"));
  reset.addEventListener("click", () => actions.reset());
  panel.append(top, threeQuarter, reset);
  panel.append(element(document, "div", "T: top / three-quarter view", "vorn-keys"));
  document.body.append(panel);

  return {
    setWireframe(on) {
      wireframe.input.checked = on;
    },
    setView(name) {
      top.disabled = name === "top";
      threeQuarter.disabled = name === "perspective";
    },
    setRoom(name) {
      room.textContent = name || "\u2014";
    },
    box() {
      return panel.getBoundingClientRect();
    },
  };
}

// Shows `message` in place of the terrain.
export function showError(document, message) {
  document.body.append(element(document, "p", message, "vorn-error"));
}
