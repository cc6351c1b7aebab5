// The readout: which sample of the picture a point of the terrain is, as an image editor
// counts the picture's pixels, and its alpha byte.
//
// A converter that read the picture itself says where the picture lies in the scene's extras,
// `picture`: { width, height, origin: [ox, oy], step: [sx, sz] }, meaning that the sample at
// column c and row r (from the picture's top-left pixel) lies at x = sx * (c - ox),
// z = sz * (r - oy), and that its alpha byte is y + 127. A terrain without them (read from an
// .obj file) tells only its samples' spacing: its columns and rows are counted from its first
// sample (its least x and z), one step of the smallest spacing of its x values apart.

// The picture's grid of `picture` (the scene's extras' record, or undefined) for a terrain of
// vertices `points` (Vector3s, in the file's units): { origin, step, size, fromPicture },
// size [width, height] when the picture's is known, else null.
export function pictureGrid(picture, points) {
  if (isPictureRecord(picture))
    return {
      origin: picture.origin,
      step: picture.step,
      size: [picture.width, picture.height],
      fromPicture: true,
    };
  const step = smallestSpacing(points.map((point) => point.x));
  let [minX, minZ] = [Infinity, Infinity];
  for (const point of points) {
    minX = Math.min(minX, point.x);
    minZ = Math.min(minZ, point.z);
  }
  if (points.length === 0) [minX, minZ] = [0, 0];
  return {
    origin: [-minX / step, -minZ / step],
    step: [step, step],
    size: null,
    fromPicture: false,
  };
}

// Whether `picture` is a whole extras record (see the top of this file).
function isPictureRecord(picture) {
  const pair = (value) =>
    Array.isArray(value) && value.length === 2 && value.every((v) => Number.isFinite(v));
  return (
    typeof picture === "object" &&
    picture !== null &&
    Number.isFinite(picture.width) &&
    Number.isFinite(picture.height) &&
    pair(picture.origin) &&
    pair(picture.step) &&
    picture.step[0] !== 0 &&
    picture.step[1] !== 0
  );
}

// The smallest difference between two distinct values of `values` (beyond rounding), 1 when
// they have fewer than two.
function smallestSpacing(values) {
  const sorted = [...new Set(values)].sort((a, b) => a - b);
  const span = sorted.length > 1 ? sorted[sorted.length - 1] - sorted[0] : 0;
  let smallest = Infinity;
  for (let k = 1; k < sorted.length; ++k) {
    const gap = sorted[k] - sorted[k - 1];
    if (gap > span * 1e-6) smallest = Math.min(smallest, gap);
  }
  return Number.isFinite(smallest) ? smallest : 1;
}

// The sample nearest the point (x, z) of the ground (in the file's units) on `grid`:
// { column, row, x, z }, x and z where the sample lies.
export function nearestSample(grid, x, z) {
  const column = Math.round(x / grid.step[0] + grid.origin[0]);
  const row = Math.round(z / grid.step[1] + grid.origin[1]);
  return {
    column,
    row,
    x: grid.step[0] * (column - grid.origin[0]),
    z: grid.step[1] * (row - grid.origin[1]),
  };
}

// The alpha byte that height `y` (in the file's units) stands for, rounded.
export function alphaOf(y) {
  return Math.round(y + 127);
}
