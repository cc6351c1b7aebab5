// vorn-terrain-gltf --watch for the browser tests and the benchmark: starts it on a free port
// of 127.0.0.1 and opens its page.
import { spawn } from "node:child_process";
import { recordTraffic } from "./browser.mjs";

// Starts `gltf` --watch --port=0 with `args` in `directory`. Resolves to { url, child,
// stderr(), stop() } once it prints its URL; stop() sends SIGTERM and resolves to
// { status, milliseconds }, the exit status and the time it took to end.
export function startWatch(gltf, directory, args) {
  const child = spawn(gltf, ["--watch", "--port=0", ...args], {
    cwd: directory,
    stdio: ["ignore", "pipe", "pipe"],
  });
  let errors = "";
  child.stderr.on("data", (data) => (errors += data));
  const ended = new Promise((resolve) => child.on("exit", (status) => resolve(status)));
  return new Promise((resolve, reject) => {
    let out = "";
    const timer = setTimeout(() => reject(new Error(`no URL within 20 s: ${errors}`)), 20000);
    child.stdout.on("data", (data) => {
      out += data;
      const found = out.match(/http:\/\/127\.0\.0\.1:[0-9]+\//);
      if (!found) return;
      clearTimeout(timer);
      resolve({
        url: found[0],
        child,
        stderr: () => errors,
        async stop() {
          const start = performance.now();
          child.kill("SIGTERM");
          const status = await ended;
          return { status, milliseconds: performance.now() - start };
        },
      });
    });
    child.on("exit", (status) => reject(new Error(`it ended (${status}): ${errors}`)));
  });
}

// Opens the live page at `url` in a `width` x `height` view and waits until it shows its first
// terrain. Returns { page, requests, errors } as browser.mjs's openPage does.
export async function openLivePage(browser, url, width = 800, height = 600) {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  const { requests, errors } = recordTraffic(page);
  await page.goto(url, { waitUntil: "load" });
  await page.waitForFunction(() => document.body.dataset.liveShown, { timeout: 30000 });
  return { page, requests, errors };
}

// Waits until the page has drawn version `version` of input `k`; false after `timeout` ms.
export async function waitForShown(page, k, version, timeout = 10000) {
  try {
    await page.waitForFunction(
      (shown) => document.body.dataset.liveShown === shown,
      { timeout, polling: 5 },
      `${k}:${version}`,
    );
    return true;
  } catch {
    return false;
  }
}
