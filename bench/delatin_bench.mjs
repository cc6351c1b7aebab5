// delatin on the heights that the converter reads from geometry files of one room.
//
//   node bench/delatin_bench.mjs [--repeats N] FILE.obj|FILE.heights...
//
// Per file the heights are the y values of its v lines in order (y = alpha - 127), on the grid
// of the file's samples (a sample row is the vertices of one z), as one Float64Array. A
// .heights file (bench/height_pictures.py writes them beside its pictures) holds the columns
// and rows as two little-endian 32-bit words, then one alpha byte per sample, rows in order. Per file
// and maximum error (1, then 0.5) a round builds a new Delatin over the heights and runs it to
// the error; the time is the best of N rounds (default 5, after one round to warm up), in
// process, reading the file excluded. Prints one tab-separated line per file and error:
//   FILE  MAX_ERROR  TRIANGLES  SECONDS  WORST_ERROR
// WORST_ERROR is delatin's own figure for its mesh.
import Delatin from 'delatin';
import { readFileSync } from 'node:fs';

const MAX_ERRORS = [1, 0.5];

// The heights of a .heights file and its columns and rows.
function readHeights(path) {
    const bytes = readFileSync(path);
    const columns = bytes.readUInt32LE(0), rows = bytes.readUInt32LE(4);
    const heights = new Float64Array(columns * rows);
    for (let k = 0; k < heights.length; k++) heights[k] = bytes[8 + k] - 127;
    return { heights, columns, rows };
}

// The heights and the columns of the one room of `path`; exits when the file has another room.
function readGrid(path) {
    if (path.endsWith('.heights')) return readHeights(path);
    const heights = [];
    let firstZ = null, columns = 0, rooms = 0;
    for (const line of readFileSync(path, 'latin1').split('\n')) {
        if (line.startsWith('o ')) rooms++;
        if (!line.startsWith('v ')) continue;
        const [, , y, z] = line.trim().split(/ +/).map(Number);
        if (firstZ === null) firstZ = z;
        if (z === firstZ && columns === heights.length) columns++;
        heights.push(y);
    }
    if (rooms !== 1 || columns === 0 || heights.length % columns !== 0) {
        console.error(`delatin_bench: ${path}: not one room of a full grid of samples`);
        process.exit(1);
    }
    return { heights: Float64Array.from(heights), columns, rows: heights.length / columns };
}

function measure(path, grid, maxError, repeats) {
    let best = Infinity, mesh = null;
    for (let round = 0; round <= repeats; round++) {
        const start = process.hrtime.bigint();
        mesh = new Delatin(grid.heights, grid.columns, grid.rows);
        mesh.run(maxError);
        const seconds = Number(process.hrtime.bigint() - start) / 1e9;
        if (round > 0) best = Math.min(best, seconds);
    }
    const triangles = mesh.triangles.length / 3;
    console.log([path, maxError, triangles, best.toFixed(6), mesh.getMaxError().toFixed(6)]
        .join('\t'));
}

let repeats = 5;
const files = [];
for (let k = 2; k < process.argv.length; k++) {
    if (process.argv[k] === '--repeats' && k + 1 < process.argv.length)
        repeats = Math.max(1, Number(process.argv[++k]) || 1);
    else
        files.push(process.argv[k]);
}
if (files.length === 0) {
    console.error('usage: node bench/delatin_bench.mjs [--repeats N] FILE.obj|FILE.heights...');
    process.exit(2);
}
for (const path of files) {
    const grid = readGrid(path);
    for (const maxError of MAX_ERRORS) measure(path, grid, maxError, repeats);
}
