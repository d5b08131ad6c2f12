// The form page: the program's screen as 25 lines of 80 cells, the keys of
// the form, the speaker, the files and the print jobs. The program itself
// (est1040-form.js) calls the functions of `est` below.
"use strict";

// Key codes as the program reads them: extended keys are 256 + scan code.
const EXT = 256;
const namedKeys = {
  F1: EXT + 59, F2: EXT + 60, F3: EXT + 61, F4: EXT + 62, F5: EXT + 63, F6: EXT + 64,
  F7: EXT + 65, F8: EXT + 66, F9: EXT + 67, F10: EXT + 68,
  Home: EXT + 71, ArrowUp: EXT + 72, PageUp: EXT + 73, ArrowLeft: EXT + 75,
  ArrowRight: EXT + 77, End: EXT + 79, ArrowDown: EXT + 80, PageDown: EXT + 81,
  Insert: EXT + 82, Delete: EXT + 83,
  Escape: 27, Tab: 9, Enter: 13, Backspace: 8,
};
const kShiftTab = EXT + 15;

function startForm() {
  const screenEl = document.getElementById("screen");
  const statusEl = document.getElementById("status");
  const monoEl = document.getElementById("mono");
  const cells = [];        // 2000 spans
  const shown = new Uint8Array(4000);  // what the spans show: byte, attribute
  let glyphs = null;
  let fromUnicode = new Map();
  let cursorAt = -1;
  let last = null;         // the last page drawn, for a redraw in another look

  for (let r = 0; r < 25; ++r) {
    const line = document.createElement("div");
    for (let c = 0; c < 80; ++c) {
      const span = document.createElement("span");
      span.textContent = " ";
      span.className = "f7 b0";
      line.appendChild(span);
      cells.push(span);
    }
    screenEl.appendChild(line);
  }

  // The look of one attribute. Monochrome is the terminal's without colour:
  // bright as bold, dark on light reversed.
  const classOf = (attr) => {
    const fg = attr & 15, bg = (attr >> 4) & 7;
    const blink = attr & 0x80 ? " blink" : "";
    if (!monoEl.checked) return "f" + fg + " b" + bg + blink;
    const bright = fg & 8 ? 15 : 7;
    if (bg !== 0 && (fg & 7) === 0) return "f0 b7" + blink;
    return "f" + bright + " b0" + blink;
  };

  const draw = (page, row, col, visible) => {
    last = { page: page.slice(), row, col, visible };
    for (let i = 0; i < 2000; ++i) {
      const ch = page[2 * i], attr = page[2 * i + 1];
      if (shown[2 * i] === ch && shown[2 * i + 1] === attr) continue;
      shown[2 * i] = ch;
      shown[2 * i + 1] = attr;
      cells[i].textContent = glyphs[ch];
      cells[i].className = classOf(attr);
    }
    const at = visible ? (row - 1) * 80 + (col - 1) : -1;
    if (at !== cursorAt) {
      if (cursorAt >= 0) cells[cursorAt].classList.remove("cursor");
      cursorAt = at;
    }
    if (cursorAt >= 0) cells[cursorAt].classList.add("cursor");
  };

  monoEl.addEventListener("change", () => {
    if (!last) return;
    shown.fill(255);
    cursorAt = -1;
    for (const span of cells) span.classList.remove("cursor");
    draw(last.page, last.row, last.col, last.visible);
  });

  // --- keys ---
  const queue = [];
  let wake = null;
  const push = (k) => {
    queue.push(k);
    if (wake) wake();
  };
  screenEl.addEventListener("keydown", (e) => {
    if (e.altKey || e.metaKey) return;
    let k;
    if (e.key === "Tab" && e.shiftKey) k = kShiftTab;
    else if (e.ctrlKey) {
      // Ctrl with a letter is that control character, refused by the form
      // as on the terminal; the browser keeps its other Ctrl keys.
      if (e.key.length !== 1 || !/[a-z]/i.test(e.key) || "rwtnlq".includes(e.key.toLowerCase()))
        return;
      k = e.key.toUpperCase().charCodeAt(0) - 64;
    } else if (e.key in namedKeys) k = namedKeys[e.key];
    else if (e.key.length === 1 || [...e.key].length === 1) {
      const cp = e.key.codePointAt(0);
      k = cp < 128 ? cp : fromUnicode.get(e.key);
      if (k === undefined) k = EXT;  // a key the program has no byte for
    } else if (/^F\d+$/.test(e.key)) k = EXT;  // F11, F12: unknown keys
    else return;
    e.preventDefault();
    e.stopPropagation();
    if (audio === null) audio = new (window.AudioContext || window.webkitAudioContext)();
    push(k);
  });
  // F1 (help), F3 (find), F5 (reload) and F7 (caret browsing) are the
  // form's while it has the focus; keep the browser's help from opening.
  window.addEventListener("help", (e) => e.preventDefault());

  // --- speaker ---
  let audio = null;
  const sound = (hz, ms) => {
    if (audio === null) audio = new (window.AudioContext || window.webkitAudioContext)();
    const osc = audio.createOscillator();
    const gain = audio.createGain();
    osc.type = "square";
    osc.frequency.value = hz;
    gain.gain.value = 0.05;
    osc.connect(gain).connect(audio.destination);
    const t = audio.currentTime;
    osc.start(t);
    osc.stop(t + ms / 1000);
    est.tones = (est.tones || 0) + 1;
  };

  // --- files ---
  const filesEl = document.getElementById("files");
  const listFiles = () => {
    filesEl.textContent = "";
    for (const name of EstStorage.names()) {
      const li = document.createElement("li");
      const b = document.createElement("button");
      b.textContent = "Download " + name;
      b.className = "download";
      b.dataset.file = name;
      b.addEventListener("click", () => EstStorage.download(name, EstStorage.read(name)));
      li.appendChild(b);
      filesEl.appendChild(li);
    }
  };
  EstStorage.onChange(listFiles);
  listFiles();
  const loadInto = (input, name) => input.addEventListener("change", async () => {
    const file = input.files[0];
    if (!file) return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    statusEl.textContent = EstStorage.write(name, bytes)
      ? file.name + " is now " + name + "."
      : name + " cannot be kept: the browser's storage is full.";
    input.value = "";
    screenEl.focus();
  });
  loadInto(document.getElementById("load-names"), "taxnames.dat");
  loadInto(document.getElementById("load-clients"), "taxclients.csv");

  // --- print jobs ---
  const printSection = document.getElementById("print-section");
  const printout = document.getElementById("printout");
  let job = null;
  const printJob = (bytes) => {
    job = bytes;
    printout.textContent = "";
    let text = "";
    for (const b of bytes) text += b < 128 ? String.fromCharCode(b) : glyphs[b];
    // A form feed starts a new sheet; line ends are the printer's CR LF.
    for (const sheet of text.replace(/\r\n/g, "\n").split("\f")) {
      if (sheet.trim() === "") continue;
      const pre = document.createElement("pre");
      pre.textContent = sheet;
      printout.appendChild(pre);
    }
    printSection.hidden = false;
  };
  document.getElementById("print-button").addEventListener("click", () => window.print());
  document.getElementById("print-download").addEventListener("click", () => {
    // As `est1040 print` writes it: ending at the last page's form feed,
    // without the line end the printer takes after it.
    if (!job) return;
    let n = job.length;
    if (n >= 3 && job[n - 3] === 12 && job[n - 2] === 13 && job[n - 1] === 10) n -= 2;
    EstStorage.download("printer-job.txt", job.subarray(0, n), "text/plain");
  });

  const est = {
    setGlyphs(table) {
      glyphs = table.map((g) => (g === "\u00a0" ? " " : g));
      fromUnicode = new Map();
      for (let i = 128; i < 256; ++i) if (!fromUnicode.has(table[i])) fromUnicode.set(table[i], i);
    },
    draw,
    pollKey() { return queue.length ? queue.shift() : -1; },
    // Resolves when a key is waiting or after `ms` (-1: no limit).
    waitKey(ms) {
      return new Promise((resolve) => {
        if (queue.length) return resolve();
        let timer = null;
        // Waiting for a key with nothing queued: what a test waits for.
        est.idle = ms < 0;
        est.waiting = true;
        const done = () => { wake = null; est.idle = est.waiting = false; resolve(); };
        wake = () => { if (timer !== null) clearTimeout(timer); done(); };
        if (ms >= 0) timer = setTimeout(done, ms);
      });
    },
    sound,
    fileBytes(name) { return EstStorage.read(name); },
    storeFile(name, bytes) { return EstStorage.write(name, bytes); },
    printJob,
    // What `open KEY` says when no client, or several, match.
    output(stream, bytes) {
      clientsEl.textContent += new TextDecoder().decode(bytes);
    },
    processId() { return pid; },
    ended() {
      statusEl.textContent = "est1040 has ended. Reload the page to start it again.";
      est.done = true;
    },
    keys: push,
    idle: false,     // waiting for a key
    waiting: false,  // waiting for a key or in a pause
  };
  window.est1040 = est;

  // A number of the page's own for the CaseId's process part, as a
  // process number tells copies of the program apart.
  const pid = 1 + (crypto.getRandomValues(new Uint32Array(1))[0] % 4194304);

  // A first visit starts with the preparer's example lines, as `make run`
  // starts its folder with them.
  if (localStorage.getItem("est1040/started") === null) {
    for (const [name, text] of Object.entries(EstDefaults))
      if (EstStorage.read(name) === null)
        EstStorage.write(name, Uint8Array.from(text, (ch) => ch.charCodeAt(0)));
    localStorage.setItem("est1040/started", "1");
  }

  // `est1040 open KEY` when the page's address asks for it (?open=KEY).
  const openKey = new URLSearchParams(location.search).get("open");
  const run = async () => {
    statusEl.textContent = "est1040 is running. Click the form, then type.";
    const module = await Est1040Form({ est });
    module.callMain(openKey === null ? [] : ["open", openKey]);
    screenEl.focus();
  };

  // A tool of the program (open --list) on the same storage, in an
  // instance of its own: its standard output and error as text.
  const runTool = async (args) => {
    const out = [], err = [];
    const tool = Object.assign({}, est, {
      output(stream, bytes) { (stream === 2 ? err : out).push(new TextDecoder().decode(bytes)); },
      ended() {},
    });
    const module = await Est1040Form({ est: tool });
    module.callMain(args);
    return { out: out.join(""), err: err.join("") };
  };
  const clientsEl = document.getElementById("clients");
  document.getElementById("list-clients").addEventListener("click", async () => {
    const r = await runTool(["open", "--list"]);
    clientsEl.textContent = r.out + r.err;
  });
  const openClient = () => {
    const key = document.getElementById("open-key").value.trim();
    if (key !== "") location.search = "?open=" + encodeURIComponent(key);
  };
  document.getElementById("open-client").addEventListener("click", openClient);
  document.getElementById("open-key").addEventListener("keydown", (e) => {
    if (e.key === "Enter") openClient();
  });
  if (openKey !== null) document.getElementById("open-key").value = openKey;

  // Two tabs on the same storage take turns, as two copies of the program
  // on the same folder would lock its files: the second waits for the first.
  if (navigator.locks) {
    navigator.locks.request("est1040-files", { ifAvailable: true }, (lock) => {
      if (lock) return run().then(() => new Promise(() => {}));
      statusEl.textContent =
        "Waiting: est1040 is open in another tab of this browser, and its files are in use " +
        "there. Close that tab (or leave est1040 there) and this one starts.";
      navigator.locks.request("est1040-files", () => run().then(() => new Promise(() => {})));
      return null;
    });
  } else {
    run();
  }
}
