// The measurements of bench/web.sh (see there). Prints each figure and its
// verdict; exits 1 when a verdict fails.
"use strict";
const { spawnSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const zlib = require("zlib");
const { options, openBrowser } = require("../tests/web/site.js");
const { writeClients } = require("../tests/web/rows.js");

const o = options();
const rounds = Number(o.rounds || 5);
const program = path.resolve(o.program);
const site = path.resolve(o.site);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
let failed = 0;
const verdict = (ok, text) => {
  console.log(`${ok ? "ok  " : "FAIL"} ${text}`);
  if (!ok) failed = 1;
};

(async () => {
  // The site's size.
  let compressed = 0;
  for (const f of fs.readdirSync(site))
    compressed += zlib.gzipSync(fs.readFileSync(path.join(site, f)), { level: 9 }).length;
  verdict(compressed < 1 << 20, `site: ${(compressed / 1024).toFixed(0)} KiB compressed (under 1024)`);

  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "est1040-web-bench-"));
  const browser = await openBrowser(o);
  try {
    const page = await browser.context.newPage();

    // The batch page against one native job, paired in each round.
    writeClients(path.join(dir, "clients.csv"), 100000);
    const web = [], native = [];
    for (let r = 0; r < rounds; ++r) {
      let t = process.hrtime.bigint();
      spawnSync(program, ["estimate", "--jobs", "1", "clients.csv"], { cwd: dir, maxBuffer: 1 << 30 });
      native.push(Number(process.hrtime.bigint() - t) / 1e9);
      await page.goto("file://" + path.join(site, "batch.html"));
      t = process.hrtime.bigint();
      await page.setInputFiles("#input", path.join(dir, "clients.csv"));
      await page.click("#estimate");
      await page.waitForSelector("#download", { timeout: 600000 });
      web.push(Number(process.hrtime.bigint() - t) / 1e9);
    }
    const w = median(web), n = median(native);
    verdict(w <= 3 * n + 0.5, `batch page: ${w.toFixed(2)} s on 100,000 rows, native one job ` +
      `${n.toFixed(2)} s (${(w / n).toFixed(2)}x; at most 3x + 0.5 s)`);

    // Memory flat: the program's memory after 100,000 rows and after
    // 1,000,000 (the pieces read and written stay the same size).
    writeClients(path.join(dir, "million.csv"), 1000000);
    const memory = {};
    for (const name of ["clients.csv", "million.csv"]) {
      await page.goto("file://" + path.join(site, "batch.html"));
      await page.setInputFiles("#input", path.join(dir, name));
      await page.click("#estimate");
      await page.waitForSelector("#download", { timeout: 600000 });
      memory[name] = Number(await page.getAttribute("#result", "data-memory"));
    }
    const mib = (b) => (b / (1 << 20)).toFixed(1);
    verdict(memory["million.csv"] - memory["clients.csv"] <= 2 << 20,
      `batch page memory: ${mib(memory["clients.csv"])} MiB after 100,000 rows, ` +
      `${mib(memory["million.csv"])} MiB after 1,000,000 (within 2 MiB)`);

    // The form: a key to its drawn page, Down and Up in turn (each moves
    // the cursor, so each is drawn).
    await page.goto("file://" + path.join(site, "index.html"));
    await page.waitForFunction(() => window.est1040 && window.est1040.idle);
    await page.focus("#screen");
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => window.est1040.idle);
    const times = await page.evaluate(async () => {
      const est = window.est1040, screen = document.getElementById("screen");
      const draw = est.draw;
      let drawn = null;
      est.draw = (...a) => { draw(...a); if (drawn) drawn(); };
      const out = [];
      for (let i = 0; i < 1000; ++i) {
        const key = i % 2 ? "ArrowUp" : "ArrowDown";
        const t = performance.now();
        const done = new Promise((r) => { drawn = r; });
        screen.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true }));
        await done;
        out.push(performance.now() - t);
      }
      est.draw = draw;
      return out;
    });
    times.sort((a, b) => a - b);
    const p95 = times[Math.floor(times.length * 0.95)];
    verdict(p95 <= 16, `form: a key drawn in ${median(times).toFixed(2)} ms (median), ` +
      `${p95.toFixed(2)} ms (95th percentile, at most 16), ${times[times.length - 1].toFixed(2)} ms at most`);
  } finally {
    await browser.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
  process.exit(failed);
})().catch((e) => { console.log("FAIL " + e.stack); process.exit(1); });
