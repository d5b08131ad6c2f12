#include "tools/cli_io.h"

#include <cerrno>
#include <cstring>

#include "platform/plain_text.h"
#include "platform/runtime_error.h"

namespace est {

namespace {

// Lines of a tool's input, cut by the one line reader (bounded memory
// whatever the input); a read error names the input.
class InputLineSource : public LineSource {
 public:
  InputLineSource(std::unique_ptr<InputStream> input, std::string name)
      : input_(std::move(input)), name_(std::move(name)) {}

 protected:
  size_t Fill(char* to, size_t room) override {
    int err = 0;
    const size_t n = input_->Read(to, room, err);
    if (err != 0)
      throw RuntimeError(errnum::kDeviceIoError, name_ + ": read error: " + Reason(err));
    return n;
  }

 private:
  std::unique_ptr<InputStream> input_;
  std::string name_;
};

}  // namespace

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    if (p[i] == '\\') {
      out += "\\\\";
      ++i;
      continue;
    }
    // A character a terminal shows as itself: no control, C1 ones included.
    char32_t cp = 0;
    const size_t n = p[i] >= 0x20 && p[i] < 0x7f ? 1 : Utf8Character(p + i, text.size() - i, cp);
    if (n == 1 || (n > 1 && cp > 0x9f)) {
      out.append(text.substr(i, n));
      i += n;
      continue;
    }
    AppendHexEscape(out, p[i++]);
  }
  return out;
}

void Say(Env& env, std::string_view message) {
  env.Err().Write(std::string(kProgramName) + ": " + Printable(message) + "\n");
}

std::string Reason(int err) { return std::strerror(err); }

std::string OutputFailure(int err) { return "standard output: " + Reason(err); }

namespace {

// Standard output that throws on a failed write, under the blocks.
class ThrowingOutput : public OutputStream {
 public:
  explicit ThrowingOutput(OutputStream& out) : out_(out) {}
  int Write(std::string_view bytes) override {
    if (const int err = out_.Write(bytes))
      throw RuntimeError(errnum::kDeviceIoError, OutputFailure(err));
    return 0;
  }

 private:
  OutputStream& out_;
};

class ToolOutputSink : public ByteSink {
 public:
  explicit ToolOutputSink(OutputStream& out)
      : out_(out), blocks_(BlockSink(out_, "standard output", size_t{1} << 18)) {}
  void Write(std::string_view bytes) override { blocks_->Write(bytes); }
  void Close() override { blocks_->Close(); }

 private:
  ThrowingOutput out_;  // before blocks_, which writes to it
  std::unique_ptr<ByteSink> blocks_;
};

// Printed pages up to their last form feed: the line end after a form feed
// waits for the next bytes.
class PagesSink : public ByteSink {
 public:
  explicit PagesSink(OutputStream& out) : out_(out) {}
  void Write(std::string_view bytes) override {
    if (bytes.empty()) return;
    if (heldLineEnd_) {
      heldLineEnd_ = false;
      out_.Write(kHeld);
    }
    if (bytes.ends_with("\f\r\n")) {
      bytes.remove_suffix(kHeld.size());
      heldLineEnd_ = true;
    }
    out_.Write(bytes);
  }
  void Close() override {
    heldLineEnd_ = false;
    out_.Close();
  }

 private:
  static constexpr std::string_view kHeld = "\r\n";
  ToolOutputSink out_;
  bool heldLineEnd_ = false;
};

}  // namespace

std::unique_ptr<ByteSink> ToolOutput(Env& env) {
  return std::make_unique<ToolOutputSink>(env.Out());
}

std::unique_ptr<ByteSink> PrintedOutput(Env& env) { return std::make_unique<PagesSink>(env.Out()); }

std::unique_ptr<InputStream> OpenInputOrSay(Env& env, const std::string& name) {
  int err = 0;
  std::unique_ptr<InputStream> in = env.OpenInput(name, err);
  if (!in) Say(env, name + ": " + Reason(err));
  return in;
}

int WriteHelp(Env& env, std::string_view text) {
  if (const int err = env.Out().Write(text)) {
    Say(env, OutputFailure(err));
    return 1;
  }
  return 0;
}

int UsageError(Env& env, std::string_view tool, std::string_view why, std::string_view usage) {
  const std::string command =
      std::string(kProgramName) + (tool.empty() ? "" : " ") + std::string(tool);
  Say(env, tool.empty() ? std::string(why) : std::string(tool) + ": " + std::string(why));
  env.Err().Write(std::string(usage) + "Try '" + command + " --help' for more information.\n");
  return 2;
}

std::unique_ptr<LineSource> InputLines(std::unique_ptr<InputStream> input, std::string name) {
  return std::make_unique<InputLineSource>(std::move(input), std::move(name));
}

}  // namespace est
