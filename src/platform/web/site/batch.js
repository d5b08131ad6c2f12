// The batch page: the chosen CSV estimated by the program's own estimate
// tool in a Worker (estimate-run.js), the results kept in a Blob (which the
// browser may hold on disk), the tool's messages shown line by line.
"use strict";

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
    $("estimate").disabled = true;
    $("cancel").disabled = false;
    const finish = (status, rows, memory) => {
      result.dataset.memory = String(memory);
      if (pending !== "") addMessages("\n");
      progress.value = progress.max;
      showRate(rows);
      stop();
      url = URL.createObjectURL(blob);
      const a = document.createElement("a");
      a.id = "download";
      a.href = url;
      a.download = resultName(file.name);
      a.textContent = "Download " + a.download;
      result.textContent = status === 0 ? "Done. " :
        status === 1 ? "Done; some rows were bad (see the messages). " :
        "The file was not estimated (see the messages). ";
      if (status !== 2) result.appendChild(a);
      result.dataset.status = String(status);
    };
    worker = EstRun(file, args, {
      out(chunks) { blob = new Blob([blob, ...chunks], { type: "text/csv" }); },
      err: addMessages,
      progress(done, rows) {
        progress.value = Math.min(done, progress.max);
        showRate(rows);
      },
      done: finish,
      failed(message) {
        result.textContent = "The estimate stopped: " + message;
        stop();
      },
    });
  });

  $("cancel").addEventListener("click", () => {
    stop();
    result.textContent = "Cancelled.";
    result.dataset.status = "cancelled";
  });
})();
