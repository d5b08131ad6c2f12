// The form page against the terminal program: for each sequence of keys,
// the page's 80x25 characters, colours and cursor equal the screen of
// est1040 in tmux after the same keys. A screenshot of the page is kept.
"use strict";
const fs = require("fs");
const path = require("path");
const assert = require("assert");
const { TmuxProgram, pageCells, pressOnPage, firstDifference } = require("./harness.js");
const { options, openBrowser, runCases } = require("./site.js");

const cases = [
  { name: "title screen", keys: [] },
  { name: "simple client", keys: ["Enter", "25000", "Enter", "1800", "Enter", "F1", "F3"] },
  { name: "moves and edits", keys: ["Enter", "123", "Backspace", "4", "Tab", "Home", "9",
                                    "End", "ShiftTab", "Up", "Down"] },
  { name: "Schedule A", keys: ["Enter", "60000", "Enter", "F5", "4000", "Enter", "2500", "Enter",
                               "Down"] },
  { name: "exit prompt", keys: ["Enter", "Escape"] },
  // X at the prompt: the farewell, and the program ends.
  { name: "farewell", keys: ["Enter", "Escape", "X"], end: true },
  // F8 without a names file: the error screen during its wait, and the
  // form after a key ends it.
  { name: "error screen", keys: ["Enter", "F8"], pause: true },
  { name: "after the error", keys: ["Enter", "F8", "Enter"] },
  // A letter in an amount is refused with the tone.
  { name: "refused key", keys: ["Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "x"],
    tone: true },
  // NO_COLOR in the terminal, the checkbox on the page.
  { name: "monochrome", keys: ["Enter", "25000", "Enter", "F5"], mono: true },
  { name: "F9 new record", keys: ["Enter", "31000", "Enter", "F2", "F9"] },
  { name: "names menu", keys: ["Enter", "SMITH, JOHN", "Enter", "F10", "F8"] },
];

(async () => {
  const o = options();
  const shots = o.artifacts;
  fs.mkdirSync(shots, { recursive: true });
  const browser = await openBrowser(o);
  let failed;
  try {
    failed = await runCases(cases, async (c) => {
      const term = new TmuxProgram(path.resolve(o.program), c.mono ? { NO_COLOR: "1" } : {}, c.end);
      const page = await browser.context.newPage();
      try {
        await page.goto("file://" + path.resolve(o.site, "index.html"));
        await page.evaluate(() => localStorage.clear());
        await page.reload();
        await page.waitForFunction(() => window.est1040 && window.est1040.idle);
        if (c.mono) await page.check("#mono");
        await page.focus("#screen");
        const tones = await page.evaluate(() => window.est1040.tones || 0);
        await term.start();
        for (const [i, key] of c.keys.entries()) {
          const last = i === c.keys.length - 1;
          await term.send(key);
          if (last && c.end) {
            await page.keyboard.press(key);
            await page.waitForFunction(() => window.est1040.done, null, { timeout: 20000 });
          } else {
            await pressOnPage(page, key, c.pause && last);
          }
        }
        const web = await pageCells(page);
        assert.strictEqual(web.rows.length, 25, "25 lines");
        for (const t of web.texts) assert.strictEqual([...t].length, 80, "a line of 80: " + t);
        const diff = firstDifference(term.cells(), web.rows);
        if (diff) throw new Error(diff);
        assert.ok(web.cursors <= 1, "one cursor at most");
        if (c.tone)
          assert.ok(await page.evaluate((n) => window.est1040.tones > n, tones), "the tone sounded");
        assert.strictEqual(web.cursor, term.cursor(), "the cursor's cell");
        await page.locator("#screen").screenshot({
          path: path.join(shots, "form-" + c.name.replace(/\W+/g, "-") + ".png") });
      } finally {
        term.close();
        await page.close();
      }
    });
  } finally {
    await browser.close();
  }
  process.exit(failed);
})().catch((e) => { console.log("FAIL " + e.stack); process.exit(1); });
