// Nothing leaves the machine: every page loaded and each feature worked
// (the form's keys, F10, F7, the downloads, the saved clients, a loaded
// file; the batch estimate; the picture and its downloads) with Chromium's
// every outside request sent to a proxy of the test's own that refuses
// and counts them, and the pages' own requests recorded: only the site's
// files (and the data: and blob: addresses made in the page). The site is
// also served over HTTP on this machine, where it runs as from file://.
"use strict";
const assert = require("assert");
const fs = require("fs");
const http = require("http");
const net = require("net");
const os = require("os");
const path = require("path");
const { pressOnPage } = require("./harness.js");
const { options, openBrowser, runAndExit } = require("./site.js");

const o = options();
const siteDir = path.resolve(o.site);
const outside = [];
const proxy = http.createServer((req, res) => {
  outside.push(req.method + " " + req.url);
  res.writeHead(403);
  res.end();
});
proxy.on("connect", (req, socket) => {
  outside.push("CONNECT " + req.url);
  socket.end("HTTP/1.1 403 Forbidden\r\n\r\n");
});
// The site over HTTP, on the loopback (which the proxy is bypassed for).
const server = http.createServer((req, res) => {
  const file = path.join(siteDir, path.normalize(decodeURIComponent(req.url.split("?")[0]))
    .replace(/^(\.\.[/\\])+/, ""));
  fs.readFile(file, (err, data) => {
    if (err) { res.writeHead(404); return res.end(); }
    const type = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };
    res.writeHead(200, { "Content-Type": type[path.extname(file)] || "application/octet-stream" });
    res.end(data);
  });
});
const listen = (s) => new Promise((r) => s.listen(0, "127.0.0.1", () => r(s.address().port)));

(async () => {
  const proxyPort = await listen(proxy);
  const port = await listen(server);
  const browser = await openBrowser(o, [`--proxy-server=http://127.0.0.1:${proxyPort}`]);
  const own = [];
  const allowed = (url) => url.startsWith("file://" + siteDir + "/") || url.startsWith("data:") ||
    url.startsWith("blob:") || url.startsWith(`http://127.0.0.1:${port}/`);
  browser.context.on("request", (r) => own.push(r.url()));
  const page = await browser.context.newPage();
  const site = "file://" + siteDir + "/";
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "est1040-web-privacy-"));
  fs.writeFileSync(path.join(dir, "few.csv"), "CaseId,FilingStatus,W2Wages1\r\na,S,12000\r\nb,H,9000\r\n");
  const download = (selector) => Promise.all([page.waitForEvent("download"), page.click(selector)]);
  const cases = [
    { name: "the form page, its keys and files", async run() {
      await page.goto(site + "index.html");
      await page.waitForFunction(() => window.est1040 && window.est1040.idle);
      await page.focus("#screen");
      for (const k of ["Enter", "D", "O", "E", "Enter", "Enter", "Enter", "Enter", "123456789",
                       "Enter", "Enter", "20000", "Enter", "F5", "F5", "F10", "F7", "F1", "F9"])
        await pressOnPage(page, k);
      for (const name of ["taxclients.csv", "taxnames.dat", "printer.txt"])
        await download(`#files button[data-file="${name}"]`);
      await download("#print-download");
      await page.click("#list-clients");
      await page.waitForFunction(() => document.getElementById("clients").textContent !== "");
      await page.setInputFiles("#load-names", path.join(dir, "few.csv"));
      await page.goto(site + "index.html?open=DOE");
      await page.waitForFunction(() => window.est1040 && window.est1040.idle);
      await page.check("#mono");
    } },
    { name: "the batch page", async run() {
      await page.goto(site + "batch.html");
      await page.setInputFiles("#input", path.join(dir, "few.csv"));
      await page.click("#estimate");
      await page.waitForSelector("#download");
      await download("#download");
    } },
    { name: "the picture page", async run() {
      await page.goto(site + "picture.html");
      await page.click("#draw");
      await page.waitForSelector("#picture svg");
      for (const b of ["#svg", "#png", "#csv"]) await download(b);
    } },
    { name: "the form page served over HTTP on this machine", async run() {
      await page.goto(`http://127.0.0.1:${port}/index.html`);
      await page.waitForFunction(() => window.est1040 && window.est1040.idle);
      await page.focus("#screen");
      await pressOnPage(page, "Enter");
      assert.ok((await page.textContent("#screen")).includes("TOTAL EARNED INCOME"));
    } },
    { name: "no request but the site's own files", async run() {
      assert.deepStrictEqual(outside, [], "requests that went out of the machine");
      assert.deepStrictEqual(own.filter((u) => !allowed(u)), [], "the pages' other requests");
      assert.ok(own.some((u) => u.endsWith("/est1040-form.js")), "the pages' requests were seen");
    } },
  ];
  await runAndExit(cases, (c) => c.run(), async () => {
    await browser.close();
    proxy.close();
    server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  });
})().catch((e) => { console.log("FAIL " + e.stack); process.exit(1); });
