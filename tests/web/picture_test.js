// The credit picture: its SVG holds each household's plateau (1,434 with
// one child, 1,511 with two) at the earnings where est1040 estimate's
// sweep has it, every point titled with its earnings and value; the sweep
// downloads as the tool writes it, the picture as SVG and PNG.
"use strict";
const { spawnSync } = require("child_process");
const assert = require("assert");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { options, openBrowser, runAndExit } = require("./site.js");

const o = options();
const program = path.resolve(o.program);

function nativeSweep(children) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "est1040-web-picture-"));
  try {
    fs.writeFileSync(path.join(dir, "household.csv"),
      `CaseId,FilingStatus,EicChildren\r\nhousehold,H,${children}\r\n`);
    return spawnSync(program, ["estimate", "--sweep", "W2Wages1=0:30000:100", "--marginal",
      "W2Wages1", "household.csv"], { cwd: dir }).stdout;
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

async function download(page, button) {
  const [d] = await Promise.all([page.waitForEvent("download"), page.click(button)]);
  return { name: d.suggestedFilename(), bytes: fs.readFileSync(await d.path()) };
}

(async () => {
  const browser = await openBrowser(o);
  const page = await browser.context.newPage();
  const cases = [1, 2].map((children) => ({
    name: `the plateau with ${children === 1 ? "one child" : "two children"}`,
    async run() {
      const plateau = children === 1 ? 1434 : 1511;
      await page.goto("file://" + path.resolve(o.site, "picture.html"));
      await page.selectOption("#status", "H");
      await page.selectOption("#children", String(children));
      await page.click("#draw");
      await page.waitForSelector("#picture svg");
      const sweep = nativeSweep(children);
      const rows = sweep.toString().trim().split(/\r?\n/).map((l) => l.split(","));
      const header = rows.shift();
      const w = header.indexOf("W2Wages1"), c = header.indexOf("EarnedIncomeCredit");
      const expected = rows.filter((r) => Number(r[c]) === plateau).map((r) => Number(r[w]));
      assert.ok(expected.length > 10, "the tool's sweep has the plateau");

      const svg = await download(page, "#svg");
      assert.strictEqual(svg.name, "credit.svg");
      const text = svg.bytes.toString();
      const titled = [...text.matchAll(/<title>earnings ([\d,]+): credit ([\d,]+)<\/title>/g)]
        .map((m) => [Number(m[1].replace(/,/g, "")), Number(m[2].replace(/,/g, ""))]);
      assert.strictEqual(titled.length, rows.length, "one titled credit point per sweep row");
      assert.deepStrictEqual(titled.filter(([, v]) => v === plateau).map(([e]) => e), expected,
        "the plateau at the earnings of the sweep");
      assert.strictEqual([...text.matchAll(/<title>earnings [\d,]+: marginal rate/g)].length,
        rows.length, "one titled rate point per sweep row");

      const csv = await download(page, "#csv");
      assert.ok(csv.bytes.equals(sweep), "the sweep's CSV as est1040 estimate writes it");
      const png = await download(page, "#png");
      assert.strictEqual(png.bytes.subarray(1, 4).toString(), "PNG");

      // The numbers under the pointer.
      const box = await page.locator("#picture svg").boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 3);
      assert.match(await page.textContent("#readout"), /^Wages [\d,]+: credit [\d,]+, marginal rate/);
      await page.screenshot({ path: path.join(o.artifacts, `picture-page-${children}.png`),
        fullPage: true });
    },
  }));
  cases.push({ name: "a client saved on the form, swept as saved", async run() {
    const clients = fs.readFileSync(path.join(__dirname, "../../examples/clients.csv"));
    await page.goto("file://" + path.resolve(o.site, "picture.html"));
    await page.evaluate((bytes) => EstStorage.write("taxclients.csv", Uint8Array.from(bytes)),
      [...clients]);
    await page.reload();
    const label = await page.$$eval("#client option", (os) =>
      os.map((x) => x.textContent).find((t) => t.startsWith("Poe, Ann")));
    assert.ok(label, "the saved client is offered");
    await page.selectOption("#client", { label });
    await page.click("#draw");
    await page.waitForSelector("#picture svg");
    const lines = clients.toString("latin1").split(/\r?\n/);
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "est1040-web-picture-"));
    try {
      fs.writeFileSync(path.join(dir, "household.csv"),
        lines[0] + "\r\n" + lines.find((l) => l.includes("Poe, Ann")) + "\r\n");
      const sweep = spawnSync(program, ["estimate", "--sweep", "W2Wages1=0:30000:100", "--marginal",
        "W2Wages1", "household.csv"], { cwd: dir }).stdout;
      assert.ok((await download(page, "#csv")).bytes.equals(sweep), "the client's sweep");
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  } });
  fs.mkdirSync(o.artifacts, { recursive: true });
  await runAndExit(cases, (c) => c.run(), async () => {
    await browser.close();
  });
})().catch((e) => { console.log("FAIL " + e.stack); process.exit(1); });
