// The page that vorn-terrain-gltf --html writes: shows the terrain it carries. The title reads
// "NAME (loading)" until the first frame is drawn, then NAME, or "NAME (error)" when the
// terrain cannot be shown.
import { readEmbeddedTerrain } from "./loading.js";
import { showError } from "./panel.js";
import { startViewer } from "./viewer.js";

// Runs the page: the terrain, or the reason it cannot be shown.
async function main() {
  // The page's script runs where it stands, before the parser has read the rest of the body:
  // in a copy saved with all the browser showed, that rest holds the leftovers of its last
  // run, which the viewer takes away.
  if (document.readyState === "loading")
    await new Promise((done) =>
      document.addEventListener("DOMContentLoaded", done, { once: true }),
    );
  let name = "terrain";
  try {
    const embedded = readEmbeddedTerrain(document);
    name = embedded.name;
    // A copy of the page saved after it was shown carries the title of that time.
    document.title = `${name} (loading)`;
    const viewer = startViewer(document.body);
    await viewer.show(embedded.bytes, name);
  } catch (error) {
    console.error(error);
    showError(document, document.body, `The terrain cannot be shown: ${error.message}`);
    document.title = `${name} (error)`;
  }
}

main();
