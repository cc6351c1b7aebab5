// The live page of vorn-terrain-gltf --watch in a real browser, as a designer uses it:
//   node live_test.mjs VORN_TERRAIN_GLTF PAGES_DIRECTORY
// 20 saves of one .obj alternating two terrains of PAGES_DIRECTORY (hill_0, the example, and
// holes_0), every other one by a rename, with a broken save in the middle. The page shows
// each new terrain without a reload and with the camera where the user put it; the broken save
// shows the converter's message over the last good terrain, and the next good save clears it.
// Beside it, the example icon (two images, two terrains of the picker): saved with one image,
// the picker follows and shows the one left; a broken save shows its message over it.
// Prints what is wrong and exits 1 when a check fails.
import {
  copyFileSync,
  mkdtempSync,
  readFileSync,
  renameSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchBrowser, screenshotPixels } from "./browser.mjs";
import { openLivePage, startWatch, waitForShown } from "./live.mjs";

const [gltf, pages] = process.argv.slice(2);
const failures = [];
function check(ok, what) {
  if (!ok) failures.push(what);
}

// The share of pixels that differ by more than 8 in a channel between two screenshots.
function differingShare(a, b) {
  let differing = 0;
  for (let k = 0; k < a.data.length; k += 4)
    for (let c = 0; c < 3; ++c)
      if (Math.abs(a.data[k + c] - b.data[k + c]) > 8) {
        ++differing;
        break;
      }
  return differing / (a.width * a.height);
}

const dir = mkdtempSync(join(tmpdir(), "vorn-live-"));
const terrains = ["hill_0", "holes_0"].map((name) => {
  copyFileSync(join(pages, `${name}.mtl`), join(dir, `${name}.mtl`));
  return readFileSync(join(pages, `${name}.obj`));
});
const live = join(dir, "live.obj");
// Saves terrain `which` (0 or 1) as live.obj: in place, or by a rename as many editors do.
function save(which, byRename) {
  if (!byRename) return writeFileSync(live, terrains[which]);
  writeFileSync(`${live}.new`, terrains[which]);
  renameSync(`${live}.new`, live);
}
save(0, false);
const icon = readFileSync(join(pages, "hill.ico"));
// The icon with only its first image: its directory says one image, which stays where it was.
const oneImage = Buffer.from(icon);
oneImage.writeUInt16LE(1, 4);
writeFileSync(join(dir, "live.ico"), icon);

const watch = await startWatch(gltf, dir, ["live.obj", "live.ico"]);
const { browser, close } = await launchBrowser();
try {
  const { page, requests, errors } = await openLivePage(browser, watch.url);
  // The user's own view: zoomed in a little and turned.
  await page.mouse.move(400, 300);
  await page.mouse.wheel({ deltaY: -200 });
  await page.mouse.down();
  await page.mouse.move(460, 280, { steps: 5 });
  await page.mouse.up();
  await new Promise((resolve) => setTimeout(resolve, 300));
  const camera = () => page.evaluate(() => window.vornViewer.project(0, 0, 0));
  const userView = await camera();
  // The page's message over the view, null when there is none.
  const message = () =>
    page.evaluate(() => {
      const line = document.querySelector('.vorn-messages p[data-key="page"]');
      return line ? line.textContent : null;
    });
  // Waits for the message of a broken save and checks that it begins with `start`; returns it.
  const expectMessage = async (start) => {
    await page
      .waitForFunction(() => document.querySelector('.vorn-messages p[data-key="page"]'), {
        timeout: 10000,
      })
      .catch(() => {});
    const said = await message();
    check(said !== null && said.startsWith(start), `the broken save shows "${said}"`);
    return said;
  };
  const shots = [await screenshotPixels(page)];

  let version = 1;
  for (let save_ = 1; save_ <= 20; ++save_) {
    if (save_ === 10) {
      // A broken save: the message, over the last good terrain.
      writeFileSync(live, "o room_0\nthis is no terrain\n");
      const said = await expectMessage("vorn-terrain-gltf: live.obj:");
      check(
        watch.stderr().includes(said || "(none)"),
        `the message is not on stderr: ${watch.stderr()}`,
      );
      const shown = await page.evaluate(() => document.body.dataset.liveShown);
      check(shown === `0:${version}`, `after the broken save the page shows ${shown}`);
    }
    save(save_ % 2, save_ % 2 === 0);
    ++version;
    if (!(await waitForShown(page, 0, version))) {
      check(false, `save ${save_} was not shown`);
      break;
    }
    check((await message()) === null, `save ${save_}: a message stays: ${await message()}`);
    const view = await camera();
    check(
      Math.hypot(view[0] - userView[0], view[1] - userView[1]) < 0.01,
      `save ${save_}: the camera moved from ${userView} to ${view}`,
    );
    shots.push(await screenshotPixels(page));
  }
  // The icon's images, each a terrain of the picker.
  const options = () =>
    page.evaluate(() =>
      [...document.querySelectorAll(".vorn-live-picker option")].map((o) => o.textContent),
    );
  const shownOf = () => page.evaluate(() => document.body.dataset.liveShown);
  // Waits until the picker offers `names` and the page shows a terrain of `k` other than `was`.
  const waitForPicker = (names, k, was) =>
    page
      .waitForFunction(
        (names, k, was) => {
          const held = [...document.querySelectorAll(".vorn-live-picker option")];
          const shown = document.body.dataset.liveShown;
          return (
            held.map((o) => o.textContent).join("\n") === names.join("\n") &&
            shown.startsWith(`${k}:`) &&
            shown !== was
          );
        },
        { timeout: 10000, polling: 5 },
        names,
        k,
        was,
      )
      .then(() => true)
      .catch(() => false);
  const bothImages = ["live.glb", "live.ico, image 0", "live.ico, image 1"];
  check(
    (await options()).join("\n") === bothImages.join("\n"),
    `the picker offers ${await options()}`,
  );
  await page.select(".vorn-live-picker select", "2");
  check(await waitForPicker(bothImages, 2, ""), `image 1 was not shown: ${await shownOf()}`);
  const imageOne = await shownOf();
  writeFileSync(join(dir, "live.ico"), oneImage);
  check(
    await waitForPicker(["live.glb", "live.ico, image 0"], 1, imageOne),
    `the icon of one image gives ${await options()}, shown ${await shownOf()}`,
  );
  const left = await shownOf();
  writeFileSync(join(dir, "live.ico"), "this is no icon");
  await expectMessage("vorn-terrain-gltf: live.ico: ");
  check((await shownOf()) === left, `after the broken icon the page shows ${await shownOf()}`);
  writeFileSync(join(dir, "live.ico"), icon);
  check(await waitForPicker(bothImages, 1, left), `the icon saved whole again: ${await options()}`);
  check((await message()) === null, `the icon's message stays: ${await message()}`);

  // Each terrain looks the same at each of its saves, and the two differ.
  for (let k = 2; k < shots.length; ++k)
    check(differingShare(shots[k], shots[k - 2]) < 0.001, `save ${k} looks unlike save ${k - 2}`);
  if (shots.length > 1)
    check(differingShare(shots[0], shots[1]) > 0.05, "the two terrains look alike");
  check(errors.length === 0, `errors: ${errors.join("; ")}`);
  const origin = new URL(watch.url).origin;
  const foreign = requests.filter((url) => new URL(url).origin !== origin);
  check(foreign.length === 0, `requests beyond the server: ${foreign}`);
  check(
    requests.filter((url) => url === watch.url).length === 1,
    "the page was loaded more than once",
  );
} finally {
  await close();
  const stopped = await watch.stop();
  check(stopped.status === 0, `--watch ended with status ${stopped.status}`);
  check(stopped.milliseconds < 1000, `--watch took ${stopped.milliseconds} ms to stop`);
  rmSync(dir, { recursive: true, force: true });
}
for (const failure of failures) console.error(`live: ${failure}`);
process.exit(failures.length === 0 ? 0 : 1);
