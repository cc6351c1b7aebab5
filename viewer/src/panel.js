// The panel: what the file holds, the readout under the pointer, the switches, views, sun and
// exaggeration, the files, and a slot for what a page that embeds the viewer adds. It folds
// to its title bar, and starts folded in a small window.

// Exported for build.mjs, which puts its hash in the policy of the page of --html.
export const STYLE = `
html, body { margin: 0; height: 100%; overflow: hidden; background: #30343a; }
.vorn-viewer { position: relative; width: 100%; height: 100%; overflow: hidden; }
.vorn-viewer canvas { display: block; width: 100%; height: 100%; touch-action: none; }
.vorn-panel {
  position: absolute; top: 8px; left: 8px; padding: 6px 10px; max-width: 18em;
  max-height: calc(100% - 28px); overflow: auto; box-sizing: border-box;
  font: 13px/1.45 system-ui, sans-serif; color: #eee; background: rgba(20, 22, 26, 0.8);
  border-radius: 6px; user-select: none;
}
.vorn-panel h1 { font-size: 14px; margin: 0; word-break: break-all; display: flex; gap: 6px; }
.vorn-panel h1 span { flex: 1; }
.vorn-panel .vorn-fold { margin: 0; padding: 0 6px; align-self: flex-start; }
.vorn-panel.vorn-folded .vorn-body { display: none; }
.vorn-panel table { border-collapse: collapse; margin-top: 4px; }
.vorn-panel td { padding: 0 8px 0 0; vertical-align: top; }
.vorn-panel .vorn-readout { border-top: 1px solid #555; }
.vorn-panel .vorn-readout td { font-variant-numeric: tabular-nums; min-width: 3em; }
.vorn-panel .vorn-readout td.vorn-name { color: #aaa; min-width: 0; }
.vorn-panel label { display: block; }
.vorn-panel input[type=range] { width: 9em; vertical-align: middle; }
.vorn-panel button { font: inherit; margin: 4px 4px 0 0; }
.vorn-panel .vorn-keys { color: #aaa; margin-top: 4px; }
.vorn-messages {
  position: absolute; left: 50%; bottom: 12px; transform: translateX(-50%); max-width: 90%;
  font: 14px/1.4 system-ui, sans-serif; text-align: center; pointer-events: none;
}
.vorn-messages p {
  margin: 4px 0 0; padding: 6px 12px; border-radius: 6px; color: #fff;
  background: rgba(140, 30, 30, 0.9); white-space: pre-wrap; pointer-events: auto;
}
.vorn-compass { position: absolute; right: 8px; bottom: 8px; pointer-events: none; }
.vorn-scale {
  position: absolute; right: 80px; bottom: 14px; pointer-events: none; color: #eee;
  font: 12px system-ui, sans-serif; text-align: center; text-shadow: 0 0 2px #000;
}
.vorn-scale div { height: 4px; border: 2px solid #eee; border-top: 0; margin-top: 1px; }
.vorn-error { color: #f88; font: 15px system-ui, sans-serif; padding: 1em; }
`;

// A window at most this many CSS pixels wide or high starts with the panel folded.
const SMALL_WIDTH = 480;
const SMALL_HEIGHT = 360;

// Adds the page's style sheet to `document`, once.
export function addStyle(document) {
  if (document.getElementById("vorn-style")) return;
  const style = document.createElement("style");
  style.id = "vorn-style";
  style.textContent = STYLE;
  document.head.append(style);
}

// An element of `tag` with `text`, and `className` when given.
export function element(document, tag, text, className) {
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

// A checkbox row: returns { label, input }.
function checkbox(document, text, checked, onChange) {
  const label = element(document, "label");
  const input = element(document, "input");
  input.type = "checkbox";
  input.checked = checked;
  input.addEventListener("change", () => onChange(input.checked));
  label.append(input, ` ${text}`);
  return { label, input };
}

// A slider row from `min` to `max` by `step` at `value`, showing its value as `format` writes
// it: returns { label, input }.
function slider(document, text, range, format, onInput) {
  const label = element(document, "label", `${text} `);
  const input = element(document, "input");
  input.type = "range";
  [input.min, input.max, input.step, input.value] = range.map(String);
  const shown = element(document, "span", format(range[3]));
  input.addEventListener("input", () => {
    shown.textContent = format(Number(input.value));
    onInput(Number(input.value));
  });
  label.append(input, " ", shown);
  return { label, input };
}

// A table of the names of `rows` (each a list of names), each name followed by its value's
// cell: returns { table, cells } (name -> cell).
function valueTable(document, rows, className) {
  const table = element(document, "table", undefined, className);
  const cells = {};
  for (const names of rows) {
    const row = element(document, "tr");
    for (const name of names) {
      cells[name] = element(document, "td", "\u2014");
      row.append(element(document, "td", name, "vorn-name"), cells[name]);
    }
    table.append(row);
  }
  return { table, cells };
}

const FACTS = [["rooms"], ["triangles"], ["vertices"], ["x"], ["y"], ["z"]];
// Two a row, so that the panel stays short.
const READOUT = [["column", "row"], ["alpha", "room"], ["x", "z"], ["y"]];

// The buttons of `labels` (text -> action) into `parent`.
function buttons(document, parent, labels) {
  const made = {};
  for (const [text, action] of Object.entries(labels)) {
    made[text] = element(document, "button", text);
    made[text].type = "button";
    made[text].addEventListener("click", () => action());
    parent.append(made[text]);
  }
  return made;
}

// Builds the panel into `container`. `actions` holds wireframe(on), outlines(on), view(name),
// reset(), sun(degrees), exaggeration(factor), downloadGlb(), savePng(), folded().
// Returns { setFacts(facts), setReadout(values), setWireframe(on), setView(name), box(),
// fitWindow(), slot }, fitWindow to be called when the container's size changed: facts as { name, rooms, triangles, vertices, box }, values a record of READOUT's
// names (null for none), box() where the panel lies in the container ({ left, top, right,
// bottom } in CSS pixels), slot an element at the panel's foot for the embedding page.
export function createPanel(document, container, actions) {
  const panel = element(document, "div", undefined, "vorn-panel");
  const heading = element(document, "h1");
  const title = element(document, "span", "");
  const fold = element(document, "button", "\u2212", "vorn-fold");
  fold.type = "button";
  fold.title = "fold the panel";
  heading.append(title, fold);
  const body = element(document, "div", undefined, "vorn-body");
  panel.append(heading, body);
  const setFolded = (folded) => {
    panel.classList.toggle("vorn-folded", folded);
    fold.textContent = folded ? "+" : "\u2212";
    fold.title = folded ? "unfold the panel" : "fold the panel";
  };
  // Until the user folds or unfolds it, the panel is folded while the window is small.
  let chosen = false;
  const fitWindow = () => {
    if (!chosen)
      setFolded(container.clientWidth <= SMALL_WIDTH || container.clientHeight <= SMALL_HEIGHT);
  };
  fold.addEventListener("click", () => {
    chosen = true;
    setFolded(!panel.classList.contains("vorn-folded"));
    actions.folded();
  });
  fitWindow();

  const facts = valueTable(document, FACTS, "vorn-facts");
  const readout = valueTable(document, READOUT, "vorn-readout");
  readout.table.title = "the sample under the pointer";
  body.append(facts.table, readout.table);

  const wireframe = checkbox(document, "wireframe (W)", false, actions.wireframe);
  const outlines = checkbox(document, "room outlines", true, actions.outlines);
  const sun = slider(document, "sun", [-180, 180, 5, 0], (v) => `${v}\u00b0`, actions.sun);
  const exaggeration = slider(
    document,
    "height \u00d7",
    [0.5, 10, 0.5, 1],
    (v) => String(v),
    actions.exaggeration,
  );
  body.append(wireframe.label, outlines.label, sun.label, exaggeration.label);
  const views = buttons(document, body, {
    "top view": () => actions.view("top"),
    "three-quarter view": () => actions.view("perspective"),
    "reset (R)": () => actions.reset(),
  });
  const files = element(document, "div");
  buttons(document, files, {
    "download .glb": () => actions.downloadGlb(),
    "save PNG": () => actions.savePng(),
  });
  body.append(files);
  body.append(
    element(document, "div", "T: top / three-quarter view, F: fullscreen", "vorn-keys"),
    element(document, "div", "drop a .glb file here to show it", "vorn-keys"),
  );
  const slot = element(document, "div", undefined, "vorn-slot");
  body.append(slot);
  container.append(panel);

  return {
    slot,
    fitWindow,
    setFacts(shown) {
      title.textContent = shown.name;
      facts.cells.rooms.textContent = String(shown.rooms);
      facts.cells.triangles.textContent = String(shown.triangles);
      facts.cells.vertices.textContent = String(shown.vertices);
      for (const axis of ["x", "y", "z"])
        facts.cells[axis].textContent = extentText(shown.box, axis);
    },
    setReadout(values) {
      for (const name of READOUT.flat())
        readout.cells[name].textContent = values ? String(values[name]) : "\u2014";
    },
    setWireframe(on) {
      wireframe.input.checked = on;
    },
    setView(name) {
      views["top view"].disabled = name === "top";
      views["three-quarter view"].disabled = name === "perspective";
    },
    box() {
      const outer = container.getBoundingClientRect();
      const inner = panel.getBoundingClientRect();
      return {
        left: inner.left - outer.left,
        top: inner.top - outer.top,
        right: inner.right - outer.left,
        bottom: inner.bottom - outer.top,
      };
    },
  };
}

// Shows `message` in place of the terrain in `container`.
export function showError(document, container, message) {
  container.append(element(document, "p", message, "vorn-error"));
}
