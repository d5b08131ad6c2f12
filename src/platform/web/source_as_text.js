// Build step: a script's text as a JavaScript string constant, for a page
// that starts a Worker from it (file:// pages may not start one from a file).
// Usage: node source_as_text.js SCRIPT NAME OUTPUT
"use strict";
const fs = require("fs");
const [script, name, output] = process.argv.slice(2);
fs.writeFileSync(output, "// Generated from " + require("path").basename(script) + " by the build.\n" +
  "const " + name + " = " + JSON.stringify(fs.readFileSync(script, "utf8")) + ";\n");
