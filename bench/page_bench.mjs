// Times preview pages in the browser of the browser tests, from the start of the page's load
// to its first frame drawn (the ready signal), as the median of ROUNDS fresh loads:
//   node page_bench.mjs SCRIPTS_DIR ROUNDS PAGE.html...
// SCRIPTS_DIR is the build's tests/browser/scripts (browser.mjs and its packages).
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const [scripts, rounds, ...pages] = process.argv.slice(2);
const { launchBrowser, openPage } = await import(pathToFileURL(join(scripts, "browser.mjs")).href);
const { browser, close } = await launchBrowser();
let status = 0;
try {
  await (await openPage(browser, pages[0])).page.close(); // the browser's own start, untimed
  for (const page of pages) {
    const times = [];
    for (let k = 0; k < Number(rounds); ++k) {
      const opened = await openPage(browser, page);
      if (opened.errors.length > 0) throw new Error(`${page}: ${opened.errors.join("; ")}`);
      times.push(opened.milliseconds);
      await opened.page.close();
    }
    times.sort((a, b) => a - b);
    const median = times[Math.floor(times.length / 2)];
    const name = page.split("/").pop();
    const verdict = median <= 1000 ? "within" : "OVER";
    console.log(
      `  ${name}: load to first frame ${median.toFixed(0)} ms (median of ${rounds};` +
        ` ${times[0].toFixed(0)} to ${times[times.length - 1].toFixed(0)}), ${verdict} 1 s`,
    );
    if (median > 1000) status = 1;
  }
} finally {
  await close();
}
process.exit(status);
