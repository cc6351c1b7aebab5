// Bundles the viewer into one minified script: node build.mjs OUTPUT.js
// The script goes inline into a page, so it must not hold the text that would end its
// <script> element.
import { build } from "esbuild";
import { readFileSync } from "node:fs";

const output = process.argv[2];
if (!output) {
  console.error("usage: node build.mjs OUTPUT.js");
  process.exit(2);
}
await build({
  entryPoints: [new URL("src/main.js", import.meta.url).pathname],
  bundle: true,
  minify: true,
  format: "iife",
  target: "es2022",
  legalComments: "eof",
  outfile: output,
  logLevel: "warning",
});
if (/<\/script/i.test(readFileSync(output, "latin1"))) {
  console.error(
    `build.mjs: ${output}: the bundle holds "</script", which would end the page's script`,
  );
  process.exit(1);
}
