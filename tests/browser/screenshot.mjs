// A screenshot of a preview page as the browser tests see it, for the README:
//   node screenshot.mjs PAGE.html OUTPUT.png [WIDTH HEIGHT]
import { writeFileSync } from "node:fs";
import { launchBrowser, openPage } from "./browser.mjs";

const [page, output, width = "800", height = "600"] = process.argv.slice(2);
if (!page || !output) {
  console.error("usage: node screenshot.mjs PAGE.html OUTPUT.png [WIDTH HEIGHT]");
  process.exit(2);
}
const { browser, close } = await launchBrowser();
try {
  const opened = await openPage(browser, page, Number(width), Number(height));
  if (opened.errors.length > 0) throw new Error(opened.errors.join("; "));
  writeFileSync(output, await opened.page.screenshot({ type: "png" }));
} finally {
  await close();
}
