// The batch page: the chosen CSV estimated by the program's own estimate
// tool in a Worker, read piece by piece, the results kept in a Blob (which
// the browser may hold on disk), the tool's messages shown line by line.
"use strict";

// The worker's side: the program (EstBatchSource) and this glue.
const workerGlue = `
"use strict";
self.onmessage = async (e) => {
  const file = e.data.file;
  const reader = new FileReaderSync();
  const decoder = new TextDecoder("latin1");
  let chunks = [], held = 0, rows = 0, lastPost = 0, done = 0;
  const flush = () => {
    if (chunks.length) postMessage({ type: "out", chunks, rows, done });
    chunks = [];
    held = 0;
  };
  const batch = {
    inputSize(name) { return name === file.name ? file.size : -1; },
    read(offset, n) {
      const bytes = new Uint8Array(reader.readAsArrayBuffer(file.slice(offset, offset + n)));
      done = Math.max(done, offset + bytes.length);
      const now = Date.now();
      if (now - lastPost > 100) {
        lastPost = now;
        flush();
        postMessage({ type: "progress", done, rows });
      }
      return bytes;
    },
    output(stream, bytes) {
      if (stream === 2) return postMessage({ type: "err", text: decoder.decode(bytes) });
      for (const b of bytes) if (b === 10) ++rows;
      chunks.push(bytes);
      held += bytes.length;
      if (held > (1 << 22)) flush();
    },
  };
  const module = await Est1040Batch({ batch, print() {}, printErr() {} });
  const status = module.callMain(e.data.args);
  flush();
  postMessage({ type: "done", status, rows, done: file.size });
};
`;

(() => {
  const $ = (id) => document.getElementById(id);
  const progress = $("progress"), rate = $("rate"), messages = $("messages"), result = $("result");
  let worker = null, url = null;

  const resultName = (name) => name.replace(/\.csv$/i, "") + "-estimate.csv";
  let pending = "";  // a message line not yet ended
  const addMessages = (text) => {
    pending += text;
    const lines = pending.split("\n");
    pending = lines.pop();
    for (const line of lines) {
      const div = document.createElement("div");
      div.textContent = line;
      messages.appendChild(div);
    }
  };
  const stop = () => {
    if (worker) worker.terminate();
    worker = null;
    $("estimate").disabled = false;
    $("cancel").disabled = true;
  };

  $("estimate").addEventListener("click", () => {
    const file = $("input").files[0];
    if (!file) {
      result.textContent = "Choose a CSV file first.";
      return;
    }
    stop();
    const args = [];
    for (const option of ["marginal", "delta", "sweep"]) {
      const value = $(option).value.trim();
      if (value !== "") args.push("--" + option, value);
    }
    args.push(file.name);
    messages.textContent = "";
    pending = "";
    result.textContent = "";
    if (url) URL.revokeObjectURL(url);
    url = null;
    progress.max = Math.max(file.size, 1);
    progress.value = 0;
    let blob = new Blob([]);
    const started = performance.now();
    const showRate = (rows) => {
      const seconds = (performance.now() - started) / 1000;
      rate.textContent = rows + " rows, " + Math.round(rows / Math.max(seconds, 0.001)) +
        " rows a second";
    };
    const source = URL.createObjectURL(new Blob([EstBatchSource, workerGlue],
      { type: "text/javascript" }));
    worker = new Worker(source);
    URL.revokeObjectURL(source);
    $("estimate").disabled = true;
    $("cancel").disabled = false;
    worker.onmessage = (e) => {
      const m = e.data;
      if (m.type === "out") blob = new Blob([blob, ...m.chunks], { type: "text/csv" });
      if (m.type === "err") addMessages(m.text);
      if (m.type === "progress" || m.type === "out") {
        progress.value = Math.min(m.done, progress.max);
        showRate(m.rows);
      }
      if (m.type === "done") {
        if (pending !== "") addMessages("\n");
        progress.value = progress.max;
        showRate(m.rows);
        stop();
        url = URL.createObjectURL(blob);
        const a = document.createElement("a");
        a.id = "download";
        a.href = url;
        a.download = resultName(file.name);
        a.textContent = "Download " + a.download;
        result.textContent = m.status === 0 ? "Done. " :
          m.status === 1 ? "Done; some rows were bad (see the messages). " :
          "The file was not estimated (see the messages). ";
        if (m.status !== 2) result.appendChild(a);
        result.dataset.status = String(m.status);
      }
    };
    worker.onerror = (e) => {
      result.textContent = "The estimate stopped: " + e.message;
      stop();
    };
    worker.postMessage({ file, args });
  });

  $("cancel").addEventListener("click", () => {
    stop();
    result.textContent = "Cancelled.";
    result.dataset.status = "cancelled";
  });
})();
