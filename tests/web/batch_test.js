// The batch page on 100,000 generated rows with bad rows among them: the
// download equals `est1040 estimate`'s standard output (and --jobs 0's),
// the messages its standard error line for line; --marginal and --sweep
// likewise; Cancel stops a run.
"use strict";
const { spawnSync } = require("child_process");
const assert = require("assert");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { options, openBrowser, runAndExit } = require("./site.js");
const { writeClients } = require("./rows.js");

const o = options();
const program = path.resolve(o.program);
const dir = fs.mkdtempSync(path.join(os.tmpdir(), "est1040-web-batch-"));

const generate = (name, rows) => writeClients(path.join(dir, name), rows);

function native(args) {
  const r = spawnSync(program, ["estimate", ...args], { cwd: dir, maxBuffer: 1 << 30 });
  return { out: r.stdout, err: r.stderr.toString("latin1"), status: r.status };
}

async function estimate(page, name, fields) {
  await page.goto("file://" + path.resolve(o.site, "batch.html"));
  await page.setInputFiles("#input", path.join(dir, name));
  for (const [id, value] of Object.entries(fields || {})) await page.fill("#" + id, value);
  await page.click("#estimate");
  await page.waitForFunction(() => document.getElementById("result").dataset.status !== undefined,
    null, { timeout: 300000 });
  const status = Number(await page.getAttribute("#result", "data-status"));
  const [value, max] = await page.evaluate(() => [document.getElementById("progress").value,
    document.getElementById("progress").max]);
  assert.strictEqual(value, max, "the progress bar ends at its max");
  const messages = await page.$$eval("#messages > div", (ds) => ds.map((d) => d.textContent));
  let out = null;
  if (status !== 2) {
    const [download] = await Promise.all([page.waitForEvent("download"), page.click("#download")]);
    assert.strictEqual(download.suggestedFilename(), name.replace(/\.csv$/, "") + "-estimate.csv");
    out = fs.readFileSync(await download.path());
  }
  return { out, messages, status };
}

function sameAsNative(web, args) {
  const n = native(args);
  assert.strictEqual(web.status, n.status, "exit status");
  const lines = n.err.split("\n");
  lines.pop();
  assert.deepStrictEqual(web.messages, lines, "the messages, line for line");
  if (!web.out.equals(n.out)) {
    const at = [...web.out].findIndex((b, i) => b !== n.out[i]);
    throw new Error(`the download differs from est1040 estimate ${args.join(" ")} at byte ${at}` +
      ` (${web.out.length} and ${n.out.length} bytes)`);
  }
  return n;
}

(async () => {
  generate("clients.csv", 100000);
  generate("few.csv", 500);
  const browser = await openBrowser(o);
  const page = await browser.context.newPage();
  const cases = [
    { name: "100,000 rows as est1040 estimate and --jobs 0", async run() {
      const web = await estimate(page, "clients.csv");
      assert.ok(web.messages.length > 50, "the bad rows are named: " + JSON.stringify(web.messages.slice(0, 5)) + " " + web.status + " " + (web.out && web.out.length));
      sameAsNative(web, ["clients.csv"]);
      const jobs = native(["--jobs", "0", "clients.csv"]);
      assert.ok(web.out.equals(jobs.out), "as --jobs 0 writes it");
      await page.screenshot({ path: path.join(o.artifacts, "batch-page.png"), fullPage: true });
    } },
    { name: "--marginal W2Wages1 --delta 100", async run() {
      const web = await estimate(page, "clients.csv", { marginal: "W2Wages1", delta: "100" });
      sameAsNative(web, ["--marginal", "W2Wages1", "--delta", "100", "clients.csv"]);
    } },
    { name: "--sweep W2Wages1=0:30000:500", async run() {
      const web = await estimate(page, "few.csv", { sweep: "W2Wages1=0:30000:500" });
      sameAsNative(web, ["--sweep", "W2Wages1=0:30000:500", "few.csv"]);
    } },
    { name: "a bad option as the tool refuses it", async run() {
      const web = await estimate(page, "few.csv", { marginal: "NoSuchColumn" });
      const n = native(["--marginal", "NoSuchColumn", "few.csv"]);
      assert.strictEqual(web.status, n.status);
      assert.deepStrictEqual(web.messages, n.err.split("\n").slice(0, -1));
    } },
    { name: "Cancel stops a run", async run() {
      await page.goto("file://" + path.resolve(o.site, "batch.html"));
      await page.setInputFiles("#input", path.join(dir, "clients.csv"));
      await page.fill("#sweep", "W2Wages1=0:60000:1");
      await page.click("#estimate");
      await page.waitForFunction(() => document.getElementById("progress").value > 0);
      await page.click("#cancel");
      assert.strictEqual(await page.getAttribute("#result", "data-status"), "cancelled");
      assert.strictEqual(await page.$("#download"), null, "no download");
      assert.ok(!(await page.isDisabled("#estimate")), "a new run can start");
    } },
  ];
  fs.mkdirSync(o.artifacts, { recursive: true });
  await runAndExit(cases, (c) => c.run(), async () => {
    await browser.close();
    fs.rmSync(dir, { recursive: true, force: true });
  });
})().catch((e) => { console.log("FAIL " + e.stack); process.exit(1); });
