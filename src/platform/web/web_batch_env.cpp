#include "platform/web/web_batch_env.h"

#include <emscripten.h>

#include <cerrno>

#include "platform/runtime_error.h"

namespace est {
namespace {

// The worker's side (site/estimate-run.js).

// The chosen file's name matches: its size, else -1.
EM_JS(double, est_batch_input_size, (const char* name),
      { return Module.batch.inputSize(UTF8ToString(name)); });
// Up to `n` bytes at `offset` of the chosen file into `to`: their count.
EM_JS(int, est_batch_read, (char* to, int n, double offset), {
  const bytes = Module.batch.read(offset, n);
  HEAPU8.set(bytes, to);
  return bytes.length;
});
EM_JS(void, est_batch_output, (int stream, const char* bytes, int n),
      { Module.batch.output(stream, HEAPU8.slice(bytes, bytes + n)); });

class ChosenFile : public InputStream {
 public:
  explicit ChosenFile(double size) : size_(size) {}
  size_t Read(char* buf, size_t n, int& err) override {
    n = ReadAt(buf, n, at_, err);
    at_ += n;
    return n;
  }
  bool Positioned(uint64_t& offset) override {
    offset = at_;
    return true;
  }
  size_t ReadAt(char* buf, size_t n, uint64_t offset, int& err) override {
    err = 0;
    if (static_cast<double>(offset) >= size_) return 0;
    if (n > (size_t{1} << 20)) n = size_t{1} << 20;
    return static_cast<size_t>(
        est_batch_read(buf, static_cast<int>(n), static_cast<double>(offset)));
  }

 private:
  double size_;
  uint64_t at_ = 0;
};

[[noreturn]] void NoFiles(const std::string& name) {
  throw RuntimeError(errnum::kFileNotFound, name + " not found");
}

}  // namespace

// The batch tool reads its one input and writes its streams; nothing else
// is there.
std::unique_ptr<LineSource> WebBatchEnv::OpenRead(const std::string& name, FileOrigin*) {
  NoFiles(name);
}
std::unique_ptr<ByteSink> WebBatchEnv::OpenWrite(const std::string& name) { NoFiles(name); }
std::unique_ptr<AppendFile> WebBatchEnv::OpenAppend(const std::string& name) { NoFiles(name); }
std::unique_ptr<ByteSink> WebBatchEnv::OpenPrinter() { NoFiles("printer"); }

DateTime WebBatchEnv::Now() { return DateTime{}; }

std::optional<std::string> WebBatchEnv::Variable(const std::string& name) {
  (void)name;
  return std::nullopt;
}

std::unique_ptr<InputStream> WebBatchEnv::OpenInput(const std::string& name, int& err,
                                                    FileOrigin*) {
  const double size = est_batch_input_size(name.c_str());
  if (size < 0) {
    err = ENOENT;
    return nullptr;
  }
  err = 0;
  return std::make_unique<ChosenFile>(size);
}

int WebBatchEnv::Stream::Write(std::string_view bytes) {
  est_batch_output(stream, bytes.data(), static_cast<int>(bytes.size()));
  return 0;
}

}  // namespace est
