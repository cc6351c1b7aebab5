// Bundles the viewer into one minified script: node build.mjs OUTPUT.js [ENTRY.js]
// ENTRY is src/main.js, the page of --html, unless given (src/live_main.js, the live page).
// The script goes inline into a page, so it must not hold the text that would end its
// <script> element, nor "<!--", after which a "<script" would keep the element open past its
// own end tag.
import { build } from "esbuild";
import { readFileSync, rmSync } from "node:fs";

const [output, entry = "src/main.js"] = process.argv.slice(2);
if (!output) {
  console.error("usage: node build.mjs OUTPUT.js [ENTRY.js]");
  process.exit(2);
}
await build({
  entryPoints: [new URL(entry, import.meta.url).pathname],
  bundle: true,
  minify: true,
  format: "iife",
  target: "es2022",
  legalComments: "eof",
  outfile: output,
  logLevel: "warning",
});
const held = readFileSync(output, "latin1").match(/<\/script|<!--/i);
if (held) {
  console.error(
    `build.mjs: ${output}: the bundle holds "${held[0]}", which breaks the page's script`,
  );
  rmSync(output); // so that the next build does not take it for done
  process.exit(1);
}
