// The README's picture of a simplified terrain with and without its normal textures: the page
// PAGE.html as the browser tests see it, and the same page with every material's normal
// texture taken out of its .glb, side by side, the part of each right of the panel:
//   node normal_texture_picture.mjs PAGE.html OUTPUT.png
import { readFileSync, rmSync, writeFileSync } from "node:fs";
import { PNG } from "pngjs";
import { launchBrowser, openPage, screenshotPixels } from "./browser.mjs";

const [pagePath, output] = process.argv.slice(2);
if (!pagePath || !output) {
  console.error("usage: node normal_texture_picture.mjs PAGE.html OUTPUT.png");
  process.exit(2);
}
const WIDTH = 800;
const HEIGHT = 500;
const LEFT = 280; // the panel's side of each screenshot, left out

// The page's text with the .glb it carries changed by `edit(json)`.
function withoutNormalTextures(text) {
  const open = text.indexOf(">", text.indexOf('data-name="')) + 1;
  const end = text.indexOf("</script>", open);
  const glb = Buffer.from(text.slice(open, end), "base64");
  const jsonLength = glb.readUInt32LE(12);
  const json = JSON.parse(glb.subarray(20, 20 + jsonLength).toString("utf8"));
  for (const material of json.materials || []) delete material.normalTexture;
  let chunk = Buffer.from(JSON.stringify(json));
  chunk = Buffer.concat([chunk, Buffer.alloc((4 - (chunk.length % 4)) % 4, 0x20)]);
  const rest = glb.subarray(20 + jsonLength);
  const head = Buffer.alloc(20);
  head.write("glTF", 0);
  head.writeUInt32LE(2, 4);
  head.writeUInt32LE(20 + chunk.length + rest.length, 8);
  head.writeUInt32LE(chunk.length, 12);
  head.write("JSON", 16);
  const edited = Buffer.concat([head, chunk, rest]).toString("base64");
  return text.slice(0, open) + edited + text.slice(end);
}

const stripped = `${output}.page.html`;
writeFileSync(stripped, withoutNormalTextures(readFileSync(pagePath, "latin1")), "latin1");
const { browser, close } = await launchBrowser();
try {
  const shots = [];
  for (const path of [pagePath, stripped]) {
    const opened = await openPage(browser, path, WIDTH, HEIGHT);
    if (opened.errors.length > 0) throw new Error(opened.errors.join("; "));
    shots.push(await screenshotPixels(opened.page));
  }
  const part = WIDTH - LEFT;
  const picture = new PNG({ width: 2 * part, height: HEIGHT });
  shots.forEach((shot, k) => PNG.bitblt(shot, picture, LEFT, 0, part, HEIGHT, k * part, 0));
  writeFileSync(output, PNG.sync.write(picture));
} finally {
  await close();
  rmSync(stripped, { force: true });
}
