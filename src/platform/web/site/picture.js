// The credit picture: one household swept over its wages by the estimate
// tool (estimate-run.js), drawn as two panels sharing the earnings axis:
// the earned income credit, and the marginal rate of the tax after credits
// (per 100 dollars more). Each plotted point carries a <title>.
"use strict";

(() => {
  const $ = (id) => document.getElementById(id);
  const NS = "http://www.w3.org/2000/svg";
  let sweepBytes = null, svg = null;

  const el = (name, attrs, parent) => {
    const e = document.createElementNS(NS, name);
    for (const [k, v] of Object.entries(attrs || {})) e.setAttribute(k, v);
    if (parent) parent.appendChild(e);
    return e;
  };
  const money = (v) => Math.round(v).toLocaleString("en-US");

  // The values of one CSV line, quotes taken off.
  const values = (line) => {
    const out = [];
    for (let i = 0; i <= line.length; ) {
      let v = "";
      if (line[i] === '"') {
        for (++i; i < line.length; ++i) {
          if (line[i] === '"' && line[i + 1] === '"') { v += '"'; ++i; }
          else if (line[i] === '"') { ++i; break; }
          else v += line[i];
        }
      }
      const end = line.indexOf(",", i);
      v += line.slice(i, end < 0 ? line.length : end);
      out.push(v);
      i = end < 0 ? line.length + 1 : end + 1;
    }
    return out;
  };

  // The clients saved by F10 (the form's clients file in this browser's
  // storage), newest first: each row is a household as it was saved.
  const saved = EstStorage.read("taxclients.csv");
  const savedLines = saved ? new TextDecoder("latin1").decode(saved).split(/\r?\n/) : [];
  const savedHeader = savedLines.shift();
  if (savedHeader) {
    const cols = values(savedHeader);
    const name = cols.indexOf("ClientName"), ssn = cols.indexOf("ClientSsn");
    savedLines.forEach((line, i) => {
      if (line.trim() === "") return;
      const v = values(line);
      const option = document.createElement("option");
      option.value = String(i);
      option.textContent = `${v[name].trim() || "(no name)"} ${v[ssn] ? "(" + v[ssn].slice(-4) + ")" : ""}` +
        ` saved ${v[0]}`;
      $("client").insertBefore(option, $("client").options[1] || null);
    });
  }

  // The CSV of one household, as est1040 estimate reads it.
  const household = () => {
    if ($("client").value !== "")
      return savedHeader + "\r\n" + savedLines[Number($("client").value)] + "\r\n";
    const columns = ["CaseId", "FilingStatus", "EicChildren"];
    const values = ["household", $("status").value, $("children").value];
    for (const pair of $("amounts").value.split(",")) {
      const [k, v] = pair.split("=").map((x) => (x || "").trim());
      if (k) { columns.push(k); values.push(v || ""); }
    }
    return columns.join(",") + "\r\n" + values.join(",") + "\r\n";
  };

  const parse = (text) => {
    const lines = text.trim().split(/\r?\n/);
    const header = lines.shift().split(",");
    const at = (name) => header.indexOf(name);
    const w = at("W2Wages1"), c = at("EarnedIncomeCredit"), m = at("MarginalIncomeTax");
    // statusText is quoted and has no comma: the values split plainly.
    return lines.map((l) => l.split(",")).map((v) => ({
      earnings: Number(v[w]), credit: Number(v[c]), rate: Number(v[m]) }));
  };

  const draw = (points) => {
    const W = 760, H = 520, left = 70, right = 20, top = 30, gap = 50;
    const panelH = (H - top - gap - 40) / 2;
    const x0 = points[0].earnings, x1 = points[points.length - 1].earnings;
    const sx = (x) => left + (x - x0) / Math.max(x1 - x0, 1) * (W - left - right);
    svg = el("svg", { xmlns: NS, width: W, height: H, viewBox: `0 0 ${W} ${H}`,
      "font-family": "DejaVu Sans, sans-serif", "font-size": 11 });
    el("rect", { width: W, height: H, fill: "#fff" }, svg);
    const panels = [
      { key: "credit", name: "Earned income credit ($)", color: "#1f5fa8", y: top,
        label: (p) => `earnings ${money(p.earnings)}: credit ${money(p.credit)}` },
      { key: "rate", name: "Marginal rate (tax after credits, per $100)", color: "#b8451f",
        y: top + panelH + gap,
        label: (p) => `earnings ${money(p.earnings)}: marginal rate ${p.rate.toFixed(2)}` },
    ];
    for (const panel of panels) {
      const vs = points.map((p) => p[panel.key]);
      let lo = Math.min(0, ...vs), hi = Math.max(...vs);
      if (hi === lo) hi = lo + 1;
      const sy = (v) => panel.y + panelH - (v - lo) / (hi - lo) * panelH;
      const g = el("g", { class: "panel", "data-panel": panel.key }, svg);
      el("text", { x: left, y: panel.y - 8, "font-weight": "bold" }, g).textContent = panel.name;
      el("line", { x1: left, x2: W - right, y1: sy(0), y2: sy(0), stroke: "#999" }, g);
      el("line", { x1: left, x2: left, y1: panel.y, y2: panel.y + panelH, stroke: "#999" }, g);
      for (const v of [lo, hi]) {
        el("text", { x: left - 6, y: sy(v) + 4, "text-anchor": "end" }, g).textContent =
          panel.key === "rate" ? v.toFixed(0) : money(v);
      }
      el("polyline", { fill: "none", stroke: panel.color, "stroke-width": 1.5,
        points: points.map((p) => `${sx(p.earnings).toFixed(1)},${sy(p[panel.key]).toFixed(1)}`)
          .join(" ") }, g);
      for (const p of points) {
        const dot = el("circle", { cx: sx(p.earnings).toFixed(1), cy: sy(p[panel.key]).toFixed(1),
          r: 1.6, fill: panel.color, class: "point", "data-earnings": p.earnings,
          "data-value": p[panel.key] }, g);
        el("title", {}, dot).textContent = panel.label(p);
      }
    }
    // The shared earnings axis.
    const axisY = H - 20;
    for (let i = 0; i <= 6; ++i) {
      const x = x0 + (x1 - x0) * i / 6;
      el("text", { x: sx(x), y: axisY, "text-anchor": "middle" }, svg).textContent = money(x);
    }
    el("text", { x: W / 2, y: H - 4, "text-anchor": "middle" }, svg).textContent = "Wages ($)";
    $("picture").textContent = "";
    $("picture").appendChild(svg);

    // The numbers under the pointer: the nearest point's earnings.
    svg.addEventListener("mousemove", (e) => {
      const box = svg.getBoundingClientRect();
      const x = x0 + (e.clientX - box.left - left) / (W - left - right) * (x1 - x0);
      let best = points[0];
      for (const p of points) if (Math.abs(p.earnings - x) < Math.abs(best.earnings - x)) best = p;
      $("readout").textContent = `Wages ${money(best.earnings)}: credit ${money(best.credit)},` +
        ` marginal rate ${best.rate.toFixed(2)} per $100`;
    });
  };

  const svgText = () => new XMLSerializer().serializeToString(svg);

  $("draw").addEventListener("click", () => {
    const sweep = `W2Wages1=${$("from").value.trim()}:${$("to").value.trim()}:${$("step").value.trim()}`;
    const file = new File([household()], "household.csv", { type: "text/csv" });
    const parts = [];
    $("messages").textContent = "";
    $("readout").textContent = "Drawing…";
    EstRun(file, ["--sweep", sweep, "--marginal", "W2Wages1", "household.csv"], {
      out(chunks) { parts.push(...chunks); },
      err(text) { $("messages").textContent += text; },
      done(status) {
        sweepBytes = new Blob(parts, { type: "text/csv" });
        if (status === 2) {
          $("readout").textContent = "Not drawn (see the message below).";
          return;
        }
        sweepBytes.text().then((text) => {
          draw(parse(text));
          $("readout").textContent = "Move the pointer over the picture for its numbers.";
          $("downloads").hidden = false;
          $("picture").dataset.drawn = String(Date.now());
        });
      },
    });
  });

  $("svg").addEventListener("click", () =>
    EstStorage.download("credit.svg", new TextEncoder().encode(svgText()), "image/svg+xml"));
  $("csv").addEventListener("click", async () =>
    EstStorage.download("household-sweep.csv", new Uint8Array(await sweepBytes.arrayBuffer()),
      "text/csv"));
  $("png").addEventListener("click", () => {
    const img = new Image();
    const url = URL.createObjectURL(new Blob([svgText()], { type: "image/svg+xml" }));
    img.onload = () => {
      const canvas = document.createElement("canvas");
      canvas.width = img.width;
      canvas.height = img.height;
      canvas.getContext("2d").drawImage(img, 0, 0);
      URL.revokeObjectURL(url);
      canvas.toBlob(async (png) =>
        EstStorage.download("credit.png", new Uint8Array(await png.arrayBuffer()), "image/png"));
    };
    img.src = url;
  });
})();
