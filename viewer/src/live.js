// The live page of vorn-terrain-gltf --watch: follows the server's event stream, fetches the
// new terrain of the chosen input at each good conversion and shows it with the camera as it
// is, shows a failed conversion's message over the last good terrain, and offers a picker of
// every terrain in the panel (one an input, or one an image of a picture). Every request goes
// to the server that served the page.

const EVENTS_PATH = "/events";

// The path of the current .glb of input `k`.
function terrainPath(k) {
  return `/terrain/${k}.glb`;
}

// Fills the picker `select` with the names in `terrains`, keeping the choice `chosen`.
function fillPicker(select, terrains, chosen) {
  const names = terrains.map((terrain) => terrain.name);
  const held = [...select.options].map((option) => option.textContent);
  if (names.join("\n") !== held.join("\n")) {
    select.replaceChildren();
    names.forEach((name, k) => select.add(new Option(name, String(k))));
  }
  select.value = String(chosen);
}

// Builds the picker of every input into `slot`; `onChoose(k)` is called when the user picks
// input k. Returns the select element.
function createPicker(slot, onChoose) {
  const label = document.createElement("label");
  label.className = "vorn-live-picker";
  label.append("file ");
  const select = document.createElement("select");
  select.addEventListener("change", () => onChoose(Number(select.value)));
  label.append(select);
  slot.append(label);
  return select;
}

// Milliseconds since the epoch, the clock of the benchmark's saves.
function epochNow() {
  return performance.timeOrigin + performance.now();
}

// Says on the page's body which terrain was drawn last and when (show() resolves once its
// first frame is on the screen), when the event that announced it came and when its bytes had
// come, for tests and the benchmark.
function noteShown(k, version, announcedAt, fetchedAt) {
  document.body.dataset.liveAnnouncedAt = String(announcedAt);
  document.body.dataset.liveFetchedAt = String(fetchedAt);
  document.body.dataset.liveShownAt = String(epochNow());
  document.body.dataset.liveShown = `${k}:${version}`;
}

// Runs the live page on `viewer` ({ show(glbArrayBuffer, name, again), setMessage(text|null),
// panelSlot }): connects to the event stream and keeps the view in step with it.
export function startLive(viewer) {
  let terrains = [];
  let chosen = 0;
  let shown = { k: -1, version: 0, name: "" }; // the terrain on the view
  let loading = false; // a fetch and show is under way; another follows it when due
  let lostConnection = false;
  let refused = false; // the server answered the stream with an error: it follows no more pages
  let announcedAt = 0; // when the last event came

  const showMessage = () => {
    const terrain = terrains[chosen];
    if (refused)
      viewer.setMessage(
        "This page does not follow the live preview: as many pages as it serves already do. " +
          "Close one, then reload this page.",
      );
    else if (lostConnection)
      viewer.setMessage("The live preview has stopped: vorn-terrain-gltf --watch is not running.");
    else viewer.setMessage(terrain && terrain.message ? terrain.message : null);
  };

  // Fetches and shows the chosen input's terrain until the view holds its newest version.
  const catchUp = async () => {
    if (loading) return;
    loading = true;
    try {
      for (;;) {
        const k = chosen;
        const terrain = terrains[k];
        if (!terrain || terrain.version === 0) break;
        if (shown.k === k && shown.version === terrain.version) break;
        const response = await fetch(terrainPath(k), { cache: "no-store" });
        if (!response.ok) throw new Error(`${terrainPath(k)}: ${response.status}`);
        const bytes = await response.arrayBuffer();
        const fetchedAt = epochNow();
        await viewer.show(bytes, terrain.name, shown.k === k && shown.name === terrain.name);
        shown = { k, version: terrain.version, name: terrain.name };
        noteShown(k, terrain.version, announcedAt, fetchedAt);
      }
    } catch (error) {
      console.error(error);
      viewer.setMessage(`The terrain cannot be shown: ${error.message}`);
    } finally {
      loading = false;
    }
  };

  const picker = createPicker(viewer.panelSlot, (k) => {
    chosen = k;
    showMessage();
    catchUp();
  });

  const events = new EventSource(EVENTS_PATH);
  events.addEventListener("message", (event) => {
    announcedAt = epochNow();
    terrains = JSON.parse(event.data).terrains;
    // A picture saved again with fewer images has fewer terrains.
    chosen = Math.min(chosen, terrains.length - 1);
    lostConnection = false;
    fillPicker(picker, terrains, chosen);
    showMessage();
    catchUp();
  });
  events.addEventListener("error", () => {
    // A stream the server answered with an error is closed for good; one that was cut off, or
    // could not connect, tries again by itself.
    refused = events.readyState === EventSource.CLOSED;
    lostConnection = true;
    showMessage();
  });
}
