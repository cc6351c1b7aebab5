// The messages over the view: what the page has to say about the terrain (empty, or the
// graphics context lost) and what an embedding page says (a conversion that failed, say).
import { element } from "./panel.js";

// The messages over the view in `container`: returns set(key, text), which shows `text` under
// `key` (a message of its own for each key, in the order they first came) or, for null, takes
// that key's message away.
export function createMessages(document, container) {
  const list = element(document, "div", undefined, "vorn-messages");
  list.setAttribute("role", "status");
  container.append(list);
  const shown = new Map();
  return function set(key, text) {
    let line = shown.get(key);
    if (text === null || text === undefined) {
      line?.remove();
      shown.delete(key);
      return;
    }
    if (!line) {
      line = element(document, "p");
      line.dataset.key = key;
      shown.set(key, line);
      list.append(line);
    }
    line.textContent = text;
  };
}
