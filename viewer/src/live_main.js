// The live page's script: the viewer, kept in step with vorn-terrain-gltf --watch.
import { startLive } from "./live.js";
import { startViewer } from "./viewer.js";

startLive(startViewer());
