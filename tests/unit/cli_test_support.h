// The command-line tools on strings: files by name ("-" is standard input),
// standard output and error as strings, and the faults a descriptor can
// have (short reads, a read that fails, an output that fills up).
#pragma once
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "app/cli_io.h"

namespace est::cli_test {

class MemoryStreams : public CliStreams {
 public:
  std::map<std::string, std::string> files;
  std::string out, err;
  size_t chunk = size_t(-1);        // the most bytes one read brings
  size_t readFailsAt = size_t(-1);  // a read at this offset fails with EIO
  size_t outRoom = size_t(-1);      // then standard output is full (ENOSPC)
  size_t bytesRead = 0;             // by every input, in all

  std::unique_ptr<CliInput> OpenInput(const std::string& name, int& error) override {
    auto it = files.find(name);
    if (it == files.end()) {
      error = ENOENT;
      return nullptr;
    }
    error = 0;
    return std::make_unique<Input>(it->second, *this);
  }
  CliOutput& Out() override { return out_; }
  CliOutput& Err() override { return err_; }

 private:
  class Input : public CliInput {
   public:
    Input(const std::string& text, MemoryStreams& io) : text_(text), io_(io) {}
    size_t Read(char* buf, size_t n, int& error) override {
      error = 0;
      if (at_ >= io_.readFailsAt) {
        error = EIO;
        return 0;
      }
      n = std::min({n, io_.chunk, text_.size() - at_, io_.readFailsAt - at_});
      std::memcpy(buf, text_.data() + at_, n);
      at_ += n;
      io_.bytesRead += n;
      return n;
    }

   private:
    const std::string& text_;
    MemoryStreams& io_;
    size_t at_ = 0;
  };
  class Output : public CliOutput {
   public:
    Output(std::string& text, const size_t* room) : text_(text), room_(room) {}
    int Write(std::string_view bytes) override {
      if (room_ && text_.size() + bytes.size() > *room_) {
        text_.append(bytes.substr(0, *room_ - std::min(*room_, text_.size())));
        return ENOSPC;
      }
      text_.append(bytes);
      return 0;
    }

   private:
    std::string& text_;
    const size_t* room_;
  };
  Output out_{out, &outRoom};
  Output err_{err, nullptr};
};

}  // namespace est::cli_test
