// The batch page's Env, in a Worker: the chosen file read piece by piece
// (FileReaderSync, so that memory stays flat whatever its size), standard
// output and error handed to the page as they are written. No storage, no
// printer, one core.
#pragma once
#include "platform/env.h"

namespace est {

class WebBatchEnv : public Env {
 public:
  using Env::OpenInput;
  using Env::OpenRead;
  std::unique_ptr<LineSource> OpenRead(const std::string& name, FileOrigin* origin) override;
  std::unique_ptr<ByteSink> OpenWrite(const std::string& name) override;
  std::unique_ptr<AppendFile> OpenAppend(const std::string& name) override;
  std::unique_ptr<ByteSink> OpenPrinter() override;
  DateTime Now() override;
  long ProcessId() override { return 1; }
  unsigned Cores() override { return 1; }
  std::optional<std::string> Variable(const std::string& name) override;
  // The chosen file, under its own name.
  std::unique_ptr<InputStream> OpenInput(const std::string& name, int& err,
                                         FileOrigin* origin) override;
  OutputStream& Out() override { return out_; }
  OutputStream& Err() override { return err_; }

 private:
  struct Stream : OutputStream {
    explicit Stream(int stream) : stream(stream) {}
    int Write(std::string_view bytes) override;
    int stream;
  };
  Stream out_{1};
  Stream err_{2};
};

}  // namespace est
