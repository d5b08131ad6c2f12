// The browser's Env: files kept in the page's own storage (localStorage,
// each file's bytes as they are), the printer a file of that storage as
// the terminal program's default printer is, the clock of the page, and a
// process number of the page's own. Nothing is sent anywhere.
#pragma once
#include <string>

#include "platform/env.h"

namespace est {

class WebEnv : public Env {
 public:
  WebEnv();

  using Env::OpenInput;
  using Env::OpenRead;
  std::unique_ptr<LineSource> OpenRead(const std::string& name, FileOrigin* origin) override;
  std::unique_ptr<ByteSink> OpenWrite(const std::string& name) override;
  std::unique_ptr<AppendFile> OpenAppend(const std::string& name) override;
  std::unique_ptr<ByteSink> OpenPrinter() override;
  DateTime Now() override;
  long ProcessId() override { return processId_; }
  unsigned Cores() override { return 1; }
  std::optional<std::string> Variable(const std::string& name) override;
  std::unique_ptr<InputStream> OpenInput(const std::string& name, int& err,
                                         FileOrigin* origin) override;
  OutputStream& Out() override { return out_; }
  OutputStream& Err() override { return err_; }

  // A stored file's bytes as they are now (a file the page loaded from
  // disk meanwhile included), or nullopt.
  std::optional<std::string> Load(const std::string& name);
  // Stores the file whole; a storage that refuses it (its quota full)
  // keeps what it held and throws RuntimeError 61 naming `name`.
  void Store(const std::string& name, const std::string& bytes);

 private:
  struct Console : OutputStream {
    explicit Console(int stream) : stream(stream) {}
    int Write(std::string_view bytes) override;
    int stream;
  };

  long processId_;
  Console out_{1};
  Console err_{2};
};

}  // namespace est
