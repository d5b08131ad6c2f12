// Failures are exceptions that carry the run-time error number the operator
// sees; the one recovery policy in app/ decides what each number means.
#pragma once
#include <stdexcept>
#include <string>

namespace est {

namespace errnum {
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kDivisionByZero = 11;
inline constexpr int kDeviceTimeout = 24;
inline constexpr int kDeviceFault = 25;  // the printer is off line
inline constexpr int kOutOfPaper = 27;
inline constexpr int kBadFileNameOrNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadFileName = 64;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kPathFileAccess = 75;
inline constexpr int kPathNotFound = 76;
}  // namespace errnum

// A failed step. `detail` says plainly what failed ("custom.msg not found"),
// for the operator; the number is what the error table gives.
class RuntimeError : public std::runtime_error {
 public:
  // `endsJob`: a print job that cannot go on at all (it ran past its time),
  // unlike a printer off line, whose next line may print.
  RuntimeError(int number, std::string detail, bool endsJob = false)
      : std::runtime_error(detail),
        number_(number),
        detail_(std::move(detail)),
        endsJob_(endsJob) {}
  int number() const { return number_; }
  const std::string& detail() const { return detail_; }
  bool endsJob() const { return endsJob_; }

 private:
  int number_;
  std::string detail_;
  bool endsJob_;
};

// Thrown by the recovery to drop the routine in progress and re-enter the
// main form's restart point.
struct RestartRequest {};

}  // namespace est
