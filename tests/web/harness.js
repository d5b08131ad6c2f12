// What the browser tests share: the terminal program in tmux and the page
// in Chromium, each read as 80x25 cells of a character and PC colours.
"use strict";
const { execFileSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The keys of a case: a name of the table below, or text typed as it is.
const tmuxKeys = {
  Enter: "Enter", Tab: "Tab", ShiftTab: "BTab", Escape: "Escape", Backspace: "BSpace",
  Up: "Up", Down: "Down", Left: "Left", Right: "Right", Home: "Home", End: "End",
};
const pageKeys = {
  Enter: "Enter", Tab: "Tab", ShiftTab: "Shift+Tab", Escape: "Escape", Backspace: "Backspace",
  Up: "ArrowUp", Down: "ArrowDown", Left: "ArrowLeft", Right: "ArrowRight", Home: "Home",
  End: "End",
};
for (let i = 1; i <= 10; ++i) tmuxKeys["F" + i] = pageKeys["F" + i] = "F" + i;

// ANSI colour numbers and the PC's: bits 0 and 2 swapped.
const pcOfAnsi = (n) => (n & 8) | ((n & 1) << 2) | (n & 2) | ((n & 4) >> 2);

// capture-pane -p -e -N: characters with SGR sequences whose state carries
// across lines. Cells of {ch, fg, bg, blink}.
function parseCapture(text) {
  const rows = [];
  let fg = 7, bg = 0, bold = false, blink = false, reverse = false;
  for (const line of text.split("\n").slice(0, 25)) {
    const row = [];
    for (let i = 0; i < line.length; ) {
      if (line[i] === "\x1b" && line[i + 1] === "[") {
        const end = line.indexOf("m", i);
        const ps = line.slice(i + 2, end).split(";").map((x) => (x === "" ? 0 : Number(x)));
        for (let j = 0; j < ps.length; ++j) {
          const p = ps[j];
          if (p === 0) { fg = 7; bg = 0; bold = blink = reverse = false; }
          else if (p === 1) bold = true;
          else if (p === 5) blink = true;
          else if (p === 7) reverse = true;
          else if (p === 22) bold = false;
          else if (p === 25) blink = false;
          else if (p === 27) reverse = false;
          else if (p >= 30 && p <= 37) fg = pcOfAnsi(p - 30);
          else if (p === 39) fg = 7;
          else if (p >= 40 && p <= 47) bg = pcOfAnsi(p - 40);
          else if (p === 49) bg = 0;
          else if (p >= 90 && p <= 97) fg = pcOfAnsi(p - 90 + 8);
          else if (p >= 100 && p <= 107) bg = pcOfAnsi(p - 100 + 8);
          else if (p === 38 || p === 48) {
            const n = ps[j + 2];
            j += 2;
            if (p === 38) fg = n < 16 ? pcOfAnsi(n) : n; else bg = n < 16 ? pcOfAnsi(n) : n;
          }
        }
        i = end + 1;
        continue;
      }
      const cp = line.codePointAt(i);
      const ch = String.fromCodePoint(cp);
      i += ch.length;
      let f = fg | (bold && fg < 8 ? 8 : 0), b = bg;
      if (reverse) [f, b] = [b, f];
      row.push({ ch: ch === "\u00a0" ? " " : ch, fg: f, bg: b, blink });
    }
    while (row.length < 80) row.push({ ch: " ", fg: null, bg: null, blink: false });
    rows.push(row.slice(0, 80));
  }
  return rows;
}

class TmuxProgram {
  // `keep`: the pane stays after the program ends (a shell waits on), so
  // that its last screen can be read.
  constructor(program, env, keep) {
    this.socket = "est1040-web-" + process.pid + "-" + Math.random().toString(36).slice(2, 8);
    this.dir = fs.mkdtempSync(path.join(os.tmpdir(), "est1040-web-term-"));
    const vars = Object.entries({ TERM: "tmux-256color", LANG: "C.UTF-8", HOME: this.dir, ...env })
      .map(([k, v]) => `${k}=${v}`).join(" ");
    const run = `env -u XDG_CONFIG_HOME -u EST1040_PRINTER -u NO_COLOR ${vars} ${program}`;
    this.tmux("-f", "/dev/null", "new-session", "-d", "-s", "t", "-x", "80", "-y", "25", "-c",
      this.dir, keep ? `sh -c '${run}; exec sleep 1000' 2>/dev/null` : `exec ${run}`);
    this.tmux("set", "-s", "escape-time", "0");
    this.tmux("set", "-g", "status", "off");
    this.tmux("set", "-g", "window-size", "manual");
    this.pid = Number(this.tmux("display", "-p", "-t", "t", "#{pane_pid}").trim());
    if (keep) {
      // The program is the shell's child.
      for (const start = Date.now(); Date.now() - start < 5000; ) {
        const children = fs.readFileSync(`/proc/${this.pid}/task/${this.pid}/children`, "utf8").trim();
        if (children) { this.pid = Number(children.split(" ")[0]); break; }
      }
    }
  }
  tmux(...args) {
    return execFileSync("tmux", ["-L", this.socket, ...args], { encoding: "utf8" });
  }
  reads() {
    try {
      return Number(/syscr: (\d+)/.exec(fs.readFileSync(`/proc/${this.pid}/io`, "utf8"))[1]);
    } catch (e) {
      return -1;  // ended
    }
  }
  capture() { return this.tmux("capture-pane", "-p", "-e", "-N", "-t", "t"); }
  // Waits until the program has read what was sent and drawn since.
  async settle(before) {
    const start = Date.now();
    while (this.reads() === before && Date.now() - start < 5000) await sleep(10);
    let last = this.capture();
    for (let same = 0; same < 3 && Date.now() - start < 15000; ) {
      await sleep(40);
      const now = this.capture();
      same = now === last ? same + 1 : 0;
      last = now;
    }
  }
  async start() { await this.settle(-2); }
  async send(key) {
    const before = this.reads();
    if (key in tmuxKeys) this.tmux("send-keys", "-t", "t", tmuxKeys[key]);
    else this.tmux("send-keys", "-t", "t", "-l", key);
    await this.settle(before);
    // The program's own Esc delay tells a lone Esc from a sequence.
    if (key === "Escape") await sleep(60);
  }
  // Waits until the program's file `name` holds `text`.
  async waitForFile(name, text) {
    const file = path.join(this.dir, name);
    for (const start = Date.now(); Date.now() - start < 10000; await sleep(20))
      if (fs.existsSync(file) && fs.readFileSync(file, "latin1").includes(text)) return;
    throw new Error(`${name} of the terminal program never held ${text}`);
  }
  cells() { return parseCapture(this.capture()); }
  // The cursor's cell from 0 (row * 80 + column), or -1 while it is hidden.
  cursor() {
    const [x, y, shown] = this.tmux("display", "-p", "-t", "t",
      "#{cursor_x} #{cursor_y} #{cursor_flag}").trim().split(" ").map(Number);
    return shown ? y * 80 + x : -1;
  }
  close() {
    try { this.tmux("kill-server"); } catch (e) { /* already gone */ }
    const uid = process.getuid ? process.getuid() : 0;
    fs.rmSync(path.join(process.env.TMUX_TMPDIR || "/tmp", `tmux-${uid}`, this.socket),
      { force: true });
    fs.rmSync(this.dir, { recursive: true, force: true });
  }
}

// The page's cells: each span's text and its computed colours as PC
// colour numbers, the cursor's cell.
async function pageCells(page) {
  return page.evaluate(() => {
    const palette = {};
    const probe = document.createElement("span");
    document.body.appendChild(probe);
    for (let i = 0; i < 16; ++i) {
      probe.className = "f" + i;
      palette[getComputedStyle(probe).color] = i;
    }
    probe.remove();
    const lines = [...document.getElementById("screen").children];
    return {
      rows: lines.map((line) => [...line.children].map((span) => {
        const cs = getComputedStyle(span);
        return {
          ch: span.textContent === "\u00a0" ? " " : span.textContent,
          fg: palette[cs.color],
          bg: palette[cs.backgroundColor.replace("rgba(0, 0, 0, 0)", "rgb(0, 0, 0)")],
          blink: span.classList.contains("blink"),
        };
      })),
      texts: lines.map((line) => line.textContent),
      cursor: [...document.querySelectorAll("#screen span")].findIndex(
        (span) => span.classList.contains("cursor")),
      cursors: document.querySelectorAll("#screen .cursor").length,
    };
  });
}

// Presses a key and waits until the program waits for the next, or with
// `pause` until it waits at all (a pause, the error screen's wait).
async function pressOnPage(page, key, pause) {
  if (key in pageKeys) await page.keyboard.press(pageKeys[key]);
  else for (const ch of key) await page.keyboard.press(ch);
  await page.waitForFunction((p) => window.est1040 && (p ? window.est1040.waiting : window.est1040.idle),
    !!pause, { timeout: 20000 });
}

// The first cell that differs, in one line, or null.
function firstDifference(term, web) {
  for (let r = 0; r < 25; ++r)
    for (let c = 0; c < 80; ++c) {
      const a = term[r][c], b = web[r][c];
      if (a.ch !== b.ch) return `row ${r + 1} col ${c + 1}: '${a.ch}' in the terminal, '${b.ch}' on the page`;
      if (a.fg !== null && (a.fg !== b.fg || a.bg !== b.bg || a.blink !== b.blink))
        return `row ${r + 1} col ${c + 1} '${a.ch}': colours ${a.fg}/${a.bg}${a.blink ? " blink" : ""}` +
          ` in the terminal, ${b.fg}/${b.bg}${b.blink ? " blink" : ""} on the page`;
    }
  return null;
}

module.exports = { TmuxProgram, pageCells, pressOnPage, firstDifference, sleep };
