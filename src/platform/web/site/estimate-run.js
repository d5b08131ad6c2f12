// The program's estimate tool in a Worker, for the batch page and the
// picture: the file read piece by piece, the output handed on as it comes.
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
      for (let i = bytes.indexOf(10); i >= 0; i = bytes.indexOf(10, i + 1)) ++rows;
      chunks.push(bytes);
      held += bytes.length;
      if (held > (1 << 22)) flush();
    },
  };
  const module = await Est1040Batch({ batch, print() {}, printErr() {} });
  const status = module.callMain(e.data.args);
  flush();
  // The program's memory at the end, which a run's reads and writes leave
  // as it was for any size of file.
  postMessage({ type: "done", status, rows, done: file.size, memory: module.HEAPU8.length });
};
`;

// Starts `est1040 estimate ARGS` on `file` (a File or Blob with a name).
// `on`: out(chunks), err(text), progress(done, rows), done(status, rows,
// memory).
// Returns the Worker; terminate() stops it at once.
function EstRun(file, args, on) {
  const source = URL.createObjectURL(new Blob([EstBatchSource, workerGlue],
    { type: "text/javascript" }));
  const worker = new Worker(source);
  URL.revokeObjectURL(source);
  worker.onmessage = (e) => {
    const m = e.data;
    if (m.type === "out" && on.out) on.out(m.chunks);
    if (m.type === "err" && on.err) on.err(m.text);
    if ((m.type === "progress" || m.type === "out") && on.progress) on.progress(m.done, m.rows);
    if (m.type === "done") on.done(m.status, m.rows, m.memory);
  };
  worker.onerror = (e) => on.failed && on.failed(e.message);
  worker.postMessage({ file, args });
  return worker;
}
