// Sizes of .glb files for the size benchmark (bench/size.sh):
//   node size_report.mjs MAP FORM SAMPLES FILE.glb [FILE.html]
// prints one tab-separated line: MAP, FORM, the file's bytes, its triangles, its geometry
// bytes (the binary chunk but the pictures), geometry bytes and bits a triangle, the JSON
// chunk's bytes, the pictures' bytes, the selection estimate in bits a triangle
// (log2 C(SAMPLES, K) / triangles, K the vertices kept) and the page's bytes ("-" without).
import { readFileSync, statSync } from "node:fs";

const [map, form, samples, path, page] = process.argv.slice(2);
const glb = readFileSync(path);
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
// log2 C(n, k) by lgamma: Stirling's series is plenty for these counts.
function log2Factorial(n) {
  if (n < 2) return 0;
  return (n * Math.log(n) - n + 0.5 * Math.log(2 * Math.PI * n) + 1 / (12 * n)) / Math.LN2;
}
const n = Number(samples);
const k = Math.min(vertices, n);
const selection = (log2Factorial(n) - log2Factorial(k) - log2Factorial(n - k)) / triangles;
const geometry = binary - pictures;
console.log(
  [
    map,
    form,
    glb.length,
    triangles,
    geometry,
    (geometry / triangles).toFixed(2),
    ((8 * geometry) / triangles).toFixed(1),
    jsonLength,
    pictures,
    selection.toFixed(1),
    page ? statSync(page).size : "-",
  ].join("\t"),
);
