// Loading: the terrain that the page carries, base64 text in an element of its own, parsed
// into a three.js scene without a single request.
import { Texture } from "three";
import { GLTFLoader } from "three/addons/loaders/GLTFLoader.js";
import { MeshoptDecoder } from "three/addons/libs/meshopt_decoder.module.js";

// The element that holds the .glb as base64; its data-name is the file's name.
const TERRAIN_ELEMENT_ID = "vorn-terrain-glb";

// Returns { name, bytes } of the terrain embedded in `document`.
// Precondition: the page has the element of TERRAIN_ELEMENT_ID.
export function readEmbeddedTerrain(document) {
  const element = document.getElementById(TERRAIN_ELEMENT_ID);
  if (!element) throw new Error("the page carries no terrain");
  const text = atob(element.textContent.trim());
  const bytes = new Uint8Array(text.length);
  for (let k = 0; k < text.length; ++k) bytes[k] = text.charCodeAt(k);
  return { name: element.dataset.name || "terrain.glb", bytes };
}

// GLTFLoader hands an embedded image to the browser as a blob: URL, which is a request. This
// plugin decodes the image's bytes with createImageBitmap instead, which is none; an image
// that names a file or a URL is refused, so that the page never reaches outside itself.
function embeddedImagePlugin(parser) {
  parser.loadImageSource = async function (sourceIndex) {
    const source = parser.json.images[sourceIndex];
    if (source.bufferView === undefined)
      throw new Error(`image ${sourceIndex} is not inside the file`);
    const view = await parser.getDependency("bufferView", source.bufferView);
    const blob = new Blob([view], { type: source.mimeType });
    // As glTF lays textures: first row at the top, colours as stored.
    const bitmap = await createImageBitmap(blob, {
      imageOrientation: "none",
      premultiplyAlpha: "none",
      colorSpaceConversion: "none",
    });
    const texture = new Texture(bitmap);
    texture.needsUpdate = true;
    texture.userData.mimeType = source.mimeType;
    return texture;
  };
  return { name: "vorn_embedded_images" };
}

// Parses the .glb `bytes` into its glTF record (scene, parser, ...).
// Precondition: `bytes` is a Uint8Array that holds a whole .glb file.
export function parseTerrain(bytes) {
  const loader = new GLTFLoader();
  loader.register(embeddedImagePlugin);
  // For files written with --compress (EXT_meshopt_compression); its WebAssembly is inline.
  loader.setMeshoptDecoder(MeshoptDecoder);
  // The loader reads the buffer and never writes to it: a view of a whole buffer is read in
  // place.
  const whole = bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength;
  const buffer = whole
    ? bytes.buffer
    : bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
  return new Promise((resolve, reject) => loader.parse(buffer, "", resolve, reject));
}
