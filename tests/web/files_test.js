// The form page's files: a client saved with F10 is in both files, byte
// for byte as the terminal program saves it but for the CaseId, and still
// there after a reload; each file downloads under its name; F7's job is
// `est1040 print` of the saved row; a full storage is error 61 with the
// client kept; a clients file loaded from disk is listed and opened; a
// second tab waits for the first.
"use strict";
const { execFileSync } = require("child_process");
const assert = require("assert");
const fs = require("fs");
const path = require("path");
const { TmuxProgram, pageCells, pressOnPage } = require("./harness.js");
const { options, openBrowser, runAndExit } = require("./site.js");

const o = options();
const site = "file://" + path.resolve(o.site, "index.html");
const program = path.resolve(o.program);
const custom = fs.readFileSync(path.join(__dirname, "../../examples/custom.msg"));

// Name, three fields passed, the SSN, field 7 passed, wages and
// withholding; back up to the name; save.
const client = [];
for (const step of ["SMITH, JOHN", "", "", "", "123456789", "", "18000", "2100"]) {
  if (step) client.push(step);
  client.push("Enter");
}
for (let i = 0; i < 8; ++i) client.push("Up");

const stored = (page, name) => page.evaluate((n) => {
  const b = EstStorage.read(n);
  return b === null ? null : Array.from(b);
}, name).then((a) => (a === null ? null : Buffer.from(a)));
const screenText = async (page) => (await pageCells(page)).texts.join("\n");
// The CaseId (the first value) differs from run to run: the time and the
// process number.
const withoutCaseIds = (csv) => csv.toString("latin1").replace(/^[^,\r\n]*,/gm, "#,");

async function fresh(browser) {
  const page = await browser.context.newPage();
  page.on("pageerror", (e) => console.log("page error: " + e.message));
  await page.goto(site);
  await page.evaluate(() => localStorage.clear());
  await page.reload();
  await page.waitForFunction(() => window.est1040 && window.est1040.idle);
  await page.focus("#screen");
  return page;
}
async function keys(page, list) {
  for (const k of list) await pressOnPage(page, k);
}

(async () => {
  const browser = await openBrowser(o);
  let page = null;
  const cases = [
    { name: "F10 saves both files as the terminal program does", async run() {
      page = await fresh(browser);
      await keys(page, ["Enter", ...client, "F10"]);
      const term = new TmuxProgram(program);
      try {
        await term.start();
        for (const k of ["Enter", ...client, "F10"]) await term.send(k);
        await term.waitForFile("taxclients.csv", "SMITH, JOHN");
        await term.waitForFile("taxnames.dat", "SMITH, JOHN");
        const csv = await stored(page, "taxclients.csv");
        const names = await stored(page, "taxnames.dat");
        assert.ok(csv && csv.includes("SMITH, JOHN"), "the clients file holds the client");
        assert.ok(names && names.includes("SMITH, JOHN"), "the names file holds the client");
        assert.strictEqual(withoutCaseIds(csv),
          withoutCaseIds(fs.readFileSync(path.join(term.dir, "taxclients.csv"))));
        assert.ok(names.equals(fs.readFileSync(path.join(term.dir, "taxnames.dat"))),
          "taxnames.dat as the terminal program writes it");
      } finally {
        term.close();
      }
    } },
    { name: "a reload keeps both files", async run() {
      const before = [await stored(page, "taxclients.csv"), await stored(page, "taxnames.dat")];
      await page.reload();
      await page.waitForFunction(() => window.est1040 && window.est1040.idle);
      assert.ok(before[0].equals(await stored(page, "taxclients.csv")));
      assert.ok(before[1].equals(await stored(page, "taxnames.dat")));
    } },
    { name: "each file downloads under its name", async run() {
      for (const name of ["taxclients.csv", "taxnames.dat", "custom.msg"]) {
        const button = page.locator(`#files button[data-file="${name}"]`);
        const [download] = await Promise.all([page.waitForEvent("download"), button.click()]);
        assert.strictEqual(download.suggestedFilename(), name);
        const bytes = fs.readFileSync(await download.path());
        assert.ok(bytes.equals(await stored(page, name)), name + " downloads as stored");
      }
    } },
    { name: "F7 prints what est1040 print prints of the saved row", async run() {
      // The saved client opened as `est1040 open` opens it, then printed.
      await page.goto(site + "?open=123-45-6789");
      await page.waitForFunction(() => window.est1040 && window.est1040.idle);
      await page.focus("#screen");
      await keys(page, ["Enter", "F7"]);
      const job = await stored(page, "printer.txt");
      const dir = fs.mkdtempSync(path.join(require("os").tmpdir(), "est1040-web-print-"));
      let printed;
      try {
        fs.writeFileSync(path.join(dir, "taxclients.csv"), await stored(page, "taxclients.csv"));
        fs.writeFileSync(path.join(dir, "custom.msg"), custom);
        // print ends at the last form feed; the printer also takes the
        // line end after it, as the terminal program's F7 writes it.
        printed = execFileSync(program, ["print"], { cwd: dir });
        if (!job.equals(Buffer.concat([printed, Buffer.from("\r\n")]))) {
          fs.writeFileSync(path.join(o.artifacts, "f7-printer.txt"), job);
          fs.writeFileSync(path.join(o.artifacts, "f7-est1040-print.txt"), printed);
          assert.fail("F7's job differs from est1040 print's (both kept in " + o.artifacts + ")");
        }
      } finally {
        fs.rmSync(dir, { recursive: true, force: true });
      }
      assert.ok(await page.locator("#printout pre").first().isVisible(), "the printable page");
      const [download] = await Promise.all([page.waitForEvent("download"),
        page.click("#print-download")]);
      assert.ok(fs.readFileSync(await download.path()).equals(printed), "the job's download");
      // Printed on Letter and A4 (less the page's 12 mm margins): the job's
      // lines, which never wrap, fit the sheet's width.
      const viewport = page.viewportSize();
      for (const [format, mm] of [["Letter", 215.9 - 24], ["A4", 210 - 24]]) {
        await page.setViewportSize({ width: Math.floor(mm / 25.4 * 96), height: 1000 });
        await page.emulateMedia({ media: "print" });
        const over = await page.evaluate(() => [...document.querySelectorAll("#printout pre")]
          .filter((pre) => pre.scrollWidth > pre.clientWidth).length);
        assert.strictEqual(over, 0, "a sheet whose lines are wider than " + format);
        await page.pdf({ format, path: path.join(o.artifacts, `f7-${format}.pdf`) });
        await page.emulateMedia({ media: "screen" });
      }
      await page.setViewportSize(viewport);
      await page.screenshot({ path: path.join(o.artifacts, "form-page.png"), fullPage: true });
    } },
    { name: "F8's report, labels and export as est1040 names writes them", async run() {
      const dir = fs.mkdtempSync(path.join(require("os").tmpdir(), "est1040-web-names-"));
      try {
        fs.writeFileSync(path.join(dir, "taxnames.dat"), await stored(page, "taxnames.dat"));
        for (const [choice, what] of [["3", "report"], ["4", "labels"]]) {
          await page.focus("#screen");
          const before = (await stored(page, "printer.txt")).length;
          await keys(page, ["F8", choice]);
          const job = (await stored(page, "printer.txt")).subarray(before);
          const printed = execFileSync(program, ["names", what], { cwd: dir });
          const [download] = await Promise.all([page.waitForEvent("download"),
            page.click("#print-download")]);
          const bytes = fs.readFileSync(await download.path());
          if (!bytes.equals(printed)) {
            fs.writeFileSync(path.join(o.artifacts, `f8-${what}-printer.txt`), job);
            fs.writeFileSync(path.join(o.artifacts, `f8-${what}-est1040-names.txt`), printed);
            assert.fail(`F8's ${what} differs from est1040 names ${what}'s (kept in ${o.artifacts})`);
          }
          assert.ok(await page.locator("#printout pre").first().isVisible(), "the printable page");
        }
        // An export is a stored file of its own, with its own download.
        await page.focus("#screen");
        await keys(page, ["F8", "1", "CLIENTS", "Enter"]);
        const exported = execFileSync(program, ["names", "export", "--plain"], { cwd: dir });
        assert.ok(exported.equals(await stored(page, "CLIENTS.dat")), "CLIENTS.dat as exported");
        const [download] = await Promise.all([page.waitForEvent("download"),
          page.locator("#files button", { hasText: "CLIENTS.dat" }).click()]);
        assert.strictEqual(download.suggestedFilename(), "CLIENTS.dat");
        assert.ok(fs.readFileSync(await download.path()).equals(exported));
      } finally {
        fs.rmSync(dir, { recursive: true, force: true });
      }
    } },
    { name: "a full storage is error 61, the client kept", async run() {
      await page.close();
      page = await fresh(browser);
      await keys(page, ["Enter", ...client, "F10", "F2"]);
      // Fill the storage to its quota.
      await page.evaluate(() => {
        const chunk = "x".repeat(256 * 1024);
        for (let i = 0; ; ++i) {
          try { localStorage.setItem("filler/" + i, chunk); } catch (e) { break; }
        }
        for (let n = 32 * 1024; n >= 16; n /= 2)
          for (let i = 0; ; ++i) {
            try { localStorage.setItem("fill/" + n + "/" + i, "x".repeat(n)); } catch (e) { break; }
          }
      });
      const before = await stored(page, "taxclients.csv");
      const usedBefore = await page.evaluate(() => Object.keys(localStorage).length);
      await pressOnPage(page, "F10", true);  // to the error screen's wait
      await page.waitForFunction(() => document.getElementById("screen").textContent
        .includes("Error Code :  61"), null, { timeout: 5000 }).catch(async () => {
        throw new Error("no error 61 (" + usedBefore + " keys; clients file " +
          before.length + " then " + (await stored(page, "taxclients.csv")).length + "):\n" +
          await screenText(page));
      });
      // Whichever write of the save met the full storage first: the note of
      // the save, the names file or the clients file.
      assert.match(await screenText(page),
        /(taxclients\.csv|taxclients\.csv\.pending|taxnames\.dat) cannot be written/);
      await page.evaluate(() => {
        for (const k of Object.keys(localStorage))
          if (k.startsWith("fill")) localStorage.removeItem(k);
      });
      await pressOnPage(page, "Enter");
      assert.ok((await screenText(page)).includes("SMITH, JOHN"), "the client is back");
      assert.ok(before.equals(await stored(page, "taxclients.csv")), "the file as it was");
    } },
    { name: "a second tab waits for the first", async run() {
      const second = await browser.context.newPage();
      await second.goto(site);
      await second.waitForFunction(() => document.getElementById("status").textContent
        .includes("Waiting"));
      assert.ok(!(await second.evaluate(() => window.est1040.waiting)), "not started");
      await page.close();
      await second.waitForFunction(() => window.est1040 && window.est1040.idle);
      page = second;
    } },
    { name: "a clients file loaded from disk is listed and opened", async run() {
      const dir = fs.mkdtempSync(path.join(require("os").tmpdir(), "est1040-web-load-"));
      try {
        const term = new TmuxProgram(program);
        try {
          await term.start();
          for (const k of ["Enter", ...client.map((k) => k === "SMITH, JOHN" ? "DOE, JANE" : k),
                           "F10"]) await term.send(k);
          await term.waitForFile("taxclients.csv", "DOE, JANE");
          fs.copyFileSync(path.join(term.dir, "taxclients.csv"), path.join(dir, "clients.csv"));
        } finally {
          term.close();
        }
        await page.setInputFiles("#load-clients", path.join(dir, "clients.csv"));
        await page.waitForFunction(() => EstStorage.read("taxclients.csv") !== null &&
          new TextDecoder().decode(EstStorage.read("taxclients.csv")).includes("DOE, JANE"));
        await page.click("#list-clients");
        await page.waitForFunction(() => document.getElementById("clients").textContent !== "");
        const listed = await page.textContent("#clients");
        const native = execFileSync(program, ["open", "--list", "--file", path.join(dir, "clients.csv")],
          { encoding: "latin1" });
        assert.strictEqual(listed, native);
        await page.fill("#open-key", "DOE");
        await page.click("#open-client");
        await page.waitForFunction(() => window.est1040 && window.est1040.idle);
        await page.focus("#screen");
        await pressOnPage(page, "Enter");
        assert.ok((await screenText(page)).includes("DOE, JANE"), await screenText(page));
      } finally {
        fs.rmSync(dir, { recursive: true, force: true });
      }
    } },
  ];
  fs.mkdirSync(o.artifacts, { recursive: true });
  await runAndExit(cases, (c) => c.run(), async () => {
    await browser.close();
  });
})().catch((e) => { console.log("FAIL " + e.stack); process.exit(1); });
