// The geometry of a .glb by stream, for the size benchmark (bench/size.sh):
//   node stream_sizes.mjs MAP FORM FILE.glb
// prints one tab-separated line: MAP, FORM, then per stream (the attribute a buffer view holds,
// or "indices"), in the order of the views, its name, the EXT_meshopt_compression filter when
// it has one, and its bytes a triangle (the encoded bytes when compressed).
import { readFileSync } from "node:fs";

const [map, form, path] = process.argv.slice(2);
const glb = readFileSync(path);
const jsonLength = glb.readUInt32LE(12);
const json = JSON.parse(glb.subarray(20, 20 + jsonLength).toString("utf8"));
const names = new Map();
let triangles = 0;
for (const mesh of json.meshes || [])
  for (const primitive of mesh.primitives) {
    triangles += json.accessors[primitive.indices].count / 3;
    for (const [name, accessor] of Object.entries(primitive.attributes))
      names.set(json.accessors[accessor].bufferView, name);
    names.set(json.accessors[primitive.indices].bufferView, "indices");
  }
const bytes = new Map();
(json.bufferViews || []).forEach((view, k) => {
  if (!names.has(k)) return;
  const compressed = view.extensions?.EXT_meshopt_compression;
  const name = names.get(k) + (compressed?.filter ? ` (${compressed.filter.toLowerCase()})` : "");
  bytes.set(name, (bytes.get(name) || 0) + (compressed ? compressed.byteLength : view.byteLength));
});
const fields = [map, form];
for (const [name, sum] of bytes) fields.push(`${name} ${(sum / Math.max(triangles, 1)).toFixed(2)}`);
console.log(fields.join("\t"));
