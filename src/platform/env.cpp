// What every Env shares: the error numbers of errno values, their texts,
// and standard output written in blocks.
#include "platform/env.h"

#include <cerrno>
#include <cstring>

#include "platform/runtime_error.h"

namespace est {

int ErrorNumberOf(int err) {
  switch (err) {
    case ENOENT:
      return errnum::kFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return errnum::kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return errnum::kDiskFull;
    case EIO:
      return errnum::kDeviceIoError;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      return errnum::kBadFileName;
    case ENOTDIR:
    case ELOOP:
      return errnum::kPathNotFound;
    case EISDIR:
    case EBUSY:
    case EEXIST:
      return errnum::kPathFileAccess;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return errnum::kDiskNotReady;
    case ETIMEDOUT:
      return errnum::kDeviceTimeout;
    case EBADF:
    case EMFILE:
    case ENFILE:
      return errnum::kBadFileNameOrNumber;
    default:
      return errnum::kDeviceIoError;
  }
}

std::string DescribeError(const std::string& name, const char* what, int err) {
  if (err == ENOENT) return name + " not found";
  std::string reason;
  switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      reason = "disk full";
      break;
    case EACCES:
    case EPERM:
      reason = "permission denied";
      break;
    case EROFS:
      reason = "read-only file system";
      break;
    default:
      reason = std::strerror(err);
  }
  return name + " " + what + ": " + reason;
}

namespace {

// Held in one block, written when the block is full; bytes that would not
// fit in an empty block are written directly.
class Blocks : public ByteSink {
 public:
  Blocks(OutputStream& out, std::string name, size_t block)
      : out_(out), name_(std::move(name)), block_(block), buf_(new char[block]) {}
  ~Blocks() override {
    try {
      Close();
    } catch (const RuntimeError&) {
    }
  }

  void Write(std::string_view bytes) override {
    if (closed_) throw RuntimeError(errnum::kBadFileNameOrNumber, name_ + " is closed");
    if (bytes.size() > block_ - used_) {
      Flush();
      if (bytes.size() >= block_) {
        Send(bytes);
        return;
      }
    }
    std::memcpy(buf_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }

  void Close() override {
    if (closed_) return;
    closed_ = true;
    Flush();
  }

 private:
  void Send(std::string_view bytes) {
    if (const int err = out_.Write(bytes))
      throw RuntimeError(ErrorNumberOf(err), DescribeError(name_, "cannot be written", err));
  }
  void Flush() {
    if (used_ == 0) return;
    const size_t n = used_;
    used_ = 0;
    Send(std::string_view(buf_.get(), n));
  }

  OutputStream& out_;
  std::string name_;
  size_t block_;
  std::unique_ptr<char[]> buf_;
  size_t used_ = 0;
  bool closed_ = false;
};

}  // namespace

std::unique_ptr<ByteSink> BlockSink(OutputStream& out, std::string name, size_t block) {
  return std::make_unique<Blocks>(out, std::move(name), block);
}

}  // namespace est
