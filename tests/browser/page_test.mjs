// The preview pages in a real browser: node page_test.mjs CASE PAGES_DIRECTORY
// PAGES_DIRECTORY is what make_pages.cmake made; CASE one of the names in CASES below. Prints
// what is wrong and exits 1 when a check fails.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { PNG } from "pngjs";
import { afterNextFrame, launchBrowser, openPage, pixelAt, screenshotPixels } from "./browser.mjs";

const [caseName, pages] = process.argv.slice(2);
const failures = [];
// Notes a failure unless `ok`.
function check(ok, what) {
  if (!ok) failures.push(what);
}

// What the viewer draws holes and outlines in (viewer/src/scene.js).
const BACKGROUND = [0x30, 0x34, 0x3a];
const OUTLINE = [0xff, 0x40, 0xff];
const TOLERANCE = 4; // per channel, for flat ground lit from above
const SCALE = 16; // vorn-terrain's default

// Two fingers on `page` about the point `at` (CSS pixels), moved from 4 to 400 px apart in
// 40 steps, each waited for until it is drawn, then lifted.
async function pinchApart(page, at) {
  const session = await page.createCDPSession();
  const fingers = (half) => [
    { x: at[0] - half, y: at[1], id: 0 },
    { x: at[0] + half, y: at[1], id: 1 },
  ];
  const touch = (type, touchPoints) =>
    session.send("Input.dispatchTouchEvent", { type, touchPoints });
  await touch("touchStart", fingers(2));
  for (let step = 1; step <= 40; ++step)
    await afterNextFrame(page, () => touch("touchMove", fingers(2 * 1.122 ** step)));
  await touch("touchEnd", []);
  await session.detach();
}

function near(colour, expected, tolerance = TOLERANCE) {
  return colour.every((value, k) => Math.abs(value - expected[k]) <= tolerance);
}

// Where pixel (column, row) of a `size`-wide picture lies in the terrain: x along the columns
// and z along the stored rows, both from the picture's centre, y the height (alpha - 127).
function terrainPoint(size, height, column, row) {
  return [(column - size / 2) * SCALE, height - 127, (row - size / 2) * SCALE];
}

// Every page opened, for the checks at the end of a case: { name, requests, errors, url }.
const openedPages = [];

// Checks that no page of the case made a request but for itself or wrote an error, from its
// load to the end of the case.
function checkRequestsAndErrors() {
  for (const { name, url, requests, errors } of openedPages) {
    check(errors.length === 0, `${name}: errors: ${errors.join("; ")}`);
    check(
      requests.length === 1 && requests[0] === url,
      `${name}: requests beyond the page: ${requests.filter((u) => u !== url)}`,
    );
  }
}

// Opens `name`.html, checks its title, and switches to the top view. Returns what openPage
// returns, plus the panel's box.
async function openChecked(browser, name) {
  const opened = await openPage(browser, join(pages, `${name}.html`));
  openedPages.push({ name, ...opened });
  const title = await opened.page.title();
  check(title === `${name}.glb`, `${name}: the title is "${title}"`);
  await afterNextFrame(opened.page, () => opened.page.keyboard.press("t"));
  const panel = await opened.page.$eval(".vorn-panel", (element) => {
    const box = element.getBoundingClientRect();
    return { right: box.right, bottom: box.bottom };
  });
  return { ...opened, panel };
}

// The page position of terrain point `point` in the current view.
function project(page, point) {
  return page.evaluate((p) => window.vornViewer.project(...p), point);
}

// The terrain of `name`.obj: { rooms, triangles, used }, its rooms that have a triangle, their
// triangles, and the vertices those use (each room has its own), as [x, y, z].
function readTerrain(name) {
  const vertices = [];
  const used = [];
  let rooms = 0;
  let triangles = 0;
  let room = null;
  for (const line of readFileSync(join(pages, `${name}.obj`), "latin1").split("\n")) {
    const [kind, ...fields] = line.trim().split(/\s+/);
    if (kind === "o") room = new Set();
    else if (kind === "v") vertices.push(fields.map(Number));
    else if (kind === "f") {
      if (room.size === 0) ++rooms;
      ++triangles;
      for (const corner of fields) {
        const index = Number(corner.split("/")[0]);
        const vertex = index < 0 ? vertices.length + index : index - 1;
        if (!room.has(vertex)) used.push(vertices[vertex]);
        room.add(vertex);
      }
    }
  }
  return { rooms, triangles, used };
}

// What the panel should read for the terrain of `name`.obj, found from the file itself, as
// { rooms, triangles, vertices, x, y, z }, each as the panel writes it.
function expectedPanel(name) {
  const { rooms, triangles, used } = readTerrain(name);
  const extent = (axis) => {
    if (used.length === 0) return "\u2014";
    const values = used.map((vertex) => vertex[axis]);
    const [min, max] = [Math.min(...values), Math.max(...values)];
    return `${min} to ${max} (${max - min})`;
  };
  return {
    rooms: String(rooms),
    triangles: String(triangles),
    vertices: String(used.length),
    x: extent(0),
    y: extent(1),
    z: extent(2),
  };
}

// Checks that the panel of `opened` names the file `shown`.glb and reads the numbers of
// `name`.obj.
async function checkPanel(opened, name, shown = name) {
  const panel = await opened.page.$eval(".vorn-panel", (element) => ({
    title: element.querySelector("h1 span").textContent,
    rows: Object.fromEntries(
      [...element.querySelectorAll(".vorn-facts tr")].map((row) =>
        [...row.cells].map((cell) => cell.textContent),
      ),
    ),
  }));
  const expected = expectedPanel(name);
  check(panel.title === `${shown}.glb`, `${shown}: the panel is headed "${panel.title}"`);
  check(
    JSON.stringify(panel.rows) === JSON.stringify(expected),
    `${shown}: the panel reads ${JSON.stringify(panel.rows)}, not ${JSON.stringify(expected)}`,
  );
}

// The panel's readout of the sample under the pointer: { column, row, alpha, x, y, z, room },
// each as the panel writes it.
function readout(page) {
  return page.$eval(".vorn-readout", (table) => {
    const cells = [...table.querySelectorAll("td")].map((cell) => cell.textContent);
    const pairs = [];
    for (let k = 0; k + 1 < cells.length; k += 2) pairs.push([cells[k], cells[k + 1]]);
    return Object.fromEntries(pairs);
  });
}

// Checks in a top-view screenshot that the known parts of the holes picture show their colour
// and its holes the background. Returns the screenshot.
async function checkPicture(opened, name, expected) {
  const image = await screenshotPixels(opened.page);
  let seen = 0;
  const hidden = ([x, y]) => x <= opened.panel.right && y <= opened.panel.bottom;
  for (const part of expected.parts) {
    const at = await project(
      opened.page,
      terrainPoint(expected.size, expected.height, part.column, part.row),
    );
    if (hidden(at)) continue;
    ++seen;
    const colour = pixelAt(image, ...at);
    check(
      near(colour, part.colour),
      `${name}: pixel ${part.column},${part.row} shows ${colour}, not ${part.colour}`,
    );
  }
  for (const hole of expected.holes) {
    const at = await project(
      opened.page,
      terrainPoint(expected.size, expected.height, hole.column, hole.row),
    );
    if (hidden(at)) continue;
    ++seen;
    const colour = pixelAt(image, ...at);
    check(
      near(colour, BACKGROUND, 1),
      `${name}: the hole at ${hole.column},${hole.row} shows ${colour}`,
    );
  }
  check(seen >= 12, `${name}: only ${seen} known points lie outside the panel`);
  return image;
}

// The squared distance of colours `a` and `b`.
function distance(a, b) {
  return a.reduce((sum, value, k) => sum + (value - b[k]) ** 2, 0);
}

// Checks that an outline runs along each room edge (a column of pixels in the picture) at
// rows between the holes: one of the three screen pixels across it is nearer the outline's
// colour than the ground's beside it (a line that falls between pixels is blended). The middle
// of the room shows the ground's colour.
async function checkOutlines(opened, name, image, expected) {
  const at = (column, row) =>
    project(opened.page, terrainPoint(expected.size, expected.height, column, row));
  for (const column of expected.room_edges)
    for (const row of [100, 140, 240]) {
      const edge = await at(column, row);
      const ground = pixelAt(image, ...(await at(column + 8, row)));
      const across = [-1, 0, 1].map((dx) => pixelAt(image, edge[0] + dx, edge[1]));
      check(
        across.some((colour) => distance(colour, OUTLINE) < distance(colour, ground)),
        `${name}: no outline at the room edge, pixel ${column},${row}: ${across.join(" ")}`,
      );
      const middle = pixelAt(image, ...(await at(column + 32, row)));
      check(near(middle, ground), `${name}: the middle of a room shows ${middle}, not ${ground}`);
    }
}

// The share of the pixels right of or below `panel` (the panel's box, which shows the file's
// own name and numbers) in which screenshots `a` and `b` differ by more than 8 in a channel.
function differingShare(a, b, panel) {
  let differing = 0;
  let compared = 0;
  for (let y = 0; y < a.height; ++y)
    for (let x = 0; x < a.width; ++x) {
      if (x <= panel.right && y <= panel.bottom) continue;
      ++compared;
      const k = 4 * (y * a.width + x);
      for (let c = 0; c < 3; ++c)
        if (Math.abs(a.data[k + c] - b.data[k + c]) > 8) {
          ++differing;
          break;
        }
    }
  return differing / compared;
}

// sRGB byte `value` as a linear value, and back.
function linear(value) {
  const v = value / 255;
  return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
}
function srgb(value) {
  const v = value <= 0.0031308 ? value * 12.92 : 1.055 * value ** (1 / 2.4) - 0.055;
  return Math.round(v * 255);
}

// The .glb `glb` (a Buffer) after `edit(json, binary)` changed its JSON in place and returned
// the new binary chunk (unpadded).
function editedGlb(glb, edit) {
  const jsonLength = glb.readUInt32LE(12);
  const json = JSON.parse(glb.subarray(20, 20 + jsonLength).toString("utf8"));
  const binary = glb.subarray(28 + jsonLength, 28 + jsonLength + glb.readUInt32LE(20 + jsonLength));
  const pad = (bytes, fill) =>
    Buffer.concat([bytes, Buffer.alloc((4 - (bytes.length % 4)) % 4, fill)]);
  const newBinary = pad(edit(json, binary), 0);
  json.buffers[0].byteLength = newBinary.length;
  const newJson = pad(Buffer.from(JSON.stringify(json)), 0x20);
  const header = Buffer.alloc(12);
  header.write("glTF", 0);
  header.writeUInt32LE(2, 4);
  header.writeUInt32LE(12 + 8 + newJson.length + 8 + newBinary.length, 8);
  const chunk = (bytes, type) => {
    const head = Buffer.alloc(8);
    head.writeUInt32LE(bytes.length, 0);
    head.write(type, 4);
    return Buffer.concat([head, bytes]);
  };
  return Buffer.concat([header, chunk(newJson, "JSON"), chunk(newBinary, "BIN\0")]);
}

// The .glb `glb` with a base colour texture added to its one material: the PNG `png`, kept in
// the binary chunk, as a .glb with an embedded image has it.
function withTexture(glb, png) {
  return editedGlb(glb, (json, binary) => {
    json.bufferViews.push({ buffer: 0, byteOffset: binary.length, byteLength: png.length });
    json.images = [{ bufferView: json.bufferViews.length - 1, mimeType: "image/png" }];
    json.textures = [{ source: 0 }];
    json.materials[0].pbrMetallicRoughness.baseColorTexture = { index: 0 };
    return Buffer.concat([binary, png]);
  });
}

// The .glb `glb` without its normals, as a file of another writer may come.
function withoutNormals(glb) {
  return editedGlb(glb, (json, binary) => {
    for (const mesh of json.meshes || [])
      for (const primitive of mesh.primitives) delete primitive.attributes.NORMAL;
    return binary;
  });
}

// The .glb `glb` with the picture's place in its scene's extras, as a converter that read the
// picture itself writes it: `picture` is { width, height, origin, step }.
function withPicture(glb, picture) {
  return editedGlb(glb, (json, binary) => {
    const scene = json.scenes[json.scene || 0];
    scene.extras = { ...scene.extras, picture };
    return binary;
  });
}

// Moves the pointer of `page` over terrain point `point` and waits until the readout followed.
async function pointAt(page, point) {
  await page.mouse.move(...(await project(page, point)));
  await page.evaluate(
    () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))),
  );
}

// Writes the page `to`.html: the page `from`.html with its .glb changed by `change` (a Buffer to
// a Buffer) and its name by `to`.
function derivedPage(from, to, change) {
  const page = readFileSync(join(pages, `${from}.html`), "latin1");
  const marker = `data-name="${from}.glb">`;
  const start = page.indexOf(marker) + marker.length;
  const end = page.indexOf("</script>", start);
  const glb = change(Buffer.from(page.slice(start, end), "base64")).toString("base64");
  const derived = (page.slice(0, start) + glb + page.slice(end)).replaceAll(
    `${from}.glb`,
    `${to}.glb`,
  );
  writeFileSync(join(pages, `${to}.html`), derived, "latin1");
}

// The part of a `width` x `height` view that the panel's box `panel` leaves free: the larger
// of the strips right of it and below it, as { left, top, right, bottom }.
function freePart(width, height, panel) {
  const right = { left: panel.right, top: 0, right: width, bottom: height };
  const below = { left: 0, top: panel.bottom, right: width, bottom: height };
  const area = (part) => (part.right - part.left) * (part.bottom - part.top);
  return area(right) >= area(below) ? right : below;
}

// Checks that every vertex of `name`.obj lies in the part `free` of the view of `opened` and
// that the terrain spans at least `least` of its width or height; failures name `view`.
// Returns the share it spans, in the direction in which it spans more.
async function checkFills(opened, name, view, free, least) {
  const { used } = readTerrain(name);
  const points = await opened.page.evaluate(
    (vertices) => vertices.map((vertex) => window.vornViewer.project(...vertex)),
    used,
  );
  const xs = points.map((point) => point[0]);
  const ys = points.map((point) => point[1]);
  const spanned = {
    left: Math.min(...xs),
    top: Math.min(...ys),
    right: Math.max(...xs),
    bottom: Math.max(...ys),
  };
  const share = Math.max(
    (spanned.right - spanned.left) / (free.right - free.left),
    (spanned.bottom - spanned.top) / (free.bottom - free.top),
  );
  const round = (box) => Object.values(box).map((value) => Math.round(value));
  const inside =
    spanned.left >= free.left - 1 &&
    spanned.top >= free.top - 1 &&
    spanned.right <= free.right + 1 &&
    spanned.bottom <= free.bottom + 1;
  check(inside, `${view}: the terrain spans ${round(spanned)}, beyond the free ${round(free)}`);
  check(
    share >= least,
    `${view}: the terrain spans ${(share * 100).toFixed(1)}% of ${round(free)}`,
  );
  return share;
}

// Checks that the page `rooms` (the example in 4 x 4 rooms) looks as `one` (in one room), with
// the outlines off, in the top view and in the three-quarter view: no seam where rooms meet.
// Both panels must read their .obj file's numbers.
async function compareSeams(browser, one, rooms) {
  const pictures = {};
  let panel = { right: 0, bottom: 0 };
  for (const name of [one, rooms]) {
    const opened = await openChecked(browser, name);
    await checkPanel(opened, name.replace(/_computed$/, ""), name);
    panel = {
      right: Math.max(panel.right, opened.panel.right),
      bottom: Math.max(panel.bottom, opened.panel.bottom),
    };
    const outlines = await opened.page.$$(".vorn-panel input[type=checkbox]");
    await afterNextFrame(opened.page, () => outlines[1].click());
    const top = await screenshotPixels(opened.page);
    await afterNextFrame(opened.page, () => opened.page.keyboard.press("t"));
    pictures[name] = [top, await screenshotPixels(opened.page)];
  }
  for (const view of [0, 1]) {
    const share = differingShare(pictures[one][view], pictures[rooms][view], panel);
    check(
      share < 0.0001,
      `${rooms}: ${(share * 100).toFixed(2)}% of view ${view} differs from ${one}`,
    );
  }
}

// The share of the terrain pixels of `full` (those not of the background) right of or below
// `panel` that `simplified` shows within TOLERANCE in every channel, and how many there are.
function agreeingShare(full, simplified, panel) {
  let agreeing = 0;
  let terrain = 0;
  for (let y = 0; y < full.height; ++y)
    for (let x = 0; x < full.width; ++x) {
      if (x <= panel.right && y <= panel.bottom) continue;
      const a = pixelAt(full, x, y);
      if (near(a, BACKGROUND, 1)) continue;
      ++terrain;
      if (near(pixelAt(simplified, x, y), a)) ++agreeing;
    }
  return { share: agreeing / terrain, terrain };
}

// The least share of terrain pixels that a simplified terrain of each error shows as its full
// mesh does, seen from above under the same light; q1 is E = 1 with --quantize, c1 with
// --compress; cf is the full mesh itself with --compress, its normals taken back through the
// nodes' per-axis scale.
const LIGHT_AGREEMENT = { e1: 0.99, e20: 0.98, q1: 0.99, c1: 0.99, cf: 0.99 };

const CASES = {
  // The example: its numbers in the panel; seen from above x to the right and z (the stored
  // rows) down the screen, as in any y-up program; its grass corner in its colour, the pond a
  // hole.
  async hill(browser) {
    const opened = await openChecked(browser, "hill_0");
    await checkPanel(opened, "hill_0");
    const [left, top] = await project(opened.page, terrainPoint(32, 1, 0, 0));
    const [right, bottom] = await project(opened.page, terrainPoint(32, 1, 31, 31));
    check(
      left < right && top < bottom,
      `hill_0: the top view shows the first sample at ${left},${top}, the last at ${right},${bottom}`,
    );
    const image = await screenshotPixels(opened.page);
    const grass = pixelAt(image, ...(await project(opened.page, terrainPoint(32, 1, 30, 1))));
    check(near(grass, [60, 150, 50], 8), `hill_0: the grass corner shows ${grass}`);
    const pond = pixelAt(image, ...(await project(opened.page, terrainPoint(32, 60, 9.6, 9.6))));
    check(near(pond, BACKGROUND, 1), `hill_0: the pond shows ${pond}`);
    // The page ran (no error above) under a policy that allows its script and style sheet by
    // their hashes alone.
    const policy = await opened.page.$eval(
      "meta[http-equiv=Content-Security-Policy]",
      (meta) => meta.content,
    );
    for (const directive of ["script-src", "style-src"]) {
      const sources = policy.match(new RegExp(`(?:^|; )${directive} ([^;]*)`))?.[1] ?? "";
      check(
        /'sha256-/.test(sources) && !sources.includes("unsafe-inline"),
        `hill_0: the policy's ${directive} is "${sources}"`,
      );
    }
  },
  // 256 x 256 at /R4: colours, holes and room outlines seen from above.
  async holes(browser) {
    const expected = JSON.parse(readFileSync(join(pages, "holes.json"), "utf8"));
    const opened = await openChecked(browser, "holes_0");
    const image = await checkPicture(opened, "holes_0", expected);
    await checkOutlines(opened, "holes_0", image, expected);
    // The panel names the room under the pointer, and nothing over a hole.
    const pointerText = async () => (await readout(opened.page)).room;
    const rooms = new Set();
    for (const part of expected.parts) {
      const at = await project(
        opened.page,
        terrainPoint(expected.size, expected.height, part.column, part.row),
      );
      await opened.page.mouse.move(...at);
      await opened.page.waitForFunction(() => true, { polling: "raf" });
      await new Promise((done) => setTimeout(done, 50));
      rooms.add(await pointerText());
    }
    check(
      rooms.size === expected.parts.length && [...rooms].every((name) => /^room_\d+$/.test(name)),
      `holes_0: the pointer's rooms read ${[...rooms]}`,
    );
    const hole = expected.holes[expected.holes.length - 1];
    await opened.page.mouse.move(
      ...(await project(
        opened.page,
        terrainPoint(expected.size, expected.height, hole.column, hole.row),
      )),
    );
    await new Promise((done) => setTimeout(done, 100));
    check(
      (await pointerText()) === "\u2014",
      `holes_0: over a hole the pointer reads ${await pointerText()}`,
    );
  },
  // A page whose .glb has vertex colours and a texture (made here from holes_0.html: the
  // converter writes one or the other): the image is decoded without a request, and the ground
  // shows vertex colour times texture colour, multiplied as linear values.
  async texture(browser) {
    const expected = JSON.parse(readFileSync(join(pages, "holes.json"), "utf8"));
    const grey = [128, 160, 200];
    const image = new PNG({ width: 2, height: 2 });
    for (let k = 0; k < 4; ++k) image.data.set([...grey, 255], 4 * k);
    derivedPage("holes_0", "textured_0", (glb) => withTexture(glb, PNG.sync.write(image)));
    const times = (colour) => colour.map((value, k) => srgb(linear(value) * linear(grey[k])));
    const opened = await openChecked(browser, "textured_0");
    await checkPicture(opened, "textured_0", {
      ...expected,
      parts: expected.parts.map((part) => ({ ...part, colour: times(part.colour) })),
    });
  },
  // Simplified terrains lit as their full mesh: from above, under the page's light, nearly
  // every terrain pixel of a plateau beside cliffs (at /S1, every cliff a drop of 60 over one
  // sample) and of smooth hills shows the full mesh's colour within TOLERANCE, though large
  // triangles cover the plateau and the hillsides.
  async lighting(browser) {
    for (const name of ["plateau", "map"]) {
      const full = await openChecked(browser, `${name}_0`);
      const fullImage = await screenshotPixels(full.page);
      for (const [error, least] of Object.entries(LIGHT_AGREEMENT)) {
        const shown = `${name}_${error}_0`;
        const simplified = await openChecked(browser, shown);
        const panel = {
          right: Math.max(full.panel.right, simplified.panel.right),
          bottom: Math.max(full.panel.bottom, simplified.panel.bottom),
        };
        const image = await screenshotPixels(simplified.page);
        const { share, terrain } = agreeingShare(fullImage, image, panel);
        console.log(`${shown}: ${(share * 100).toFixed(2)}% of ${terrain} terrain pixels agree`);
        check(terrain > 100000, `${shown}: only ${terrain} terrain pixels in view`);
        check(share >= least, `${shown}: ${(share * 100).toFixed(2)}% agree, not ${least * 100}%`);
        await simplified.page.close();
      }
      await full.page.close();
    }
  },
  // Quantized (KHR_mesh_quantization, KHR_texture_transform) and simplified, and compressed
  // (EXT_meshopt_compression, decoded by the page) simplified and in full: the holes picture
  // shows its colours, holes and room outlines as in full.
  async quantized(browser) {
    const expected = JSON.parse(readFileSync(join(pages, "holes.json"), "utf8"));
    for (const name of ["holes_quantized_0", "holes_compressed_0", "holes_compressed_full_0"]) {
      const holes = await openChecked(browser, name);
      const image = await checkPicture(holes, name, expected);
      await checkOutlines(holes, name, image, expected);
      await holes.page.close();
    }
  },
  // Simplified, the colours in each room's texture: the holes picture shows its colours, holes
  // and room outlines as in full, and the example looks as in full but where colours blend
  // (a texture upside down, say, shows the pond's colour bytes on the far slope).
  async simplified(browser) {
    const expected = JSON.parse(readFileSync(join(pages, "holes.json"), "utf8"));
    const holes = await openChecked(browser, "holes_simplified_0");
    const image = await checkPicture(holes, "holes_simplified_0", expected);
    await checkOutlines(holes, "holes_simplified_0", image, expected);
    // Where the pond would be if the picture were turned over: grass.
    const farSlope = terrainPoint(32, 60, 9.6, 32 - 9.6);
    const pictures = [];
    const farSlopeColours = [];
    let panel = { right: 0, bottom: 0 };
    for (const name of ["hill_0", "hill_simplified_0"]) {
      const opened = await openChecked(browser, name);
      panel = {
        right: Math.max(panel.right, opened.panel.right),
        bottom: Math.max(panel.bottom, opened.panel.bottom),
      };
      pictures.push(await screenshotPixels(opened.page));
      farSlopeColours.push(pixelAt(pictures.at(-1), ...(await project(opened.page, farSlope))));
    }
    const share = differingShare(...pictures, panel);
    check(share < 0.03, `hill_simplified_0: ${(share * 100).toFixed(2)}% differs from hill_0`);
    check(
      near(farSlopeColours[1], farSlopeColours[0], 8),
      `hill_simplified_0: the far slope shows ${farSlopeColours[1]}, not ${farSlopeColours[0]}`,
    );
  },
  // The example in 4 x 4 rooms looks as in one: with the converter's normals, and with those
  // that the page computes for a file without normals, the same on both sides of a room edge.
  async seams(browser) {
    for (const name of ["hill_0", "hill_rooms_0"])
      derivedPage(name, `${name}_computed`, withoutNormals);
    await compareSeams(browser, "hill_0", "hill_rooms_0");
    await compareSeams(browser, "hill_0_computed", "hill_rooms_0_computed");
  },
  // Wound clockwise, facing down: from above it shows as the counter-clockwise one does.
  async clockwise(browser) {
    const expected = JSON.parse(readFileSync(join(pages, "holes.json"), "utf8"));
    const clockwise = await openChecked(browser, "clockwise_0");
    const image = await checkPicture(clockwise, "clockwise_0", expected);
    const counter = await openChecked(browser, "holes_0");
    const share = differingShare(image, await screenshotPixels(counter.page), clockwise.panel);
    check(
      share < 0.0001,
      `clockwise_0: ${(share * 100).toFixed(2)}% of the view differs from holes_0`,
    );
  },
  // 16 x 16 rooms: all of them, and the same picture.
  async rooms(browser) {
    const expected = JSON.parse(readFileSync(join(pages, "holes.json"), "utf8"));
    const opened = await openChecked(browser, "rooms_0");
    const panel = await opened.page.$eval(".vorn-panel", (element) => element.textContent);
    check(/rooms256triangles/.test(panel), `rooms_0: the panel reads ${panel}`);
    // Its parts lie on room edges: the outlines go off first.
    const outlines = await opened.page.$$(".vorn-panel input[type=checkbox]");
    await afterNextFrame(opened.page, () => outlines[1].click());
    await checkPicture(opened, "rooms_0", expected);
  },
  // The wireframe key changes the picture, and again brings it back; so does the checkbox.
  async wireframe(browser) {
    const opened = await openChecked(browser, "holes_0");
    const page = opened.page;
    const solid = await screenshotPixels(page);
    await afterNextFrame(page, () => page.keyboard.press("w"));
    const lines = await screenshotPixels(page);
    const share = differingShare(solid, lines, opened.panel);
    check(
      share > 0.2,
      `holes_0: the wireframe changes only ${(share * 100).toFixed(2)}% of the view`,
    );
    await afterNextFrame(page, () => page.keyboard.press("W"));
    const back = differingShare(solid, await screenshotPixels(page), opened.panel);
    check(back === 0, `holes_0: after W twice ${(back * 100).toFixed(2)}% of the view differs`);
    await afterNextFrame(page, () => page.click(".vorn-panel input[type=checkbox]"));
    const clicked = differingShare(lines, await screenshotPixels(page), opened.panel);
    check(clicked === 0, `holes_0: the checkbox's wireframe differs from W's by ${clicked}`);
  },
  // Zoomed with the wheel and panned with the right button, in either view, R brings back the
  // view it started at. The pan is long: a view that the terrain fills, in flat colours, changes
  // where the colours meet.
  async reset(browser) {
    const opened = await openChecked(browser, "holes_0");
    const page = opened.page;
    for (const view of ["top", "three-quarter"]) {
      const start = await screenshotPixels(page);
      await page.mouse.move(600, 600);
      await afterNextFrame(page, () => page.mouse.wheel({ deltaY: -400 }));
      await page.mouse.down({ button: "right" });
      await afterNextFrame(page, () => page.mouse.move(800, 700, { steps: 5 }));
      await page.mouse.up({ button: "right" });
      const moved = differingShare(start, await screenshotPixels(page), opened.panel);
      check(moved > 0.2, `holes_0: zoom and pan change only ${moved} of the ${view} view`);
      await afterNextFrame(page, () => page.keyboard.press("r"));
      const back = differingShare(start, await screenshotPixels(page), opened.panel);
      check(back === 0, `holes_0: after R ${(back * 100).toFixed(2)}% of the ${view} view differs`);
      await afterNextFrame(page, () => page.keyboard.press("t"));
    }
  },
  // At start, in the three-quarter view and in the top view, and in views of other shapes, the
  // terrain fills the part of the view that the panel leaves free, with a small margin.
  async framing(browser) {
    const sizes = [
      [1000, 1000],
      [960, 600],
      [1200, 500],
      [500, 900],
    ];
    for (const name of ["hill_0", "holes_0"])
      for (const [width, height] of sizes) {
        const opened = await openPage(browser, join(pages, `${name}.html`), width, height);
        openedPages.push({ name, ...opened });
        const panel = await opened.page.$eval(".vorn-panel", (element) =>
          element.getBoundingClientRect().toJSON(),
        );
        const free = freePart(width, height, panel);
        const shares = [];
        for (const view of ["three-quarter", "top"]) {
          const what = `${name} ${width}x${height} ${view}`;
          shares.push(await checkFills(opened, name, what, free, 0.85));
          await afterNextFrame(opened.page, () => opened.page.keyboard.press("t"));
        }
        const percent = shares.map((share) => `${(share * 100).toFixed(1)}%`);
        console.log(`page_test: ${name} ${width}x${height} fills ${percent.join(" and ")}`);
        await opened.page.close();
      }
  },
  // A terrain without a room: the page shows the background, a panel of noughts, and says why.
  async empty(browser) {
    const opened = await openChecked(browser, "empty_0");
    await checkPanel(opened, "empty_0");
    const image = await screenshotPixels(opened.page);
    const centre = pixelAt(image, image.width / 2, image.height / 2);
    check(near(centre, BACKGROUND, 1), `empty_0: the view shows ${centre}`);
    const message = await opened.page.$eval(".vorn-messages", (list) => list.innerText);
    check(
      message === "No pixel of the picture has a height: the terrain is empty.",
      `empty_0: the page says "${message}"`,
    );
    const hill = await openChecked(browser, "hill_0");
    const none = await hill.page.$eval(".vorn-messages", (list) => list.innerText);
    check(none === "", `hill_0: the page says "${none}"`);
  },
  // The wheel zooms towards the ground under the pointer and stops before it: 60 notches in
  // and then 120 out, in both views, the pointer's spot still shows its colour (not the
  // background past the near or far plane, nor the ground's underside) and the camera stays
  // above the ground; and so does a pinch of two fingers moved far apart about the spot.
  async zoom(browser) {
    const expected = JSON.parse(readFileSync(join(pages, "holes.json"), "utf8"));
    const opened = await openChecked(browser, "holes_0");
    const page = opened.page;
    const part = expected.parts.find((known) => known.column === 160 && known.row === 160);
    const point = terrainPoint(expected.size, expected.height, part.column, part.row);
    const ground = expected.height - 127;
    // Off, so that the far terrain's outlines do not hide its colours.
    const outlines = await page.$$(".vorn-panel input[type=checkbox]");
    await afterNextFrame(page, () => outlines[1].click());
    for (const view of ["top", "three-quarter"]) {
      const at = await project(page, point);
      await page.mouse.move(...at);
      // Five notches a turn of the wheel.
      for (const [notches, deltaY] of [
        [60, -500],
        [120, 500],
      ]) {
        for (let k = 0; k < notches / 5; ++k)
          await afterNextFrame(page, () => page.mouse.wheel({ deltaY }));
        const colour = pixelAt(await screenshotPixels(page), ...at);
        const camera = await page.evaluate(() => window.vornViewer.camera());
        const what = `holes_0: ${notches} notches ${deltaY < 0 ? "in" : "out"} in the ${view} view`;
        check(near(colour, part.colour), `${what}: the pointer's spot shows ${colour}`);
        check(camera[1] > ground, `${what}: the camera is at ${camera}, the ground at ${ground}`);
      }
      await afterNextFrame(page, () => page.keyboard.press("r"));
      await pinchApart(page, await project(page, point));
      const colour = pixelAt(await screenshotPixels(page), ...(await project(page, point)));
      const camera = await page.evaluate(() => window.vornViewer.camera());
      const what = `holes_0: a pinch in the ${view} view`;
      check(near(colour, part.colour), `${what}: the pinched spot shows ${colour}`);
      check(camera[1] > ground, `${what}: the camera is at ${camera}, the ground at ${ground}`);
      await afterNextFrame(page, () => page.keyboard.press("r"));
      await afterNextFrame(page, () => page.keyboard.press("t"));
    }
  },
  // A resize refits the view while the user has not moved it, down to 320 x 240, where the
  // panel starts folded and fits the window unfolded; once the user zoomed, a resize keeps
  // the camera where it is.
  async resize(browser) {
    const opened = await openPage(browser, join(pages, "hill_0.html"), 1000, 1000);
    openedPages.push({ name: "hill_0", ...opened });
    const page = opened.page;
    const panelBox = () =>
      page.$eval(".vorn-panel", (element) => element.getBoundingClientRect().toJSON());
    for (const [width, height] of [
      [600, 400],
      [1200, 700],
      [320, 240],
    ]) {
      await afterNextFrame(page, () => page.setViewport({ width, height }));
      await checkFills(
        opened,
        "hill_0",
        `${width}x${height}`,
        freePart(width, height, await panelBox()),
        0.85,
      );
    }
    const folded = await panelBox();
    check(
      folded.bottom < 60,
      `hill_0: at 320x240 the panel is not folded: ${JSON.stringify(folded)}`,
    );
    await afterNextFrame(page, () => page.click(".vorn-fold"));
    const unfolded = await panelBox();
    check(
      unfolded.bottom > folded.bottom && unfolded.bottom <= 240 && unfolded.right <= 320,
      `hill_0: unfolded at 320x240 the panel lies at ${JSON.stringify(unfolded)}`,
    );
    await afterNextFrame(page, () => page.click(".vorn-fold"));
    await afterNextFrame(page, () => page.setViewport({ width: 800, height: 800 }));
    await page.mouse.move(400, 400);
    await afterNextFrame(page, () => page.mouse.wheel({ deltaY: -100 }));
    const camera = () => page.evaluate(() => window.vornViewer.camera());
    const before = await camera();
    await afterNextFrame(page, () => page.setViewport({ width: 1000, height: 700 }));
    const after = await camera();
    check(
      JSON.stringify(before) === JSON.stringify(after),
      `hill_0: after a zoom a resize moved the camera from ${before} to ${after}`,
    );
  },
  // A double-click on the ground makes it the orbit's centre: the view turns to it, and it
  // shows in the middle of the part of the view that the panel leaves free.
  async orbit(browser) {
    const expected = JSON.parse(readFileSync(join(pages, "holes.json"), "utf8"));
    const opened = await openChecked(browser, "holes_0");
    const page = opened.page;
    await afterNextFrame(page, () => page.keyboard.press("t"));
    const part = expected.parts.find((known) => known.column === 224 && known.row === 224);
    const point = terrainPoint(expected.size, expected.height, part.column, part.row);
    const at = await project(page, point);
    await afterNextFrame(page, () => page.mouse.click(...at, { clickCount: 2 }));
    const panel = await page.$eval(".vorn-panel", (element) =>
      element.getBoundingClientRect().toJSON(),
    );
    const free = freePart(1000, 1000, panel);
    const middle = [(free.left + free.right) / 2, (free.top + free.bottom) / 2];
    const now = await project(page, point);
    check(
      Math.hypot(now[0] - middle[0], now[1] - middle[1]) < 2,
      `holes_0: after a double-click at ${at} the point shows at ${now}, not ${middle}`,
    );
  },
  // A lost graphics context: the page says so, and draws the same view again once the
  // browser restores it.
  async context(browser) {
    const opened = await openChecked(browser, "holes_0");
    const page = opened.page;
    const before = await screenshotPixels(page);
    const message = () => page.$eval(".vorn-messages", (list) => list.innerText);
    await page.evaluate(() => {
      const canvas = document.querySelector(".vorn-viewer canvas");
      window.vornContext = canvas.getContext("webgl2").getExtension("WEBGL_lose_context");
      window.vornContext.loseContext();
    });
    await page.waitForFunction(() => document.querySelector(".vorn-messages").innerText !== "");
    const lost = await message();
    check(/context was lost/.test(lost), `holes_0: with the context lost the page says "${lost}"`);
    await afterNextFrame(page, () => page.evaluate(() => window.vornContext.restoreContext()));
    const restored = await message();
    check(restored === "", `holes_0: restored, the page still says "${restored}"`);
    const share = differingShare(before, await screenshotPixels(page), opened.panel);
    check(share < 0.0001, `holes_0: restored, ${(share * 100).toFixed(2)}% of the view differs`);
  },
  // A page saved with all the browser shows (its canvas, panel and marks in the document)
  // opens once, working: one viewer, the same view, the keys at work.
  async resaved(browser) {
    const original = await openChecked(browser, "holes_0");
    const count = (selector) => document.querySelectorAll(selector).length;
    const selectors = [".vorn-viewer", ".vorn-panel", "canvas", "style"];
    const counts = [];
    for (const selector of selectors) counts.push(await original.page.evaluate(count, selector));
    // Taken now: a page that another one hides draws no frame.
    const shown = await screenshotPixels(original.page);
    writeFileSync(join(pages, "resaved_0.html"), await original.page.content(), "utf8");
    const opened = await openPage(browser, join(pages, "resaved_0.html"));
    openedPages.push({ name: "resaved_0", ...opened });
    const page = opened.page;
    const title = await page.title();
    check(title === "holes_0.glb", `resaved_0: the title is "${title}"`);
    await afterNextFrame(page, () => page.keyboard.press("t"));
    for (const [k, selector] of selectors.entries()) {
      const saved = await page.evaluate(count, selector);
      check(saved === counts[k], `resaved_0: ${saved} of ${selector}, not ${counts[k]}`);
    }
    const view = await screenshotPixels(page);
    const share = differingShare(shown, view, original.panel);
    check(share < 0.0001, `resaved_0: ${(share * 100).toFixed(2)}% of the view differs`);
    await afterNextFrame(page, () => page.keyboard.press("w"));
    const wireframe = differingShare(view, await screenshotPixels(page), original.panel);
    check(wireframe > 0.2, `resaved_0: the wireframe changes ${(wireframe * 100).toFixed(2)}%`);
  },
  // The panel's downloads: the .glb the page holds, byte for byte, and a PNG of the view.
  async downloads(browser) {
    const folder = mkdtempSync(join(tmpdir(), "vorn-downloads-"));
    try {
      const opened = await openChecked(browser, "holes_0");
      const page = opened.page;
      const session = await page.createCDPSession();
      await session.send("Browser.setDownloadBehavior", {
        behavior: "allow",
        downloadPath: folder,
        eventsEnabled: true,
      });
      const downloaded = async (button, name) => {
        const done = new Promise((resolve) =>
          session.on("Browser.downloadProgress", (event) => {
            if (event.state !== "inProgress") resolve(event.state);
          }),
        );
        const [element] = await page.$$(`xpath/.//button[text()="${button}"]`);
        await element.click();
        const state = await done;
        check(state === "completed", `holes_0: the download of ${name} ended ${state}`);
        return readFileSync(join(folder, name));
      };
      const glb = await downloaded("download .glb", "holes_0.glb");
      check(
        glb.equals(readFileSync(join(pages, "holes_0.glb"))),
        `holes_0: the downloaded .glb differs from holes_0.glb (${glb.length} bytes)`,
      );
      const png = PNG.sync.read(await downloaded("save PNG", "holes_0.png"));
      const view = await screenshotPixels(page);
      check(
        png.width === view.width && png.height === view.height,
        `holes_0: the PNG is ${png.width} x ${png.height}`,
      );
      // The same but for the marks over the view (compass, scale bar), which the PNG leaves out.
      const share = differingShare(png, view, opened.panel);
      check(share < 0.01, `holes_0: ${(share * 100).toFixed(2)}% of the PNG differs from the view`);
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  },
  // F shows the viewer on the whole screen, and again leaves it.
  async fullscreen(browser) {
    const opened = await openChecked(browser, "holes_0");
    const page = opened.page;
    const shown = () => page.evaluate(() => document.fullscreenElement?.className || "");
    await page.keyboard.press("f");
    await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 });
    check((await shown()) === "vorn-viewer", `holes_0: F shows "${await shown()}" fullscreen`);
    await page.keyboard.press("F");
    await page.waitForFunction(() => document.fullscreenElement === null, { timeout: 5000 });
  },
  // A .glb dropped onto the page replaces the terrain, framed as at start.
  async drop(browser) {
    const expected = JSON.parse(readFileSync(join(pages, "holes.json"), "utf8"));
    const opened = await openChecked(browser, "hill_0");
    const bytes = readFileSync(join(pages, "holes_0.glb")).toString("base64");
    await opened.page.evaluate((base64) => {
      const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const transfer = new DataTransfer();
      transfer.items.add(new File([data], "holes_0.glb"));
      const target = document.querySelector(".vorn-viewer canvas");
      for (const type of ["dragover", "drop"])
        target.dispatchEvent(
          new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true }),
        );
    }, bytes);
    await opened.page.waitForFunction(() => document.title === "holes_0.glb");
    await checkPanel(opened, "holes_0");
    await checkPicture(opened, "holes_0", expected);
  },
  // The three-quarter view starts from the side from which the holes can be seen: the hill's
  // pond, in its slope, shows as a hole, not hidden behind the peak.
  async start(browser) {
    const opened = await openPage(browser, join(pages, "hill_0.html"));
    openedPages.push({ name: "hill_0", ...opened });
    const image = await screenshotPixels(opened.page);
    const pond = pixelAt(image, ...(await project(opened.page, terrainPoint(32, 60, 9.6, 9.6))));
    check(near(pond, BACKGROUND, 1), `hill_0: in the three-quarter view the pond shows ${pond}`);
  },
  // The scale bar is as long on the screen as the length it names in the file's units, in the
  // top view as it starts and zoomed in.
  async scale(browser) {
    const opened = await openChecked(browser, "holes_0");
    const page = opened.page;
    for (const zoom of ["at start", "zoomed in"]) {
      const bar = await page.$eval(".vorn-scale", (scale) => ({
        label: scale.querySelector("span").textContent,
        width: parseFloat(scale.querySelector("div").style.width),
      }));
      const length = Number(bar.label.replace(/ units$/, ""));
      const [from, to] = [await project(page, [0, 73, 0]), await project(page, [length, 73, 0])];
      check(
        /^[125]0*( units)$|^0\.0*[125] units$/.test(bar.label) &&
          Math.abs(to[0] - from[0] - bar.width) < 1,
        `holes_0 ${zoom}: the scale bar reads "${bar.label}" over ${bar.width} px, which span ${to[0] - from[0]} px`,
      );
      await page.mouse.move(500, 500);
      await afterNextFrame(page, () => page.mouse.wheel({ deltaY: -300 }));
    }
  },
  // The height control stretches the view only: the picture changes, the panel's extent and
  // the readout's alpha stay the file's.
  async exaggeration(browser) {
    const opened = await openChecked(browser, "pyramid_0");
    const page = opened.page;
    await afterNextFrame(page, () => page.keyboard.press("t"));
    const { used } = readTerrain("pyramid_0");
    // A sample on the left face, four from the top.
    const [minX, minZ] = [0, 2].map((axis) => Math.min(...used.map((vertex) => vertex[axis])));
    const [x, z] = [minX + SCALE * 12, minZ + SCALE * 16];
    const sample = used.find((vertex) => vertex[0] === x && vertex[2] === z);
    const facts = () => page.$eval(".vorn-facts", (table) => table.textContent);
    const [before, flat] = [await facts(), await screenshotPixels(page)];
    await afterNextFrame(page, () =>
      page.$$eval(".vorn-panel input[type=range]", (inputs) => {
        inputs[1].value = "4";
        inputs[1].dispatchEvent(new Event("input"));
      }),
    );
    const share = differingShare(flat, await screenshotPixels(page), opened.panel);
    check(share > 0.05, `pyramid_0: four times the height changes ${(share * 100).toFixed(2)}%`);
    check((await facts()) === before, `pyramid_0: the panel reads ${await facts()}, not ${before}`);
    await pointAt(page, [x, sample[1] * 4, z]);
    const read = await readout(page);
    check(
      read.alpha === String(sample[1] + 127) && read.y === String(sample[1]),
      `pyramid_0: at four times the height ${sample} reads ${JSON.stringify(read)}`,
    );
  },
  // The light shows relief: in the top view from the upper left, so that of a pyramid's faces
  // the left and the upper are lit and the right and the lower are in shade, and the other way
  // round with the sun turned half round; in the three-quarter view from the camera's left.
  async light(browser) {
    const opened = await openChecked(browser, "pyramid_0");
    const page = opened.page;
    const { used } = readTerrain("pyramid_0");
    const [minX, minZ] = [0, 2].map((axis) => Math.min(...used.map((vertex) => vertex[axis])));
    const middle = 16;
    // The face's brightness eight samples from the middle, towards (dx, dz), as the view shows.
    const brightness = async (image, dx, dz) => {
      const [x, z] = [minX + SCALE * (middle + 8 * dx), minZ + SCALE * (middle + 8 * dz)];
      const colour = pixelAt(image, ...(await project(page, [x, 220 - 5 * 8 - 127, z])));
      return colour[0] + colour[1] + colour[2];
    };
    const faces = async () => {
      const image = await screenshotPixels(page);
      return {
        left: await brightness(image, -1, 0),
        right: await brightness(image, 1, 0),
        up: await brightness(image, 0, -1),
        down: await brightness(image, 0, 1),
      };
    };
    const top = await faces();
    check(
      top.left > top.right + 30 && top.up > top.down + 30,
      `pyramid_0: in the top view the faces read ${JSON.stringify(top)}`,
    );
    await afterNextFrame(page, () =>
      page.$eval(".vorn-panel input[type=range]", (input) => {
        input.value = "180";
        input.dispatchEvent(new Event("input"));
      }),
    );
    const turned = await faces();
    check(
      turned.left + 30 < turned.right && turned.up + 30 < turned.down,
      `pyramid_0: with the sun turned the faces read ${JSON.stringify(turned)}`,
    );
    await afterNextFrame(page, () =>
      page.$eval(".vorn-panel input[type=range]", (input) => {
        input.value = "0";
        input.dispatchEvent(new Event("input"));
      }),
    );
    await afterNextFrame(page, () => page.keyboard.press("t"));
    const side = await faces();
    check(
      side.left > side.right + 30,
      `pyramid_0: in the three-quarter view the faces read ${JSON.stringify(side)}`,
    );
  },
  // The readout names the sample nearest the pointer: its column and row, as an image editor
  // counts them when the scene's extras say where the picture lies, else from the terrain's
  // first sample (the picture's bottom-left for vorn-terrain's files), and its alpha, at known
  // pixels of a picture whose every pixel has an alpha of its own. The pointer is a third of a
  // sample off, towards the middle, so that it is inside the terrain and the nearest sample
  // must be found.
  async readout(browser) {
    const ramp = JSON.parse(readFileSync(join(pages, "ramp.json"), "utf8"));
    const { used } = readTerrain("ramp_0");
    const [minX, minZ] = [0, 2].map((axis) => Math.min(...used.map((vertex) => vertex[axis])));
    const last = ramp.height - 1;
    // Its one room, as the .obj file names it.
    const room = readFileSync(join(pages, "ramp_0.obj"), "latin1").match(/^o (\S+)/m)[1];
    // The stored rows start at the picture's bottom: z = minZ + SCALE * (last - row).
    const picture = {
      width: ramp.width,
      height: ramp.height,
      origin: [-minX / SCALE, last + minZ / SCALE],
      step: [SCALE, -SCALE],
    };
    derivedPage("ramp_0", "ramp_picture_0", (glb) => withPicture(glb, picture));
    const cases = [
      { name: "ramp_0", row: (row) => last - row },
      { name: "ramp_picture_0", row: (row) => row },
    ];
    for (const { name, row } of cases) {
      const opened = await openChecked(browser, name);
      const middle = [minX + (SCALE * ramp.width) / 2, minZ + (SCALE * ramp.height) / 2];
      for (const sample of ramp.samples) {
        const [x, y, z] = [
          minX + SCALE * sample.column,
          sample.alpha - 127,
          minZ + SCALE * (last - sample.row),
        ];
        const off = (value, towards) => value + (Math.sign(towards - value) * SCALE) / 3;
        await pointAt(opened.page, [off(x, middle[0]), y, off(z, middle[1])]);
        const read = await readout(opened.page);
        const expected = {
          column: String(sample.column),
          row: String(row(sample.row)),
          alpha: String(sample.alpha),
          room,
          x: String(x),
          z: String(z),
          y: String(y),
        };
        check(
          JSON.stringify(read) === JSON.stringify(expected),
          `${name}: at pixel ${sample.column},${sample.row} the readout is ${JSON.stringify(read)}, not ${JSON.stringify(expected)}`,
        );
      }
      await opened.page.mouse.move(1, 999);
      await pointAt(opened.page, [minX - 4 * SCALE, 0, minZ - 4 * SCALE]);
      const away = await readout(opened.page);
      check(
        away.column === "\u2014",
        `${name}: off the terrain the readout is ${JSON.stringify(away)}`,
      );
    }
  },
};

if (!CASES[caseName]) {
  console.error(`usage: node page_test.mjs {${Object.keys(CASES).join(",")}} PAGES_DIRECTORY`);
  process.exit(2);
}
const { browser, close } = await launchBrowser();
try {
  await CASES[caseName](browser);
  checkRequestsAndErrors();
} catch (error) {
  failures.push(`${caseName}: ${error.stack || error}`);
} finally {
  await close();
}
for (const failure of failures) console.error(`page_test: ${failure}`);
console.log(`page_test: ${caseName}: ${failures.length === 0 ? "passed" : "FAILED"}`);
process.exit(failures.length === 0 ? 0 : 1);
