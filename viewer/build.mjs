// Bundles the viewer into one minified script: node build.mjs OUTPUT.js [ENTRY.js]
// ENTRY is src/main.js, the page of --html, unless given (src/live_main.js, the live page).
// OUTPUT.js.csp gets the script and style directives of a content security policy for a page
// that holds the script inline: they allow that script and the panel's style sheet by their
// hashes, and nothing else inline.
// The script goes inline into a page, so it must not hold the text that would end its
// <script> element, nor "<!--", after which a "<script" would keep the element open past its
// own end tag.
import { build } from "esbuild";
import { createHash } from "node:crypto";
import { readFileSync, rmSync, writeFileSync } from "node:fs";
import { STYLE } from "./src/panel.js";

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
// The hash sources of the script as the page holds it (its bytes as written) and of the style
// sheet as the panel adds it. The inline WebAssembly of the decoder of compressed files is
// compiled, and style attributes are let be: a copy of the page saved by the browser holds the
// ones that the view set, and they run nothing.
const hashOf = (bytes) => `'sha256-${createHash("sha256").update(bytes).digest("base64")}'`;
writeFileSync(
  `${output}.csp`,
  `script-src ${hashOf(readFileSync(output))} 'wasm-unsafe-eval'; ` +
    `style-src ${hashOf(Buffer.from(STYLE, "utf8"))}; style-src-attr 'unsafe-inline'`,
);
