// Sizes of .glb files for the size benchmark (bench/size.sh):
//   node size_report.mjs MAP FORM SAMPLES FILE.glb [FILE.html|-] [REFERENCE.glb]
// prints one tab-separated line: MAP, FORM, the file's bytes, its triangles, its geometry
// bytes (the binary chunk but the pictures), geometry bytes and bits a triangle, the JSON
// chunk's bytes, its share of the file and its bytes a room (a node), the pictures' bytes, the selection estimate in bits a triangle
// (log2 C(SAMPLES, K) / triangles, K the vertices kept), the bits a triangle over that
// estimate ("-" when it is 0: every sample kept), the page's bytes ("-" without), and against
// REFERENCE (the same triangles written by another tool) the ratio of geometry bytes and of
// whole files ("-" without).
import { readFileSync, statSync } from "node:fs";

const [map, form, samples, path, page, reference] = process.argv.slice(2);

// The whole bytes, geometry bytes, triangles and vertices of the .glb at `file`.
function measure(file) {
  const glb = readFileSync(file);
  const jsonLength = glb.readUInt32LE(12);
  const json = JSON.parse(glb.subarray(20, 20 + jsonLength).toString("utf8"));
  const binary = glb.length > 28 + jsonLength ? glb.readUInt32LE(20 + jsonLength) : 0;
  let pictures = 0;
  for (const image of json.images || []) pictures += json.bufferViews[image.bufferView].byteLength;
  let triangles = 0;
  let vertices = 0;
  for (const mesh of json.meshes || [])
    for (const primitive of mesh.primitives) {
      triangles += json.accessors[primitive.indices].count / 3;
      vertices += json.accessors[primitive.attributes.POSITION].count;
    }
  const rooms = (json.nodes || []).length;
  return { bytes: glb.length, jsonLength, pictures, geometry: binary - pictures, triangles, vertices, rooms };
}

const { bytes, jsonLength, pictures, geometry, triangles, vertices, rooms } = measure(path);
const other = reference ? measure(reference) : null;
// log2 C(n, k) by lgamma: Stirling's series is plenty for these counts.
function log2Factorial(n) {
  if (n < 2) return 0;
  return (n * Math.log(n) - n + 0.5 * Math.log(2 * Math.PI * n) + 1 / (12 * n)) / Math.LN2;
}
const n = Number(samples);
const k = Math.min(vertices, n);
const selection = (log2Factorial(n) - log2Factorial(k) - log2Factorial(n - k)) / triangles;
const bits = (8 * geometry) / triangles;
console.log(
  [
    map,
    form,
    bytes,
    triangles,
    geometry,
    (geometry / triangles).toFixed(2),
    bits.toFixed(1),
    jsonLength,
    `${((100 * jsonLength) / bytes).toFixed(1)}%`,
    rooms ? Math.round(jsonLength / rooms) : "-",
    pictures,
    selection.toFixed(1),
    selection >= 0.05 ? (bits / selection).toFixed(1) : "-",
    page && page !== "-" ? statSync(page).size : "-",
    other ? (geometry / other.geometry).toFixed(2) : "-",
    other ? (bytes / other.bytes).toFixed(2) : "-",
  ].join("\t"),
);
