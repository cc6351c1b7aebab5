// A screenshot of a preview page as the browser tests see it, for the README:
//   node screenshot.mjs PAGE.html OUTPUT.png [WIDTH HEIGHT [X Y]]
// with the pointer at X, Y (CSS pixels) when given, so that the panel's readout shows the
// sample under it.
import { writeFileSync } from "node:fs";
import { launchBrowser, openPage } from "./browser.mjs";

const [page, output, width = "800", height = "600", x, y] = process.argv.slice(2);
if (!page || !output) {
  console.error("usage: node screenshot.mjs PAGE.html OUTPUT.png [WIDTH HEIGHT [X Y]]");
  process.exit(2);
}
const { browser, close } = await launchBrowser();
try {
  const opened = await openPage(browser, page, Number(width), Number(height));
  if (opened.errors.length > 0) throw new Error(opened.errors.join("; "));
  if (x !== undefined && y !== undefined) {
    await opened.page.mouse.move(Number(x), Number(y));
    // The readout follows at the next animation frame.
    await opened.page.evaluate(
      () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))),
    );
  }
  writeFileSync(output, await opened.page.screenshot({ type: "png" }));
} finally {
  await close();
}
