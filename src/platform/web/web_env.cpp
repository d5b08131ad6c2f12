#include "platform/web/web_env.h"

#include <emscripten.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/memory_lines.h"
#include "platform/runtime_error.h"

namespace est {
namespace {

// The page's side (site/storage.js).

// A stored file's length (-1 when there is none), then its bytes.
EM_JS(int, est_web_file_size, (const char* name), {
  const bytes = Module.est.fileBytes(UTF8ToString(name));
  return bytes ? bytes.length : -1;
});
EM_JS(void, est_web_file_read, (const char* name, char* to),
      { HEAPU8.set(Module.est.fileBytes(UTF8ToString(name)), to); });

// 0, or 1 when the storage refused the bytes (its quota full).
EM_JS(int, est_web_file_store, (const char* name, const char* bytes, int n),
      { return Module.est.storeFile(UTF8ToString(name), HEAPU8.slice(bytes, bytes + n)) ? 0 : 1; });

EM_JS(void, est_web_print_job, (const char* bytes, int n),
      { Module.est.printJob(HEAPU8.slice(bytes, bytes + n)); });

EM_JS(void, est_web_output, (int stream, const char* bytes, int n),
      { Module.est.output(stream, HEAPU8.slice(bytes, bytes + n)); });

EM_JS(int, est_web_process_id, (), { return Module.est.processId(); });

// Year, month, day, hour, minute, second of the page's local clock.
EM_JS(void, est_web_now, (int* parts), {
  const d = new Date();
  const v = [
    d.getFullYear(), d.getMonth() + 1, d.getDate(), d.getHours(), d.getMinutes(), d.getSeconds()
  ];
  for (let i = 0; i < 6; ++i) HEAP32[(parts >> 2) + i] = v[i];
});

}  // namespace

WebEnv::WebEnv() : processId_(est_web_process_id()) {}

std::optional<std::string> WebEnv::Load(const std::string& name) {
  const int n = est_web_file_size(name.c_str());
  if (n < 0) return std::nullopt;
  std::string bytes(static_cast<size_t>(n), '\0');
  if (n > 0) est_web_file_read(name.c_str(), bytes.data());
  return bytes;
}

void WebEnv::Store(const std::string& name, const std::string& bytes) {
  if (est_web_file_store(name.c_str(), bytes.data(), static_cast<int>(bytes.size())) != 0)
    throw RuntimeError(errnum::kDiskFull, DescribeError(name, "cannot be written", ENOSPC));
}

namespace {

// Held until Close, which stores the bytes under the name; a sink that
// fails or goes without Close leaves the name as it was.
class StoredSink : public ByteSink {
 public:
  StoredSink(WebEnv& env, std::string name) : env_(env), name_(std::move(name)) {}
  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  void Close() override {
    if (closed_) return;
    closed_ = true;
    env_.Store(name_, bytes_);
  }

 private:
  WebEnv& env_;
  std::string name_;
  std::string bytes_;
  bool closed_ = false;
};

// Appends go to the storage at once, each whole or not at all. The page
// holds the storage's lock for as long as it runs (site/storage.js), so a
// second tab waits for it, and a file's lock here is always had.
class StoredAppendFile : public AppendFile {
 public:
  StoredAppendFile(WebEnv& env, std::string name) : env_(env), name_(std::move(name)) {
    std::optional<std::string> held = env_.Load(name_);
    if (!held) env_.Store(name_, {});
    bytes_ = held ? std::move(*held) : std::string();
  }
  bool Lock() override { return true; }
  uint64_t Size() override { return bytes_.size(); }
  size_t ReadAt(char* buf, size_t n, uint64_t offset, int& err) override {
    err = 0;
    if (offset >= bytes_.size()) return 0;
    n = std::min(n, bytes_.size() - static_cast<size_t>(offset));
    std::memcpy(buf, bytes_.data() + offset, n);
    return n;
  }
  void Write(std::string_view bytes) override {
    std::string grown = bytes_;
    grown.append(bytes);
    env_.Store(name_, grown);
    bytes_ = std::move(grown);
  }
  bool Truncate(uint64_t size) override {
    std::string cut = bytes_;
    if (size < cut.size()) cut.resize(static_cast<size_t>(size));
    try {
      env_.Store(name_, cut);
    } catch (const RuntimeError&) {
      return false;
    }
    bytes_ = std::move(cut);
    return true;
  }

 private:
  WebEnv& env_;
  std::string name_;
  std::string bytes_;  // as stored: the page's lock keeps every other tab off it
};

// As the terminal program's printer when none is set: each job appended to
// printer.txt; the page shows the job as a page to print.
class StoredPrinter : public ByteSink {
 public:
  explicit StoredPrinter(WebEnv& env) : env_(env) {}
  ~StoredPrinter() override {
    try {
      Close();
    } catch (const RuntimeError&) {
    }
  }
  void Write(std::string_view bytes) override {
    std::string grown = env_.Load(kFile).value_or(std::string());
    grown.append(bytes);
    env_.Store(kFile, grown);
    job_.append(bytes);
  }
  void Close() override {
    if (closed_) return;
    closed_ = true;
    est_web_print_job(job_.data(), static_cast<int>(job_.size()));
  }

 private:
  static constexpr const char* kFile = "printer.txt";
  WebEnv& env_;
  std::string job_;
  bool closed_ = false;
};

// A stored file read from its start, as a tool reads its input.
class StoredInput : public InputStream {
 public:
  explicit StoredInput(std::string bytes) : bytes_(std::move(bytes)) {}
  size_t Read(char* buf, size_t n, int& err) override {
    err = 0;
    n = std::min(n, bytes_.size() - at_);
    std::memcpy(buf, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  std::string bytes_;
  size_t at_ = 0;
};

}  // namespace

std::unique_ptr<LineSource> WebEnv::OpenRead(const std::string& name, FileOrigin*) {
  std::optional<std::string> bytes = Load(name);
  if (!bytes) throw RuntimeError(errnum::kFileNotFound, name + " not found");
  return std::make_unique<HeldLines>(std::move(*bytes));
}

std::unique_ptr<ByteSink> WebEnv::OpenWrite(const std::string& name) {
  return std::make_unique<StoredSink>(*this, name);
}

std::unique_ptr<AppendFile> WebEnv::OpenAppend(const std::string& name) {
  return std::make_unique<StoredAppendFile>(*this, name);
}

std::unique_ptr<ByteSink> WebEnv::OpenPrinter() { return std::make_unique<StoredPrinter>(*this); }

DateTime WebEnv::Now() {
  int p[6];
  est_web_now(p);
  return DateTime{{p[0], p[1], p[2]}, p[3], p[4], p[5]};
}

// The page has no environment; the folders it looks in are its storage's.
std::optional<std::string> WebEnv::Variable(const std::string& name) {
  (void)name;
  return std::nullopt;
}

std::unique_ptr<InputStream> WebEnv::OpenInput(const std::string& name, int& err, FileOrigin*) {
  err = 0;
  std::optional<std::string> bytes = Load(name);
  if (!bytes) {
    err = ENOENT;
    return nullptr;
  }
  return std::make_unique<StoredInput>(std::move(*bytes));
}

int WebEnv::Console::Write(std::string_view bytes) {
  est_web_output(stream, bytes.data(), static_cast<int>(bytes.size()));
  return 0;
}

}  // namespace est
