// Loaded into the program under test with LD_PRELOAD: every fsync takes
// EST_SLOW_SYNC_MS milliseconds, as on a slow network folder, and leaves a
// byte in EST_SLOW_SYNC_MARK as it starts, so that a test can send a signal
// while a save is between its writes.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern "C" int fsync(int fd) {
  using Fsync = int (*)(int);
  static const Fsync real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
  const char* mark = std::getenv("EST_SLOW_SYNC_MARK");
  const char* ms = std::getenv("EST_SLOW_SYNC_MS");
  if (mark != nullptr && ms != nullptr) {
    const int saved = errno;
    const int m = ::open(mark, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (m >= 0) {
      if (::write(m, "s", 1) < 0) {
        // The test then waits in vain and fails: nothing more to do here.
      }
      ::close(m);
    }
    const long wait = std::atol(ms);
    timespec left{wait / 1000, (wait % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    errno = saved;
  }
  return real(fd);
}
