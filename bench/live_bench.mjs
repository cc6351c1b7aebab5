// Times vorn-terrain-gltf --watch from a save to the live page's new frame in the browser of the
// browser tests: 50 saves alternating two inputs, each timed from the moment before the save
// to the frame after the page showed the new terrain:
//   node live_bench.mjs SCRIPTS_DIR VORN_TERRAIN_GLTF DIR A B [OPTION]...
// SCRIPTS_DIR is the build's tests/browser/scripts; A and B (two .obj files, or two pictures of
// one image) are in DIR, and the input DIR/live.EXT, EXT that of A, is written from them (the
// options go to the converter).
import { readFileSync, writeFileSync } from "node:fs";
import { extname, join } from "node:path";
import { pathToFileURL } from "node:url";

const SAVES = 50;
const LIMIT = 250; // ms, for the median
const [scripts, gltf, dir, a, b, ...options] = process.argv.slice(2);
const load = (name) => import(pathToFileURL(join(scripts, name)).href);
const { launchBrowser } = await load("browser.mjs");
const { openLivePage, startWatch, waitForShown } = await load("live.mjs");

const terrains = [a, b].map((name) => readFileSync(join(dir, name)));
const live = join(dir, `live${extname(a)}`);
writeFileSync(live, terrains[0]);
const watch = await startWatch(gltf, dir, [...options, live]);
const { browser, close } = await launchBrowser();
let status = 0;
try {
  const { page } = await openLivePage(browser, watch.url);
  // A picture's terrain starts at the version the board gives a new terrain.
  const first = Number((await page.evaluate(() => document.body.dataset.liveShown)).split(":")[1]);
  const times = [];
  const announced = []; // from the save to the event that announced its terrain
  const fetched = []; // from that event to the terrain's bytes in the page
  const drawn = []; // from the bytes to the frame
  for (let save = 1; save <= SAVES; ++save) {
    const start = performance.timeOrigin + performance.now();
    writeFileSync(live, terrains[save % 2]);
    if (!(await waitForShown(page, 0, first + save))) throw new Error(`save ${save} was not shown`);
    const [shown, event, bytes] = await page.evaluate(() => [
      Number(document.body.dataset.liveShownAt),
      Number(document.body.dataset.liveAnnouncedAt),
      Number(document.body.dataset.liveFetchedAt),
    ]);
    times.push(shown - start);
    announced.push(event - start);
    fetched.push(bytes - event);
    drawn.push(shown - bytes);
  }
  const median = (values) => values.sort((x, y) => x - y)[Math.floor(values.length / 2)];
  console.log(
    `medians: save to the event that announces it ${median(announced).toFixed(0)} ms, ` +
      `to the terrain's bytes in the page ${median(fetched).toFixed(0)} ms more, ` +
      `to its frame ${median(drawn).toFixed(0)} ms more`,
  );
  const total = median(times);
  const verdict = total <= LIMIT ? "within" : "OVER";
  console.log(
    `save to the page's new frame: median ${total.toFixed(0)} ms, worst ` +
      `${times[times.length - 1].toFixed(0)} ms, best ${times[0].toFixed(0)} ms ` +
      `(${SAVES} saves), median ${verdict} ${LIMIT} ms`,
  );
  if (total > LIMIT) status = 1;
} finally {
  await close();
  await watch.stop();
}
process.exit(status);
