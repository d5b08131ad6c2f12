#include "platform/scripted/memory_env.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/memory_lines.h"
#include "platform/runtime_error.h"

namespace est {

namespace {

// Held until Close, which puts the bytes under the name; a sink that fails
// or goes without Close leaves the name as it was.
class FileSink : public ByteSink {
 public:
  FileSink(std::map<std::string, std::string>& files, std::string name)
      : files_(files), name_(std::move(name)) {}
  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  void Close() override {
    if (closed_) return;
    closed_ = true;
    files_[name_] = std::move(bytes_);
  }

 private:
  std::map<std::string, std::string>& files_;
  std::string name_;
  std::string bytes_;
  bool closed_ = false;
};

class PrinterSink : public ByteSink {
 public:
  explicit PrinterSink(std::string& printed) : printed_(printed) {}
  void Write(std::string_view bytes) override { printed_.append(bytes); }

 private:
  std::string& printed_;
};

}  // namespace

// The bytes held under a name, read in chunks as the env says.
class HeldInput : public InputStream {
 public:
  HeldInput(const std::string& text, MemoryEnv& env) : text_(text), env_(env) {}
  size_t Read(char* buf, size_t n, int& err) override {
    n = ReadAt(buf, n, at_, err);
    at_ += n;
    return n;
  }
  bool Positioned(uint64_t& offset) override {
    offset = at_;
    return env_.positioned_;
  }
  size_t ReadAt(char* buf, size_t n, uint64_t offset, int& err) override {
    err = 0;
    if (offset >= text_.size()) return 0;
    n = std::min({n, env_.chunk_, text_.size() - static_cast<size_t>(offset)});
    std::memcpy(buf, text_.data() + offset, n);
    env_.bytesRead_ += n;
    return n;
  }

 private:
  const std::string& text_;
  MemoryEnv& env_;
  size_t at_ = 0;
};

std::unique_ptr<InputStream> MemoryEnv::OpenInput(const std::string& name, int& err,
                                                  FileOrigin* origin) {
  err = 0;
  if (origin) origin->plantedBy = plantedBy.count(name) ? plantedBy[name] : "";
  if (name == "-") return std::make_unique<HeldInput>(input_, *this);
  auto it = files_.find(name);
  if (it == files_.end()) {
    err = ENOENT;
    return nullptr;
  }
  return std::make_unique<HeldInput>(it->second, *this);
}

std::unique_ptr<LineSource> MemoryEnv::OpenRead(const std::string& name, FileOrigin* origin) {
  auto it = files_.find(name);
  if (it == files_.end()) throw RuntimeError(errnum::kFileNotFound, name + " not found");
  if (origin) origin->plantedBy = plantedBy.count(name) ? plantedBy[name] : "";
  return std::make_unique<HeldLines>(it->second);
}

std::unique_ptr<ByteSink> MemoryEnv::OpenWrite(const std::string& name) {
  return std::make_unique<FileSink>(files_, name);
}

// A file of the map opened for appending; its lock is a name in the env's
// set of locked files while it is held.
class HeldAppendFile : public AppendFile {
 public:
  HeldAppendFile(MemoryEnv& env, std::string name) : env_(env), name_(std::move(name)) {
    made_ = env_.files_.count(name_) == 0;
    env_.files_[name_];  // created when absent
    generation_ = env_.generation_[name_];
  }
  ~HeldAppendFile() override {
    if (locked_) env_.locked_.erase(name_);
  }
  bool Lock() override {
    if (locked_) return true;
    if (env_.locked_.count(name_) != 0) return false;
    env_.locked_.insert(name_);
    locked_ = true;
    if (env_.afterLock) env_.afterLock(name_);
    return true;
  }
  uint64_t Size() override { return File().size(); }
  size_t ReadAt(char* buf, size_t n, uint64_t offset, int& err) override {
    err = 0;
    const std::string& file = File();
    if (offset >= file.size()) return 0;
    n = std::min(n, file.size() - static_cast<size_t>(offset));
    std::memcpy(buf, file.data() + offset, n);
    return n;
  }
  void Write(std::string_view bytes) override { File().append(bytes); }
  bool Truncate(uint64_t size) override {
    if (size < File().size()) File().resize(static_cast<size_t>(size));
    return true;
  }
  bool StillUnderName() override {
    return env_.files_.count(name_) != 0 && env_.generation_[name_] == generation_;
  }
  void RemoveIfMadeEmpty() override {
    if (made_ && StillUnderName() && File().empty()) env_.files_.erase(name_);
  }

 private:
  // The file under the name while it is the one opened; the bytes of one
  // replaced since, which nobody finds under the name any more.
  std::string& File() { return StillUnderName() ? env_.files_[name_] : replaced_; }

  MemoryEnv& env_;
  std::string name_;
  bool locked_ = false;
  bool made_ = false;
  int generation_ = 0;
  std::string replaced_;
};

std::unique_ptr<AppendFile> MemoryEnv::OpenAppend(const std::string& name) {
  return std::make_unique<HeldAppendFile>(*this, name);
}

std::unique_ptr<ByteSink> MemoryEnv::OpenPrinter() {
  ++jobs_;
  if (openPrinter) return openPrinter();
  return std::make_unique<PrinterSink>(printed_);
}

}  // namespace est
