// The browser tests' common start: the driver, the site and a browser
// whose every request is recorded.
"use strict";
const path = require("path");
const { launch } = require("./browser.js");

function options() {
  const o = {};
  const argv = process.argv.slice(2);
  for (let i = 0; i < argv.length; i += 2) o[argv[i].replace(/^--/, "")] = argv[i + 1];
  return o;
}

async function openBrowser(o, extraArgs) {
  const playwright = require(path.resolve(o.modules, "playwright-core"));
  return launch(playwright, extraArgs);
}

// Runs the cases one after the other; the first failure ends the run with
// its case's name and why.
async function runCases(cases, body) {
  let failed = 0;
  for (const c of cases) {
    try {
      await body(c);
      console.log(`ok   ${c.name}`);
    } catch (e) {
      console.log(`FAIL ${c.name}: ${e.message}`);
      failed = 1;
      break;
    }
  }
  return failed;
}

// Runs the cases, then `cleanUp` however they ended, and ends the process
// with the run's status.
async function runAndExit(cases, body, cleanUp) {
  let failed = 1;
  try {
    failed = await runCases(cases, body);
  } finally {
    await cleanUp();
  }
  process.exit(failed);
}

module.exports = { options, openBrowser, runCases, runAndExit };
