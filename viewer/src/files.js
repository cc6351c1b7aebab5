// Files: the .glb the page holds and a PNG of the view, saved as downloads; another .glb
// dropped onto the page; fullscreen.

// Saves `bytes` (a Uint8Array or Blob) as the download `name` of type `type`. The object URL
// names memory of this page, not a place outside it.
export function download(document, bytes, name, type) {
  const blob = bytes instanceof Blob ? bytes : new Blob([bytes], { type });
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.style.display = "none";
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// Saves the picture on `canvas` as the PNG download `name`.
// Precondition: the canvas keeps its drawing buffer (see createRenderer).
export function savePng(document, canvas, name) {
  canvas.toBlob((blob) => {
    if (blob) download(document, blob, name, "image/png");
  }, "image/png");
}

// `name` without its last extension, for naming what is saved from it.
export function baseName(name) {
  return name.replace(/\.[^./\\]*$/, "") || "terrain";
}

// Calls `onFile(arrayBuffer, name)` with the first file dropped onto `target`.
export function listenToDrops(target, onFile) {
  target.addEventListener("dragover", (event) => {
    if (![...event.dataTransfer.types].includes("Files")) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = "copy";
  });
  target.addEventListener("drop", async (event) => {
    const file = event.dataTransfer.files[0];
    if (!file) return;
    event.preventDefault();
    onFile(await file.arrayBuffer(), file.name);
  });
}

// Shows `element` on the whole screen, or leaves fullscreen when something is.
export function toggleFullscreen(document, element) {
  if (document.fullscreenElement) document.exitFullscreen();
  else element.requestFullscreen?.().catch(() => {});
}
