// Normals for meshes whose file carries none: each vertex gets the area-weighted sum of the
// normals of every triangle around its position, in whichever room the triangle lies, so that
// the shading runs on across room edges, where neighbouring rooms repeat the edge samples.
import { BufferAttribute } from "three";

// A key for a position that equal positions share.
function positionKey(array, k) {
  return `${array[3 * k]},${array[3 * k + 1]},${array[3 * k + 2]}`;
}

// Adds the area-weighted normals of the triangles of `geometry` into `sums` (key -> [x, y, z]).
function addTriangleNormals(geometry, sums) {
  const position = geometry.attributes.position.array;
  const index = geometry.index ? geometry.index.array : null;
  const count = index ? index.length : position.length / 3;
  const corner = (k) => (index ? index[k] : k);
  for (let t = 0; t + 2 < count; t += 3) {
    const a = corner(t);
    const b = corner(t + 1);
    const c = corner(t + 2);
    const ux = position[3 * b] - position[3 * a];
    const uy = position[3 * b + 1] - position[3 * a + 1];
    const uz = position[3 * b + 2] - position[3 * a + 2];
    const vx = position[3 * c] - position[3 * a];
    const vy = position[3 * c + 1] - position[3 * a + 1];
    const vz = position[3 * c + 2] - position[3 * a + 2];
    // The cross product's length is twice the area: the weight comes with it.
    const n = [uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx];
    for (const v of [a, b, c]) {
      const key = positionKey(position, v);
      const sum = sums.get(key);
      if (sum) {
        sum[0] += n[0];
        sum[1] += n[1];
        sum[2] += n[2];
      } else {
        sums.set(key, [...n]);
      }
    }
  }
}

// Gives every mesh of `meshes` that has no normal attribute one, welded by position across
// all of `meshes`. Meshes that have normals keep them and do not take part.
// Precondition: the meshes' positions are in one frame (the terrain's nodes carry no
// transform).
export function computeMissingNormals(meshes) {
  const missing = meshes.filter((mesh) => !mesh.geometry.attributes.normal);
  const sums = new Map();
  for (const mesh of missing) addTriangleNormals(mesh.geometry, sums);
  for (const mesh of missing) {
    const position = mesh.geometry.attributes.position.array;
    const normals = new Float32Array(position.length);
    for (let v = 0; v < position.length / 3; ++v) {
      const sum = sums.get(positionKey(position, v)) || [0, 1, 0];
      const length = Math.hypot(sum[0], sum[1], sum[2]) || 1;
      normals[3 * v] = sum[0] / length;
      normals[3 * v + 1] = sum[1] / length;
      normals[3 * v + 2] = sum[2] / length;
    }
    mesh.geometry.setAttribute("normal", new BufferAttribute(normals, 3));
  }
}
