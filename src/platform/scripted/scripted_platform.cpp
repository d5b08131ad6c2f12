#include "platform/scripted/scripted_platform.h"

#include <algorithm>
#include <cstring>

#include "platform/runtime_error.h"

namespace est {

namespace {

// A file's bytes as they were when it was opened, read line by line; a read
// fault set on the file is raised once the bytes before it are read.
class HeldLines : public LineSource {
 public:
  HeldLines(std::string name, std::string bytes, size_t failAt, int failNumber)
      : name_(std::move(name)),
        bytes_(std::move(bytes)),
        failAt_(failAt),
        failNumber_(failNumber) {}

 protected:
  size_t Fill(char* to, size_t room) override {
    if (failNumber_ != 0 && pos_ >= failAt_)
      throw RuntimeError(failNumber_, name_ + " cannot be read");
    size_t n = std::min(room, bytes_.size() - pos_);
    if (failNumber_ != 0) n = std::min(n, failAt_ - pos_);
    std::memcpy(to, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  std::string name_;
  std::string bytes_;
  size_t pos_ = 0;
  size_t failAt_;
  int failNumber_;
};

// Held until Close, which puts the bytes under the name; a sink that fails
// or goes without Close leaves the name as it was.
class FileSink : public ByteSink {
 public:
  FileSink(ScriptedPlatform& p, std::string name) : p_(p), name_(std::move(name)) {}
  void Write(std::string_view bytes) override {
    p_.FileWrite(name_, bytes);
    bytes_.append(bytes);
  }
  void Close() override {
    if (closed_) return;
    closed_ = true;
    p_.files()[name_] = std::move(bytes_);
  }

 private:
  ScriptedPlatform& p_;
  std::string name_;
  std::string bytes_;
  bool closed_ = false;
};

class PrinterSink : public ByteSink {
 public:
  explicit PrinterSink(ScriptedPlatform& p) : p_(p) {}
  void Write(std::string_view bytes) override { p_.PrinterWrite(bytes); }

 private:
  ScriptedPlatform& p_;
};

}  // namespace

void ScriptedPlatform::PushKey(Key key, double at) { keys_.push_back(Timed{key, at}); }

void ScriptedPlatform::PushKeys(std::initializer_list<Key> keys) {
  for (Key k : keys) PushKey(k);
}

void ScriptedPlatform::Type(std::string_view chars) {
  for (char c : chars) PushKey(Key::Char(static_cast<uint8_t>(c)));
}

Key ScriptedPlatform::ReadKey() {
  if (onReadKey) onReadKey(*this);
  if (keys_.empty()) throw ScriptExhausted{};
  Timed t = keys_.front();
  keys_.pop_front();
  now_ = std::max(now_, t.at);
  return t.key;
}

std::optional<Key> ScriptedPlatform::PollKey() {
  if (keys_.empty() || keys_.front().at > now_) return std::nullopt;
  Key k = keys_.front().key;
  keys_.pop_front();
  return k;
}

void ScriptedPlatform::Pause(int seconds) {
  double until = now_ + seconds;
  if (!keys_.empty() && keys_.front().at < until)
    now_ = std::max(now_, keys_.front().at);
  else
    now_ = until;
}

void ScriptedPlatform::CheckOpen(const std::string& name) const {
  auto it = openFaults_.find(name);
  if (it != openFaults_.end()) throw RuntimeError(it->second, name + " cannot be opened");
}

std::unique_ptr<LineSource> ScriptedPlatform::OpenRead(const std::string& name) {
  CheckOpen(name);
  auto it = files_.find(name);
  if (it == files_.end()) throw RuntimeError(errnum::kFileNotFound, name + " not found");
  auto fault = readFaults_.find(name);
  if (fault == readFaults_.end()) return std::make_unique<HeldLines>(name, it->second, 0, 0);
  return std::make_unique<HeldLines>(name, it->second, fault->second.first, fault->second.second);
}

std::unique_ptr<ByteSink> ScriptedPlatform::OpenWrite(const std::string& name) {
  CheckOpen(name);
  return std::make_unique<FileSink>(*this, name);
}

void ScriptedPlatform::AppendRecord(const std::string& name, std::string_view bytes,
                                    std::string_view firstLine) {
  CheckOpen(name);
  auto it = writeFaults_.find(name);
  if (it != writeFaults_.end()) {
    files_.try_emplace(name);  // created, then cut back: nothing of the record stays
    throw RuntimeError(it->second, name + " could not be written");
  }
  std::string& file = files_[name];
  // As a real save: a line left without its end is completed first.
  if (!file.empty() && file.back() != '\n') file.append(file.back() == '\r' ? "\n" : "\r\n");
  if (file.empty()) file.append(firstLine);
  file.append(bytes);
}

void ScriptedPlatform::FileWrite(const std::string& name, std::string_view) {
  auto it = writeFaults_.find(name);
  if (it != writeFaults_.end()) throw RuntimeError(it->second, name + " could not be written");
}

std::unique_ptr<ByteSink> ScriptedPlatform::OpenPrinter() {
  ++jobs_;
  if (openPrinter) return openPrinter();
  return std::make_unique<PrinterSink>(*this);
}

void ScriptedPlatform::PrinterWrite(std::string_view bytes) {
  ++printerWrites_;
  if (printerFault) {
    int number = printerFault(printerWrites_);
    if (number != 0) throw RuntimeError(number, "the printer did not take the line");
  }
  printed_.append(bytes);
}

}  // namespace est
