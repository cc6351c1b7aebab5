// Debian's chromium, headless with software WebGL, driven by puppeteer-core: the browser of
// the browser tests, the benchmark and the README's screenshot.
import { accessSync, constants, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { delimiter, join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import puppeteer from "puppeteer-core";
import { PNG } from "pngjs";

// The chromium that CHROMIUM names, else the first on PATH.
// Precondition: one of them exists.
function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const folder of (process.env.PATH || "").split(delimiter)) {
    const candidate = join(folder, "chromium");
    try {
      accessSync(candidate, constants.X_OK);
      return candidate;
    } catch {
      // not in this folder
    }
  }
  throw new Error("chromium is not on PATH (Debian: apt-get install chromium)");
}

// Starts the browser: { browser, close() }. With a fresh profile and everything that would
// reach the network turned off (there is none here, and a page must not need it anyway).
export async function launchBrowser() {
  const profile = mkdtempSync(join(tmpdir(), "vorn-chromium-"));
  const args = [
    "--headless=new",
    "--use-angle=swiftshader",
    "--enable-unsafe-swiftshader",
    "--disable-background-networking",
    "--disable-component-update",
    "--no-first-run",
    "--disable-sync",
    "--disable-quic",
    `--user-data-dir=${profile}`,
  ];
  // Chromium refuses to run as root inside its sandbox.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: true, args });
  return {
    browser,
    async close() {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Collects what `page` does from now on: { requests, errors }, the URL of every request it
// makes (its own included) and every console error and page error.
export function recordTraffic(page) {
  const requests = [];
  const errors = [];
  page.on("request", (request) => requests.push(request.url()));
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(`console: ${message.text()}`);
  });
  page.on("pageerror", (error) => errors.push(`page: ${error.message}`));
  return { requests, errors };
}

// Opens the page at `path` in a `width` x `height` view and waits until the page says it has
// drawn its first frame (its title is no longer "... (loading)"). Returns { page, url,
// requests, errors, milliseconds }: every request the page made (its own file included), every
// console error and page error, and the time from the start of the load to the ready signal.
export async function openPage(browser, path, width = 1000, height = 1000) {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  const url = pathToFileURL(resolve(path)).href;
  const { requests, errors } = recordTraffic(page);
  await page.goto(url, { waitUntil: "load" });
  await page.waitForFunction(() => !document.title.endsWith("(loading)"), { timeout: 30000 });
  const milliseconds = await page.evaluate(() => Number(document.body.dataset.readyMs));
  return { page, url, requests, errors, milliseconds };
}

// Waits until the page has drawn a frame after `action` (an async function) ran.
export async function afterNextFrame(page, action) {
  const before = await page.evaluate(() => Number(document.body.dataset.frames || 0));
  await action();
  await page.waitForFunction((n) => Number(document.body.dataset.frames || 0) > n, {}, before);
}

// A screenshot of the view as { width, height, data } (RGBA bytes, rows from the top).
export async function screenshotPixels(page) {
  return PNG.sync.read(Buffer.from(await page.screenshot({ type: "png" })));
}

// The [red, green, blue] of pixel (x, y) of `image`.
export function pixelAt(image, x, y) {
  const k = 4 * (Math.round(y) * image.width + Math.round(x));
  return [image.data[k], image.data[k + 1], image.data[k + 2]];
}
