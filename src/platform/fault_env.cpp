#include "platform/fault_env.h"

#include <algorithm>
#include <cerrno>

#include "platform/runtime_error.h"

namespace est {

namespace {

// The lines of the wrapped source, until the bytes before the fault are read.
class FaultyLines : public LineSource {
 public:
  FaultyLines(std::unique_ptr<LineSource> base, std::string name, size_t failAt, int number)
      : base_(std::move(base)), name_(std::move(name)), failAt_(failAt), number_(number) {}

 protected:
  size_t Fill(char* to, size_t room) override {
    if (pos_ >= failAt_) throw RuntimeError(number_, name_ + " cannot be read");
    const size_t n = FillFrom(*base_, to, std::min(room, failAt_ - pos_));
    pos_ += n;
    return n;
  }

 private:
  std::unique_ptr<LineSource> base_;
  std::string name_;
  size_t pos_ = 0;
  size_t failAt_;
  int number_;
};

// The wrapped file's sink, behind the write faults set on its name.
class FaultySink : public ByteSink {
 public:
  FaultySink(FaultEnv& env, std::unique_ptr<ByteSink> base, std::string name)
      : env_(env), base_(std::move(base)), name_(std::move(name)) {}
  void Write(std::string_view bytes) override {
    env_.CheckWrite(name_);
    base_->Write(bytes);
  }
  void Close() override { base_->Close(); }

 private:
  FaultEnv& env_;
  std::unique_ptr<ByteSink> base_;
  std::string name_;
};

// The wrapped file opened for appending, behind the lock and write faults
// set on its name.
class FaultyAppendFile : public AppendFile {
 public:
  FaultyAppendFile(FaultEnv& env, std::unique_ptr<AppendFile> base, std::string name)
      : env_(env), base_(std::move(base)), name_(std::move(name)) {}
  bool Lock() override { return !env_.LockFails(name_) && base_->Lock(); }
  uint64_t Size() override { return base_->Size(); }
  size_t ReadAt(char* buf, size_t n, uint64_t offset, int& err) override {
    return base_->ReadAt(buf, n, offset, err);
  }
  void Write(std::string_view bytes) override {
    if (env_.KilledAt(name_)) throw ProgramKilled{};
    try {
      env_.CheckWrite(name_);
    } catch (const RuntimeError&) {
      base_->Write(bytes.substr(0, bytes.size() / 2));
      throw;
    }
    base_->Write(bytes);
  }
  bool Truncate(uint64_t size) override {
    return !env_.TruncateFails(name_) && base_->Truncate(size);
  }
  bool StillUnderName() override { return base_->StillUnderName(); }
  void RemoveIfMadeEmpty() override { base_->RemoveIfMadeEmpty(); }
  bool ReachesNoFurther(AppendFile& other) override {
    auto* faulty = dynamic_cast<FaultyAppendFile*>(&other);
    return base_->ReachesNoFurther(faulty ? *faulty->base_ : other);
  }

 private:
  FaultEnv& env_;
  std::unique_ptr<AppendFile> base_;
  std::string name_;
};

class FaultyPrinter : public ByteSink {
 public:
  FaultyPrinter(FaultEnv& env, std::unique_ptr<ByteSink> base)
      : env_(env), base_(std::move(base)) {}
  void Write(std::string_view bytes) override {
    env_.CheckPrinterWrite();
    base_->Write(bytes);
  }
  void Close() override { base_->Close(); }

 private:
  FaultEnv& env_;
  std::unique_ptr<ByteSink> base_;
};

// The wrapped input, failing with EIO from byte `failAt` on.
class FaultyInput : public InputStream {
 public:
  FaultyInput(std::unique_ptr<InputStream> base, size_t failAt)
      : base_(std::move(base)), failAt_(failAt) {}
  size_t Read(char* buf, size_t n, int& err) override {
    if (at_ >= failAt_) {
      err = EIO;
      return 0;
    }
    const size_t got = base_->Read(buf, std::min(n, failAt_ - at_), err);
    at_ += got;
    return got;
  }
  // The failure lies at the same byte of the input, however it is read.
  bool Positioned(uint64_t& offset) override {
    if (!base_->Positioned(offset)) return false;
    start_ = offset - at_;
    return true;
  }
  size_t ReadAt(char* buf, size_t n, uint64_t offset, int& err) override {
    const uint64_t at = offset - start_;
    if (at >= failAt_) {
      err = EIO;
      return 0;
    }
    return base_->ReadAt(buf, static_cast<size_t>(std::min<uint64_t>(n, failAt_ - at)), offset,
                         err);
  }

 private:
  std::unique_ptr<InputStream> base_;
  size_t failAt_;
  size_t at_ = 0;
  uint64_t start_ = 0;  // the base's offset of the first byte
};

}  // namespace

int FaultEnv::Bounded::Write(std::string_view bytes) {
  if (written + bytes.size() <= room) {
    written += bytes.size();
    return base.Write(bytes);
  }
  const size_t fits = room - std::min(room, written);
  written += fits;
  base.Write(bytes.substr(0, fits));
  return ENOSPC;
}

std::unique_ptr<InputStream> FaultEnv::OpenInput(const std::string& name, int& err,
                                                 FileOrigin* origin) {
  std::unique_ptr<InputStream> in = base_.OpenInput(name, err, origin);
  if (!in || inputFailsAt_ == size_t(-1)) return in;
  return std::make_unique<FaultyInput>(std::move(in), inputFailsAt_);
}

void FaultEnv::CheckOpen(const std::string& name) const {
  auto it = openFaults_.find(name);
  if (it != openFaults_.end()) throw RuntimeError(it->second, name + " cannot be opened");
}

void FaultEnv::CheckWrite(const std::string& name) const {
  auto it = writeFaults_.find(name);
  if (it != writeFaults_.end()) throw RuntimeError(it->second, name + " could not be written");
}

void FaultEnv::CheckPrinterWrite() {
  ++printerWrites_;
  if (!printerFault) return;
  if (const int number = printerFault(printerWrites_))
    throw RuntimeError(number, "the printer did not take the line");
}

std::unique_ptr<LineSource> FaultEnv::OpenRead(const std::string& name, FileOrigin* origin) {
  CheckOpen(name);
  std::unique_ptr<LineSource> lines = base_.OpenRead(name, origin);
  auto fault = readFaults_.find(name);
  if (fault == readFaults_.end()) return lines;
  return std::make_unique<FaultyLines>(std::move(lines), name, fault->second.first,
                                       fault->second.second);
}

std::unique_ptr<ByteSink> FaultEnv::OpenWrite(const std::string& name) {
  CheckOpen(name);
  return std::make_unique<FaultySink>(*this, base_.OpenWrite(name), name);
}

std::unique_ptr<AppendFile> FaultEnv::OpenAppend(const std::string& name) {
  CheckOpen(name);
  return std::make_unique<FaultyAppendFile>(*this, base_.OpenAppend(name), name);
}

std::unique_ptr<ByteSink> FaultEnv::OpenPrinter() {
  return std::make_unique<FaultyPrinter>(*this, base_.OpenPrinter());
}

}  // namespace est
