// The lint of the viewer's modules (for the browser) and of the scripts that run under Node.js:
// the recommended rules, with each side's globals.
import js from "@eslint/js";
import globals from "globals";

export default [
  { ignores: ["*.min.js"] }, // the bundle, where a build writes it
  js.configs.recommended,
  { files: ["src/**/*.js"], languageOptions: { globals: globals.browser } },
  // Node.js scripts; the browser tests' among them hand functions to the page to run there.
  {
    files: ["*.mjs"],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
];
