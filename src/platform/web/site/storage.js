// The files of est1040 in this browser's storage for the page: each file's
// bytes under its name, kept across reloads. Bytes are held one to a
// character (0-255), so any file is kept exactly as written.
"use strict";

const EstStorage = (() => {
  const prefix = "est1040/file/";
  const toText = (bytes) => {
    let text = "";
    for (let i = 0; i < bytes.length; i += 8192)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return text;
  };
  const toBytes = (text) => {
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    return bytes;
  };
  const listeners = [];
  return {
    names() {
      const names = [];
      for (let i = 0; i < localStorage.length; ++i) {
        const key = localStorage.key(i);
        if (key.startsWith(prefix)) names.push(key.slice(prefix.length));
      }
      return names.sort();
    },
    // The bytes, or null when there is no such file.
    read(name) {
      const text = localStorage.getItem(prefix + name);
      return text === null ? null : toBytes(text);
    },
    // False when the storage refuses (its quota full): the file keeps what
    // it held.
    write(name, bytes) {
      try {
        localStorage.setItem(prefix + name, toText(bytes));
      } catch (e) {
        return false;
      }
      for (const f of listeners) f(name);
      return true;
    },
    onChange(f) { listeners.push(f); },
    // A download of bytes under a name, made in the page: nothing is sent.
    download(name, bytes, type) {
      const url = URL.createObjectURL(new Blob([bytes], { type: type || "application/octet-stream" }));
      const a = document.createElement("a");
      a.href = url;
      a.download = name;
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(url), 1000);
    },
  };
})();
