// Real files, the printer and the date. Every failure becomes a RuntimeError
// with the number the operator is shown, and a detail naming what failed.
#include "platform/posix/posix_env.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/ending_cleanup.h"
#include "platform/plain_text.h"
#include "platform/runtime_error.h"

namespace est {

namespace {

[[noreturn]] void Fail(const std::string& name, const char* what, int err) {
  throw RuntimeError(ErrorNumberOf(err), DescribeError(name, what, err));
}

[[noreturn]] void NotRegular(const std::string& name) {
  throw RuntimeError(errnum::kPathFileAccess, name + " is not a regular file");
}

// The login of a user, or the number when the system knows no name.
std::string LoginOf(uid_t uid) {
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr)
    return found->pw_name;
  return std::to_string(uid);
}

std::string GroupNameOf(gid_t gid) {
  std::vector<char> buf(65536);
  group gr{};
  group* found = nullptr;
  if (::getgrgid_r(gid, &gr, buf.data(), buf.size(), &found) == 0 && found != nullptr)
    return found->gr_name;
  return std::to_string(gid);
}

// Whether the user `uid` belongs to the group `gid` (as its first group or
// listed among the members).
bool MemberOf(uid_t uid, gid_t gid) {
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* user = nullptr;
  if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &user) != 0 || user == nullptr) return false;
  if (user->pw_gid == gid) return true;
  std::vector<char> gbuf(65536);
  group gr{};
  group* g = nullptr;
  if (::getgrgid_r(gid, &gr, gbuf.data(), gbuf.size(), &g) != 0 || g == nullptr) return false;
  for (char** m = g->gr_mem; m != nullptr && *m != nullptr; ++m)
    if (std::strcmp(*m, user->pw_name) == 0) return true;
  return false;
}

bool Trusted(uid_t uid) { return uid == ::geteuid() || uid == 0; }

// The folder a name lies in, opened once: the file is then looked up
// relative to this descriptor, so that what the folder's mode said and
// where the file is found are the same folder, whatever is renamed meanwhile.
struct Folder {
  int fd = -1;
  struct stat st {};
  // Users other than this one (and root) may add or swap names in it: its
  // group or everyone may write it, or it is another user's.
  bool shared = false;
  // The office's setup: its group may write it and others may not. Files
  // are made for the group there.
  bool office = false;
  void Classify() {
    shared = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 || !Trusted(st.st_uid);
    office = (st.st_mode & S_IWGRP) != 0 && (st.st_mode & S_IWOTH) == 0;
  }
  Folder() = default;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder() {
    if (fd >= 0) ::close(fd);
  }
};

// "dir/name" as the folder and the last name; "name" is in ".".
void SplitName(const std::string& name, std::string& dir, std::string& base) {
  const size_t slash = name.rfind('/');
  if (slash == std::string::npos) {
    dir = ".";
    base = name;
    return;
  }
  dir = slash == 0 ? "/" : name.substr(0, slash);
  base = name.substr(slash + 1);
}

int WalkToFolder(const std::string& name, int at, const std::string& dir, int depth);

void OpenFolder(const std::string& name, const std::string& dir, const char* what, Folder& f) {
  f.fd = WalkToFolder(name, AT_FDCWD, dir, 0);
  if (f.fd < 0) Fail(name, what, errno);
  if (::fstat(f.fd, &f.st) != 0) Fail(name, what, errno);
  f.Classify();
}

// What an open in a folder is for.
enum class Use {
  kRead,     // a file the program reads (settings, the names file for a report)
  kInput,    // a tool's input: a FIFO or a device is read too
  kAppend,   // client data appended (names file, clients file)
  kPrinter,  // the printer file: a FIFO or a device of the user's own too
  // A printer path the setting names: a FIFO or a device whoever owns it,
  // through any link that leads to one.
  kPrinterSetting,
};

[[noreturn]] void Refuse(const std::string& name, const std::string& why) {
  throw RuntimeError(errnum::kPathFileAccess, name + " " + why);
}

const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// An open the file system refused for want of permission, named with the
// file's owner and what would let the user in.
[[noreturn]] void Denied(const std::string& name, const struct stat& st, const Folder& f,
                         bool writing) {
  const std::string owner = LoginOf(st.st_uid);
  const char* able = writing ? "writable" : "readable";
  const char* bits = writing ? "rw" : "r";
  if (st.st_uid == ::geteuid())
    throw RuntimeError(errnum::kPermissionDenied, name + " is yours and not " + able +
                                                      ": `chmod u+" + bits + " " + name + "`");
  if (f.office)
    throw RuntimeError(errnum::kPermissionDenied,
                       name + " belongs to " + owner + " and is not " + able +
                           " by the group: ask " + owner +
                           " or the office's administrator to `chmod g+" + bits + "` it");
  throw RuntimeError(errnum::kPermissionDenied, name + " belongs to " + owner + " and is not " +
                                                    able + " by you: ask " + owner +
                                                    " to let you use it");
}

// A file of client data in a folder others may write reaches nobody outside
// the folder's group: the user's own file is made so first, another's is
// refused.
void KeepWithinGroup(const std::string& name, int fd, const struct stat& st, const Folder& f) {
  if (!f.shared) return;
  const uid_t me = ::geteuid();
  if (f.office) {
    const gid_t gid = f.st.st_gid;
    const bool outside = (st.st_mode & S_IRWXO) != 0 ||
                         (st.st_gid != gid && (st.st_mode & S_IRWXG) != 0) ||
                         !(Trusted(st.st_uid) || MemberOf(st.st_uid, gid));
    if (!outside) return;
    if (st.st_uid == me) {
      // The group of the folder, or the file kept to its owner.
      const bool regrouped = st.st_gid == gid || ::fchown(fd, static_cast<uid_t>(-1), gid) == 0;
      if (::fchmod(fd, regrouped ? 0660 : 0600) == 0) return;
    }
    const std::string owner = LoginOf(st.st_uid);
    const std::string group = GroupNameOf(gid);
    throw RuntimeError(errnum::kPermissionDenied,
                       name + " belongs to " + owner +
                           " and may be read by users outside the group " + group + ": ask " +
                           owner + " or the office's administrator to `chgrp " + group +
                           "` and `chmod o-rwx` it");
  }
  // A folder everyone may write (or another user's): a private file of the
  // user's own only.
  if (st.st_uid == me && ((st.st_mode & (S_IRWXG | S_IRWXO)) == 0 || ::fchmod(fd, 0600) == 0))
    return;
  const std::string owner = LoginOf(st.st_uid);
  throw RuntimeError(errnum::kPermissionDenied,
                     name + " belongs to " + owner +
                         " in a folder others may write: nothing is written to it; use a folder "
                         "of your own or of your office's group");
}

// A new file of the folder: the group's in an office folder (made so
// whatever the umask), the owner's alone elsewhere.
void MakeForFolder(int fd, const Folder& f) {
  if (!f.office) {
    ::fchmod(fd, 0600);
    return;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_gid != f.st.st_gid &&
      ::fchown(fd, static_cast<uid_t>(-1), f.st.st_gid) != 0) {
    ::fchmod(fd, 0600);  // not a member after all: kept private
    return;
  }
  ::fchmod(fd, 0660);
}

// What an open in a folder gave: the descriptor, what it is, and how it
// was reached.
struct Opened {
  int fd = -1;
  struct stat st {};
  bool made = false;     // created by this open
  bool ownLink = false;  // reached through the user's own link
};

// The text of the link that `pfd` (an O_PATH descriptor of it) was opened
// on, read from that very link; `pfd` is closed. False with errno set.
bool TakeLinkText(int pfd, std::string& target) {
  target.assign(4096, '\0');
  const ssize_t n = ::readlinkat(pfd, "", target.data(), target.size());
  const int err = errno;
  ::close(pfd);
  if (n < 0 || static_cast<size_t>(n) >= target.size()) {
    errno = n < 0 ? err : ENAMETOOLONG;
    return false;
  }
  target.resize(static_cast<size_t>(n));
  return true;
}

// Opens `base` in the folder in one step with what it is checked against:
// the name is looked at without following it (O_PATH, O_NOFOLLOW), what is
// there is judged, then opened with O_NOFOLLOW and compared by device and
// inode with what was judged; a swap in between is looked at again. A link
// is followed only when it is the user's own (or root's), read from the
// very link that was judged. No FIFO or device is opened before it is
// judged: opening one could wait or act on the device. -1 with errno set
// when the open fails for a reason the caller names (ENOENT, EROFS, ENXIO
// of a FIFO without a reader); refusals and denied permissions throw.
int OpenInFolder(const std::string& name, const Folder& f, const std::string& base, Use use,
                 int flags, Opened& out, int depth = 0);

// Links followed one inside another before the name is given up (ELOOP).
constexpr int kMostLinks = 8;

// The folder `dir` names (relative to `at`, or from the root), reached one
// name at a time so that each name is judged where it lies: in a folder
// others may write, another user's link on the way (his link to her home as
// a folder of the office's) is refused rather than followed. An O_PATH
// descriptor, or -1 with errno set.
int WalkToFolder(const std::string& name, int at, const std::string& dir, int depth) {
  if (depth > kMostLinks) {
    errno = ELOOP;
    return -1;
  }
  int cur = dir.starts_with('/') ? ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)
                                 : ::openat(at, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  size_t from = 0;
  while (cur >= 0 && from < dir.size()) {
    const size_t slash = std::min(dir.find('/', from), dir.size());
    const std::string part = dir.substr(from, slash - from);
    from = slash + 1;
    if (part.empty() || part == ".") continue;
    struct stat folder {};
    struct stat st {};
    const int next = ::openat(cur, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0 || ::fstat(cur, &folder) != 0 || ::fstat(next, &st) != 0) {
      const int err = errno;
      if (next >= 0) ::close(next);
      ::close(cur);
      errno = err;
      return -1;
    }
    if (S_ISLNK(st.st_mode)) {
      const bool shared = (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0 || !Trusted(folder.st_uid);
      if (shared && !Trusted(st.st_uid)) {
        ::close(next);
        ::close(cur);
        Refuse(name, "leads through " + part + ", a link of " + LoginOf(st.st_uid) +
                         "; it is not followed (only your own links are)");
      }
      std::string text;
      const int found = TakeLinkText(next, text) ? WalkToFolder(name, cur, text, depth + 1) : -1;
      const int err = errno;
      ::close(cur);
      errno = err;
      cur = found;
      continue;
    }
    ::close(cur);
    if (!S_ISDIR(st.st_mode)) {
      ::close(next);
      errno = ENOTDIR;
      return -1;
    }
    cur = next;
  }
  return cur;
}

// The user's own link in a folder others may write, followed to `target`
// under the rules of the folder the target lies in: a colleague's link, FIFO
// or second name there is refused as it would be under the link's own name,
// so that planting one where her link leads wins him nothing.
int FollowOwnLink(const std::string& name, const Folder& f, const std::string& target, Use use,
                  int flags, Opened& out, int depth) {
  std::string dir;
  std::string base;
  SplitName(target, dir, base);
  Folder to;
  to.fd = WalkToFolder(name, f.fd, dir, depth + 1);
  if (to.fd < 0 || ::fstat(to.fd, &to.st) != 0) return -1;
  to.Classify();
  // Named as the user knows it: her link and where it leads.
  const std::string through = name + " -> " + target;
  if (OpenInFolder(through, to, base, use, flags, out, depth + 1) < 0) return -1;
  const bool kept = use == Use::kAppend || use == Use::kPrinter;
  if (kept && S_ISREG(out.st.st_mode) && !out.ownLink) {
    try {
      KeepWithinGroup(through, out.fd, out.st, to);
    } catch (...) {
      ::close(out.fd);
      throw;
    }
  }
  out.ownLink = true;
  // Not removed by name again should the save be refused: the name is her
  // link, not the file it leads to.
  out.made = false;
  return out.fd;
}

int OpenInFolder(const std::string& name, const Folder& f, const std::string& base, Use use,
                 int flags, Opened& out, int depth) {
  if (depth > kMostLinks) {
    errno = ELOOP;
    return -1;
  }
  const bool create = use == Use::kAppend || use == Use::kPrinter || use == Use::kPrinterSetting;
  const bool printer = use == Use::kPrinter || use == Use::kPrinterSetting;
  const bool writing = (flags & O_ACCMODE) != O_RDONLY;
  const mode_t mode = f.office ? 0660 : 0600;
  if (base.empty() || base == "." || base == "..") {
    errno = EISDIR;
    return -1;
  }
  flags |= O_NOCTTY | O_CLOEXEC;
  for (int tries = 0; tries < 16; ++tries) {
    const int pfd = ::openat(f.fd, base.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (pfd < 0) {
      if (errno != ENOENT || !create) return -1;
      // Made here, so that no one else's file can be under the name.
      const int fd =
          ::openat(f.fd, base.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK, mode);
      if (fd < 0 && errno == EEXIST) continue;
      if (fd < 0) return -1;
      MakeForFolder(fd, f);
      out = Opened{fd, {}, true, false};
      ::fstat(fd, &out.st);
      return fd;
    }
    struct stat seen {};
    if (::fstat(pfd, &seen) != 0) {
      const int err = errno;
      ::close(pfd);
      errno = err;
      return -1;
    }
    if (S_ISLNK(seen.st_mode)) {
      if (!Trusted(seen.st_uid) && use == Use::kPrinterSetting) {
        // Another user's link (/dev/printer): followed to a device or a
        // FIFO only, never made into a file.
        std::string target;
        if (!TakeLinkText(pfd, target)) return -1;
        int fd;
        do {
          fd = ::openat(f.fd, target.c_str(), flags | O_NONBLOCK);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) return -1;
        out = Opened{fd, {}, false, true};
        if (::fstat(fd, &out.st) != 0 || !(S_ISCHR(out.st.st_mode) || S_ISFIFO(out.st.st_mode))) {
          ::close(fd);
          Refuse(name, "is a link of " + LoginOf(seen.st_uid) +
                           " to a file, not a device; it is not followed");
        }
        return fd;
      }
      if (!Trusted(seen.st_uid)) {
        ::close(pfd);
        Refuse(name, "is a link of " + LoginOf(seen.st_uid) +
                         "; it is not followed (only your own links are)");
      }
      const int nonblock = use == Use::kInput ? 0 : O_NONBLOCK;
      int fd;
      // A descriptor of the process's own (/dev/fd/N of the shell's): a
      // link of the system's, to what may have no path, followed as it is.
      struct statfs fs {};
      constexpr long kProcFileSystem = 0x9fa0;
      if (!f.shared && ::fstatfs(f.fd, &fs) == 0 && fs.f_type == kProcFileSystem) {
        ::close(pfd);
        struct stat t {};
        if (::fstatat(f.fd, base.c_str(), &t, 0) == 0 && !S_ISREG(t.st_mode) &&
            !((use == Use::kInput || printer) && (S_ISFIFO(t.st_mode) || S_ISCHR(t.st_mode))))
          NotRegular(name);
        do {
          fd = ::openat(f.fd, base.c_str(), flags | nonblock | (create ? O_CREAT : 0), mode);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) return -1;
        out = Opened{fd, {}, false, true};
        ::fstat(fd, &out.st);
        return fd;
      }
      // The link's own text, read from the link that was judged: where the
      // user had it lead, the user's choice, reached name by name, so that
      // a colleague's name on the way (in an office folder it leads to)
      // cannot take it elsewhere.
      std::string target;
      if (!TakeLinkText(pfd, target)) return -1;
      return FollowOwnLink(name, f, target, use, flags, out, depth);
    }
    if (S_ISDIR(seen.st_mode)) {
      ::close(pfd);
      errno = EISDIR;
      return -1;
    }
    const bool regular = S_ISREG(seen.st_mode);
    if (!regular) {
      const bool wanted =
          (use == Use::kInput || printer) && (S_ISFIFO(seen.st_mode) || S_ISCHR(seen.st_mode));
      if (!wanted) {
        ::close(pfd);
        NotRegular(name);
      }
      if (f.shared && seen.st_uid != ::geteuid() && use != Use::kPrinterSetting) {
        ::close(pfd);
        Refuse(name, std::string("is ") + KindOf(seen.st_mode) + " of " + LoginOf(seen.st_uid) +
                         " in a shared folder: nothing is " +
                         (writing ? "written to it (name a printer in EST1040_PRINTER)"
                                  : "read from it"));
      }
    }
    if (regular && f.shared && seen.st_nlink > 1) {
      ::close(pfd);
      Refuse(name, "has " + std::to_string(seen.st_nlink) +
                       " names (hard links): in a shared folder another user could have linked "
                       "it here; it is not opened");
    }
    // A FIFO read by a tool waits for its writer, as a pipe does.
    const int nonblock = use == Use::kInput && !regular ? 0 : O_NONBLOCK;
    int fd;
    do {
      fd = ::openat(f.fd, base.c_str(), flags | nonblock | O_NOFOLLOW);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      const int err = errno;
      ::close(pfd);
      if (err == ELOOP || err == ENOENT) continue;  // swapped since it was looked at
      if (err == EACCES || err == EPERM) Denied(name, seen, f, writing);
      errno = err;
      return -1;
    }
    ::close(pfd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_dev != seen.st_dev || st.st_ino != seen.st_ino) {
      ::close(fd);
      continue;  // what was opened is not what was judged: look again
    }
    if (regular && f.shared && st.st_nlink > 1) {
      ::close(fd);
      continue;
    }
    out = Opened{fd, st, false, false};
    return fd;
  }
  Refuse(name, "keeps changing while it is opened; it is not opened");
}

// Opens a regular file of the program's own in its folder, under the rules
// above; a failure is the file's error.
Opened OpenRegular(const std::string& name, Use use, int flags, const char* what,
                   Folder* keep = nullptr) {
  std::string dir;
  std::string base;
  SplitName(name, dir, base);
  Folder local;
  Folder& f = keep ? *keep : local;
  OpenFolder(name, dir, what, f);
  Opened o;
  if (OpenInFolder(name, f, base, use, flags, o) < 0) {
    const int err = errno;
    if (err == ENXIO || err == EISDIR) NotRegular(name);
    Fail(name, what, err);
  }
  if (use != Use::kInput && !S_ISREG(o.st.st_mode)) {
    ::close(o.fd);
    NotRegular(name);
  }
  if (use == Use::kAppend && !o.ownLink) {
    try {
      KeepWithinGroup(name, o.fd, o.st, f);
    } catch (...) {
      ::close(o.fd);
      throw;
    }
  }
  return o;
}

std::string PlantedBy(const Opened& o, const Folder& f) {
  if (!f.shared || o.ownLink || Trusted(o.st.st_uid)) return {};
  return LoginOf(o.st.st_uid);
}

// A file read with read(2) into the source's one buffer: a file that
// shrinks while it is read simply ends sooner, and one that fails is an
// error of the step that reads it.
class FileLines : public LineSource {
 public:
  FileLines(std::string name, int fd) : name_(std::move(name)), fd_(fd) {}
  ~FileLines() override { ::close(fd_); }

 protected:
  size_t Fill(char* to, size_t room) override {
    ssize_t n;
    do {
      n = ::read(fd_, to, room);
    } while (n < 0 && errno == EINTR);
    if (n < 0) Fail(name_, "cannot be read", errno);
    return static_cast<size_t>(n);
  }

 private:
  std::string name_;
  int fd_;
};

// Descriptors of the command-line tools' streams: reads and writes that go
// on after an interruption or a short count and wait (poll) on a descriptor
// that was left non-blocking, so that "no bytes yet" is never taken for the
// end.
void WaitFor(int fd, short events) {
  pollfd p{fd, events, 0};
  while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
}

// Up to `n` bytes at `offset` of `fd`, going on after an interruption; 0 at
// the end, or 0 with `err` set.
size_t ReadFdAt(int fd, char* buf, size_t n, uint64_t offset, int& err) {
  err = 0;
  for (;;) {
    const ssize_t got = ::pread(fd, buf, n, static_cast<off_t>(offset));
    if (got >= 0) return static_cast<size_t>(got);
    if (errno == EINTR) continue;
    err = errno;
    return 0;
  }
}

class FdInput : public InputStream {
 public:
  FdInput(int fd, bool owned) : fd_(fd), owned_(owned) {
    struct stat st;
    regular_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
  }
  ~FdInput() override {
    if (owned_) ::close(fd_);
  }
  size_t Read(char* buf, size_t n, int& err) override {
    err = 0;
    for (;;) {
      const ssize_t got = ::read(fd_, buf, n);
      if (got >= 0) return static_cast<size_t>(got);
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        WaitFor(fd_, POLLIN);
        continue;
      }
      err = errno;
      return 0;
    }
  }
  bool Positioned(uint64_t& offset) override {
    if (!regular_) return false;
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0) return false;
    offset = static_cast<uint64_t>(at);
    return true;
  }
  size_t ReadAt(char* buf, size_t n, uint64_t offset, int& err) override {
    return ReadFdAt(fd_, buf, n, offset, err);
  }

 private:
  int fd_;
  bool owned_;
  bool regular_ = false;
};

class FdOutput : public OutputStream {
 public:
  explicit FdOutput(int fd) : fd_(fd) {}
  int Write(std::string_view bytes) override {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
      const ssize_t n = ::write(fd_, p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
          WaitFor(fd_, POLLOUT);
          continue;
        }
        return errno;
      }
      if (n == 0) return ENOSPC;
      p += n;
      left -= static_cast<size_t>(n);
    }
    return 0;
  }

 private:
  int fd_;
};

// An export: written to a temporary file beside it and put in place under
// its name only once it is whole and on disk, so that the file found under
// the name is always a whole export (the former one while this one is
// written, or when it fails). A failed or unfinished export removes the
// temporary file, and so does a signal that ends the program.
class ReplacingSink : public ByteSink {
 public:
  ReplacingSink(std::string name, std::string temp, int fd)
      : name_(std::move(name)),
        temp_(std::move(temp)),
        fd_(fd),
        fdOut_(fd),
        out_(BlockSink(fdOut_, name_, size_t{1} << 16)) {}
  ~ReplacingSink() override { Discard(); }

  void Write(std::string_view bytes) override { out_->Write(bytes); }

  void Close() override {
    if (fd_ < 0) return;
    try {
      out_->Close();
      if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
        Fail(name_, "cannot be written", errno);
      const int fd = fd_;
      fd_ = -1;
      if (::close(fd) != 0 && errno != EINTR) Fail(name_, "cannot be written", errno);
      // Over the name itself: a link there is replaced, never followed.
      if (::rename(temp_.c_str(), name_.c_str()) != 0) {
        const int err = errno;
        struct stat st {};
        // A folder with the sticky bit keeps a colleague's file his.
        if ((err == EPERM || err == EACCES) && ::lstat(name_.c_str(), &st) == 0 &&
            st.st_uid != ::geteuid())
          throw RuntimeError(errnum::kPermissionDenied,
                             name_ + " belongs to " + LoginOf(st.st_uid) +
                                 " and only they may replace it here: choose another name");
        Fail(name_, "cannot be replaced", err);
      }
      ForgetEndingRemoval();
      temp_.clear();
    } catch (...) {
      Discard();
      throw;
    }
  }

 private:
  void Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) {
      ::unlink(temp_.c_str());
      ForgetEndingRemoval();
    }
    temp_.clear();
  }

  std::string name_;
  std::string temp_;  // empty once renamed or removed
  int fd_;
  FdOutput fdOut_;
  std::unique_ptr<ByteSink> out_;
};

// The temporary files of exports begin so; the rest of the name is the
// export's and six random characters.
constexpr std::string_view kTemporaryTag = ".est1040-";

// Temporary files that an export left when it was killed outright (SIGKILL,
// a power cut), in `dir`: those of this program, the user's own and not
// locked, which a live export's temporary file always is.
void RemoveStaleTemporaries(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  const int dfd = ::dirfd(d);
  while (const dirent* e = ::readdir(d)) {
    const std::string_view entry = e->d_name;
    if (!entry.starts_with(kTemporaryTag) || entry.size() < kTemporaryTag.size() + 8) continue;
    const int fd =
        ::openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlinkat(dfd, e->d_name, 0);
    ::close(fd);
  }
  ::closedir(d);
}

// SIGPIPE ignored for as long as it lives, so that writing to a print
// command that has gone away is an error, not the end of the program.
class IgnoreSigpipe {
 public:
  IgnoreSigpipe() {
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGPIPE, &ign, &old_);
  }
  ~IgnoreSigpipe() { sigaction(SIGPIPE, &old_, nullptr); }

 private:
  struct sigaction old_ {};
};

// One print job. The destination is reached at the first Write, and again at
// each Write after one that failed, so that a printer that comes back takes
// the rest of the job. No write waits longer than the bound for a printer
// that takes nothing (a command that does not read, a reader of a FIFO that
// has stopped, a serial line held by XOFF): that is the printer off line.
//
// The whole job, from its opening to the end of its print command, has one
// bound of its own besides: a printer that takes a byte now and then, or a
// command that drains its input slowly, cannot hold the form for longer.
// While the job runs the wait hook is called at least ten times a second,
// however the printer takes the bytes; the time the hook takes (the
// operator at a prompt) does not count against the bound. A hook that
// throws ends the job at once.
class PrinterSink : public ByteSink {
 public:
  using Clock = std::chrono::steady_clock;

  PrinterSink(std::string setting, std::chrono::milliseconds wait,
              std::chrono::milliseconds jobBound, std::shared_ptr<std::vector<pid_t>> leftRunning,
              std::function<void()> whileWaiting)
      : wait_(wait),
        jobBound_(jobBound),
        jobDeadline_(Clock::now() + jobBound),
        nextHook_(Clock::now() + kHookEvery),
        leftRunning_(std::move(leftRunning)),
        whileWaiting_(std::move(whileWaiting)) {
    if (!setting.empty() && setting[0] == '|') {
      command_ = setting.substr(1);
      piped_ = true;
    } else {
      path_ = setting.empty() ? "printer.txt" : setting;
      named_ = !setting.empty();
    }
  }
  ~PrinterSink() override {
    // No hook from here: what it throws could not leave a destructor.
    whileWaiting_ = nullptr;
    try {
      Close();
    } catch (const RuntimeError&) {
    }
  }

  void Write(std::string_view bytes) override {
    if (piped_) {
      // A print spooler's text filter starts a new sheet for the line end
      // after a job's last form feed, so every job would come out with a
      // blank sheet behind it. That line end is held back and sent only
      // when more of the job follows.
      if (heldLineEnd_) {
        heldLineEnd_ = false;
        Send("\r\n");
      }
      if (bytes.ends_with("\f\r\n")) {
        bytes.remove_suffix(2);
        heldLineEnd_ = true;
      }
    }
    if (fd_ < 0 && !overdue_) Connect();
    if (!terminal_) {
      Send(bytes);
      return;
    }
    // A printer that is a terminal (a serial line, or someone's screen)
    // gets the printed characters only: a control byte among a names
    // file's texts is shown, never acted on. The job's own line ends and
    // form feeds go as they are.
    std::string shown;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t i = 0; i < bytes.size();) {
      const size_t left = bytes.size() - i;
      const bool layout =
          p[i] == '\n' || p[i] == '\f' || (p[i] == '\r' && left > 1 && p[i + 1] == '\n');
      const size_t n = layout ? 0 : TerminalControlAt(p + i, left);
      if (n == 0) {
        shown += static_cast<char>(p[i++]);
        continue;
      }
      AppendControlEscape(shown, p + i, n);
      i += n;
    }
    Send(shown);
  }

  void Close() override {
    heldLineEnd_ = false;
    if (fd_ < 0) return;
    int status = Disconnect();
    if (piped_ && status != 0)
      throw RuntimeError(errnum::kDeviceFault,
                         Where() + " failed (exit status " + std::to_string(status) + ")");
  }

 private:
  void Send(std::string_view bytes) {
    if (overdue_) Overdue();
    if (fd_ < 0) Connect();
    IgnoreSigpipe quiet;
    int err;
    try {
      err = Pour(bytes);
    } catch (...) {
      // The hook ended the job (the operator gave it up): nothing more is
      // waited for, not even the end of its print command.
      stalled_ = true;
      throw;
    }
    if (err == 0) {
      stalled_ = false;
      return;
    }
    if (err == ETIME) {
      overdue_ = true;
      stalled_ = true;
      Overdue();
    }
    if (err == ETIMEDOUT) {
      // Still connected: a printer that takes data again (XON, a reader
      // that reads) gets the next line; the rest of this one is dropped.
      stalled_ = true;
      throw RuntimeError(errnum::kDeviceFault, Where() + " has taken nothing for " +
                                                   std::to_string((wait_.count() + 999) / 1000) +
                                                   " seconds");
    }
    try {
      Disconnect();
    } catch (const RuntimeError&) {
      // Still running: the failed write is what the operator is told.
    }
    int number = errnum::kDeviceFault;
    std::string reason = std::strerror(err);
    if (err == ENOSPC) number = errnum::kOutOfPaper;
    if (err == EIO) number = errnum::kDeviceIoError;
    // A printer file past the file size limit or the quota.
    if (err == EFBIG || err == EDQUOT) {
      number = errnum::kDiskFull;
      reason = "disk full";
    }
    throw RuntimeError(number, Where() + " did not take the line: " + reason);
  }

  // Every bound in one place: the hook's turn, the stall of the printer and
  // the end of the job. All of `bytes` written to the descriptor (left
  // non-blocking) gives 0; ETIMEDOUT when the printer has taken nothing for
  // the stall bound, ETIME when the job's own bound has passed, otherwise
  // the errno of the failure (ENOSPC for a write that takes nothing).
  int Pour(std::string_view bytes) {
    auto stallDeadline = Clock::now() + wait_;
    while (!bytes.empty()) {
      Turn();
      if (Clock::now() >= jobDeadline_) return ETIME;
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<size_t>(n));
        stallDeadline = Clock::now() + wait_;
        continue;
      }
      if (n == 0) return ENOSPC;
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
      const auto now = Clock::now();
      if (now >= stallDeadline) return ETIMEDOUT;
      const auto until = std::min({stallDeadline, jobDeadline_, nextHook_});
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
      pollfd p{fd_, POLLOUT, 0};
      const int r = ::poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 1)));
      if (r < 0 && errno != EINTR) return errno;
    }
    return 0;
  }

  // The hook, when its turn has come; the time it took moves the job's
  // bound on.
  void Turn() {
    const auto now = Clock::now();
    if (now < nextHook_) return;
    if (whileWaiting_) {
      whileWaiting_();
      jobDeadline_ += Clock::now() - now;
    }
    nextHook_ = Clock::now() + kHookEvery;
  }

  [[noreturn]] void Overdue() {
    throw RuntimeError(errnum::kDeviceFault,
                       Where() + " did not finish the job within " + Duration(jobBound_), true);
  }

  static std::string Duration(std::chrono::milliseconds d) {
    const long long seconds = (d.count() + 999) / 1000;
    if (seconds >= 60 && seconds % 60 == 0)
      return std::to_string(seconds / 60) + (seconds == 60 ? " minute" : " minutes");
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
  }

  std::string Where() const {
    return piped_ ? "the print command \"" + command_ + "\"" : "the printer " + path_;
  }

  [[noreturn]] void Unreachable(int err) {
    throw RuntimeError(errnum::kDeviceFault, Where() + " cannot be reached: " + std::strerror(err));
  }

  void Connect() {
    if (piped_) {
      Spawn();
      return;
    }
    // Not blocking while opening: a pipe with no reader or a device that is
    // not ready fails at once instead of hanging the program. The
    // descriptor stays non-blocking: every write is bounded. The printer
    // file found in the folder is under the folder's rules; a path the
    // setting names is the user's choice, a device there followed through
    // any link.
    std::string dir;
    std::string base;
    SplitName(path_, dir, base);
    Folder f;
    f.fd = WalkToFolder(Where(), AT_FDCWD, dir, 0);
    // A folder not there yet (a device not plugged in, a share not
    // mounted): the printer is off line and may come back.
    if (f.fd < 0 && (errno == ENOENT || errno == ENOTDIR)) Unreachable(errno);
    if (f.fd < 0 || ::fstat(f.fd, &f.st) != 0) Fail(Where(), "cannot be opened", errno);
    f.Classify();
    Opened o;
    int fd = OpenInFolder(Where(), f, base, named_ ? Use::kPrinterSetting : Use::kPrinter,
                          O_WRONLY | O_APPEND, o);
    if (fd < 0) {
      const int err = errno;
      // A FIFO nobody reads, a device not ready: the printer is off line.
      if (err == ENXIO || err == ENODEV || err == EAGAIN || err == EWOULDBLOCK || err == ENOENT)
        Unreachable(err);
      if (err == EISDIR)
        throw RuntimeError(errnum::kPathFileAccess, Where() + " is a folder, not a file");
      Fail(Where(), "cannot be opened", err);
    }
    if (!(S_ISREG(o.st.st_mode) || S_ISCHR(o.st.st_mode) || S_ISFIFO(o.st.st_mode))) {
      ::close(fd);
      throw RuntimeError(errnum::kPathFileAccess, Where() + " is not a file, a device or a FIFO");
    }
    if (S_ISREG(o.st.st_mode) && !o.ownLink) {
      try {
        KeepWithinGroup(Where(), fd, o.st, f);
      } catch (...) {
        ::close(fd);
        throw;
      }
    }
    terminal_ = S_ISCHR(o.st.st_mode) && ::isatty(fd) == 1;
    fd_ = fd;
  }

  void Spawn() {
    if (command_.find_first_not_of(" \t") == std::string::npos) Unreachable(EINVAL);
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) Unreachable(errno);
    pid_t pid = ::fork();
    if (pid < 0) {
      int err = errno;
      ::close(p[0]);
      ::close(p[1]);
      Unreachable(err);
    }
    if (pid == 0) {
      // The command's own output would land on the operator's screen.
      int null = ::open("/dev/null", O_RDWR);
      ::dup2(p[0], 0);
      if (null >= 0) {
        ::dup2(null, 1);
        ::dup2(null, 2);
      }
      struct sigaction dfl {};
      dfl.sa_handler = SIG_DFL;
      sigemptyset(&dfl.sa_mask);
      for (int s = 1; s < NSIG; ++s)
        if (s != SIGKILL && s != SIGSTOP) sigaction(s, &dfl, nullptr);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      ::execl("/bin/sh", "sh", "-c", command_.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(p[0]);
    // Only the program's end of the pipe: the command reads as it likes.
    const int flags = ::fcntl(p[1], F_GETFL);
    if (flags >= 0) ::fcntl(p[1], F_SETFL, flags | O_NONBLOCK);
    fd_ = p[1];
    child_ = pid;
  }

  // Closes the destination; for a command, waits for it and gives its exit
  // status (128 + signal when a signal ended it). A command that has not
  // finished within the wait, or that stopped reading, is left running (to
  // be reaped later) and its job is a device fault: the operator gets the
  // printer prompt, not a program that reads no key.
  int Disconnect() {
    // What a stopped line still holds would keep the close waiting.
    if (stalled_ && ::isatty(fd_)) ::tcflush(fd_, TCOFLUSH);
    ::close(fd_);
    fd_ = -1;
    if (child_ <= 0) return 0;
    const pid_t child = child_;
    child_ = -1;
    const auto deadline = stalled_ ? Clock::now() : Clock::now() + wait_;
    int status = 0;
    for (;;) {
      const pid_t r = ::waitpid(child, &status, WNOHANG);
      if (r == child) break;
      if (r < 0 && errno != EINTR) return 0;
      const auto now = Clock::now();
      if (now >= deadline || now >= jobDeadline_) {
        leftRunning_->push_back(child);
        if (now >= jobDeadline_ && !stalled_) Overdue();
        throw RuntimeError(errnum::kDeviceFault, Where() + " did not finish");
      }
      struct timespec pause {
        0, 10 * 1000 * 1000
      };
      ::nanosleep(&pause, nullptr);
      try {
        Turn();
      } catch (...) {
        leftRunning_->push_back(child);
        throw;
      }
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 0;
  }

  static constexpr std::chrono::milliseconds kHookEvery{100};

  std::chrono::milliseconds wait_;
  std::chrono::milliseconds jobBound_;
  Clock::time_point jobDeadline_;
  Clock::time_point nextHook_;  // when the hook is called next
  std::shared_ptr<std::vector<pid_t>> leftRunning_;
  std::function<void()> whileWaiting_;
  bool overdue_ = false;   // the job's bound has passed: every step fails
  bool terminal_ = false;  // the destination is a terminal device
  bool piped_ = false;
  bool named_ = false;        // a path of the setting, not printer.txt of the folder
  bool heldLineEnd_ = false;  // the line end after a form feed, not yet sent
  bool stalled_ = false;      // the last write timed out: the printer takes nothing
  std::string path_;
  std::string command_;
  int fd_ = -1;
  pid_t child_ = -1;
};

}  // namespace

std::unique_ptr<LineSource> PosixEnv::OpenRead(const std::string& name, FileOrigin* origin) {
  Folder folder;
  const Opened o = OpenRegular(name, Use::kRead, O_RDONLY, "cannot be opened", &folder);
  if (origin) origin->plantedBy = PlantedBy(o, folder);
  return std::make_unique<FileLines>(name, o.fd);
}

std::unique_ptr<ByteSink> PosixEnv::OpenWrite(const std::string& name) {
  // The export takes the place of whatever is under the name, a link
  // included, and is the new file: mode 0600 whatever the former file had
  // (0660 and the folder's group in an office folder).
  struct stat st {};
  if (::lstat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
    NotRegular(name);
  const size_t slash = name.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
  const std::string base = name.substr(slash == std::string::npos ? 0 : slash + 1);
  RemoveStaleTemporaries(dir.empty() ? "." : dir);
  std::string temp;
  int fd = -1;
  for (int tries = 0;; ++tries) {
    temp = dir + std::string(kTemporaryTag) + base + ".XXXXXX";
    fd = ::mkostemp(temp.data(), O_CLOEXEC);  // mode 0600
    if (fd < 0) Fail(name, "cannot be created", errno);
    // Locked while it lives, so that no other copy takes it for stale. Had
    // another copy's clean-up locked it first, that copy removes it.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK || tries == 3) break;
    ::close(fd);
  }
  {
    std::string folderName;
    std::string ignored;
    SplitName(name, folderName, ignored);
    Folder folder;
    try {
      OpenFolder(name, folderName, "cannot be created", folder);
      MakeForFolder(fd, folder);
    } catch (const RuntimeError&) {
      // mkostemp made it in that folder: kept the owner's alone.
    }
  }
  RemoveOnEndingSignal(temp);
  return std::make_unique<ReplacingSink>(name, temp, fd);
}

namespace {

// An exclusive lock on the whole file, taken with a bounded wait: another
// copy of the program that saves at the same moment holds it for its save.
// False when it could not be had within `wait`. A file system without locks
// is saved to unlocked rather than not at all.
bool LockWithin(int fd, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    struct timespec pause {
      0, 20 * 1000 * 1000
    };
    ::nanosleep(&pause, nullptr);
  }
}

// A file opened for appending, behind its descriptor: one write(2) per
// Write, flushed before it returns, so that the save above it knows what
// reached the disk. Closing the descriptor releases the lock.
class FdAppendFile : public AppendFile {
 public:
  // `folder` is the folder's descriptor, taken over; `opened` what the open
  // found.
  FdAppendFile(std::string name, int folder, const Opened& opened, bool readable,
               std::chrono::milliseconds lockWait)
      : name_(std::move(name)),
        folder_(folder),
        fd_(opened.fd),
        made_(opened.made),
        ownLink_(opened.ownLink),
        readable_(readable),
        lockWait_(lockWait) {
    std::string dir;
    SplitName(name_, dir, base_);
  }
  ~FdAppendFile() override {
    ::close(fd_);
    ::close(folder_);
  }

  bool Lock() override {
    locked_ = LockWithin(fd_, lockWait_);
    return locked_;
  }

  // The name looked up again in the same folder (through the user's own
  // link when it was reached by one) and compared by device and inode.
  bool StillUnderName() override {
    struct stat held {};
    struct stat named {};
    if (::fstat(fd_, &held) != 0) return false;
    if (::fstatat(folder_, base_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISLNK(named.st_mode) &&
        (!ownLink_ || !Trusted(named.st_uid) || ::fstatat(folder_, base_.c_str(), &named, 0) != 0))
      return false;
    return named.st_dev == held.st_dev && named.st_ino == held.st_ino;
  }

  void RemoveIfMadeEmpty() override {
    struct stat st {};
    if (!made_ || !locked_ || ::fstat(fd_, &st) != 0 || st.st_size != 0 || !StillUnderName())
      return;
    ::unlinkat(folder_, base_.c_str(), 0);
    made_ = false;
  }

  // Who may read a file, or change it: its owner and root, its group's
  // members when the group has the permission, everyone when others have it.
  bool ReachesNoFurther(AppendFile& other) override {
    auto* o = dynamic_cast<FdAppendFile*>(&other);
    struct stat a {};
    struct stat b {};
    if (o == nullptr || ::fstat(fd_, &a) != 0 || ::fstat(o->fd_, &b) != 0) return false;
    for (const auto& [group, others] : {std::pair{S_IRGRP, S_IROTH}, std::pair{S_IWGRP, S_IWOTH}}) {
      if ((b.st_mode & others) != 0) continue;
      if ((a.st_mode & others) != 0) return false;
      const bool groupMay = (b.st_mode & group) != 0;
      if ((a.st_mode & group) != 0 && !(groupMay && a.st_gid == b.st_gid)) return false;
      if (a.st_uid != b.st_uid && a.st_uid != 0 && !(groupMay && MemberOf(a.st_uid, b.st_gid)))
        return false;
    }
    return true;
  }

  uint64_t Size() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) Fail(name_, "cannot be written", errno);
    return static_cast<uint64_t>(st.st_size);
  }

  size_t ReadAt(char* buf, size_t n, uint64_t offset, int& err) override {
    if (!readable_) {
      err = EACCES;  // what opening it to read was refused with
      return 0;
    }
    return ReadFdAt(fd_, buf, n, offset, err);
  }

  void Write(std::string_view bytes) override {
    ssize_t n;
    do {
      n = ::write(fd_, bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    int err = 0;
    if (n < 0)
      err = errno;
    else if (static_cast<size_t>(n) != bytes.size())
      err = ENOSPC;
    else if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
      err = errno;
    if (err != 0) Fail(name_, "cannot be written", err);
  }

  bool Truncate(uint64_t size) override {
    return ::ftruncate(fd_, static_cast<off_t>(size)) == 0 &&
           (::fsync(fd_) == 0 || errno == EINVAL || errno == EROFS);
  }

 private:
  std::string name_;
  std::string base_;
  int folder_;
  int fd_;
  bool made_;
  bool ownLink_;
  bool locked_ = false;
  bool readable_;
  std::chrono::milliseconds lockWait_;
};

}  // namespace

std::unique_ptr<AppendFile> PosixEnv::OpenAppend(const std::string& name) {
  // Read as well, for the save to look at the file's last line; a file we
  // may only write is appended to without that look.
  Folder folder;
  Opened opened;
  bool readable = true;
  try {
    opened = OpenRegular(name, Use::kAppend, O_RDWR | O_APPEND, "cannot be opened", &folder);
  } catch (const RuntimeError& e) {
    if (e.number() != errnum::kPermissionDenied) throw;
    Folder again;
    opened = OpenRegular(name, Use::kAppend, O_WRONLY | O_APPEND, "cannot be opened", &again);
    std::swap(folder.fd, again.fd);
    readable = false;
  }
  const int folderFd = folder.fd;
  folder.fd = -1;
  return std::make_unique<FdAppendFile>(name, folderFd, opened, readable, lockWait);
}

std::unique_ptr<Env::SignalHold> PosixEnv::HoldEndingSignals() {
  struct Held : SignalHold {
    EndingSignalsHeld held;
  };
  return std::make_unique<Held>();
}

std::unique_ptr<ByteSink> PosixEnv::OpenPrinter() {
  // Print commands left running by an earlier job, reaped once they are
  // done, without waiting.
  std::erase_if(*leftRunning_, [](pid_t pid) {
    const pid_t r = ::waitpid(pid, nullptr, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
  });
  const char* setting = std::getenv("EST1040_PRINTER");
  return std::make_unique<PrinterSink>(setting ? setting : "", printWait, printJobBound,
                                       leftRunning_, whileWaiting_);
}

DateTime PosixEnv::Now() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return DateTime{Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}, tm.tm_hour, tm.tm_min,
                  tm.tm_sec};
}

long PosixEnv::ProcessId() { return static_cast<long>(::getpid()); }

// The process number alone repeats across containers (each has its own
// process 1, 2, ...) and machines: 32 random bits, drawn once, tell copies
// apart there.
std::string PosixEnv::CopyId() {
  if (copyId_.empty()) {
    const uint32_t random = std::random_device{}();
    char hex[8];
    const auto end = std::to_chars(hex, hex + sizeof hex, random, 16).ptr;
    copyId_ = std::to_string(ProcessId()) + "." +
              std::string(static_cast<size_t>(hex + sizeof hex - end), '0') + std::string(hex, end);
  }
  return copyId_;
}

void PosixEnv::Notice(std::string_view line) {
  if (!told_.emplace(line).second) return;
  if (holdNotices) {
    held_.emplace_back(line);
    return;
  }
  Err().Write(std::string(line) + "\n");
}

void PosixEnv::ReleaseNotices() {
  holdNotices = false;
  for (const std::string& line : held_) Err().Write(line + "\n");
  held_.clear();
}

// The affinity mask first: a process pinned with taskset, or confined by
// its cgroup, has fewer cores than the machine.
unsigned PosixEnv::Cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return static_cast<unsigned>(CPU_COUNT(&set));
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

std::optional<std::string> PosixEnv::Variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::unique_ptr<InputStream> PosixEnv::OpenInput(const std::string& name, int& err,
                                                 FileOrigin* origin) {
  err = 0;
  if (origin) origin->plantedBy.clear();
  if (name == "-") {
    struct stat st {};
    if (::fstat(0, &st) == 0 && S_ISDIR(st.st_mode)) {
      err = EISDIR;
      return nullptr;
    }
    return std::make_unique<FdInput>(0, false);
  }
  std::string dir;
  std::string base;
  SplitName(name, dir, base);
  Folder folder;
  folder.fd = WalkToFolder(name, AT_FDCWD, dir, 0);
  if (folder.fd < 0 || ::fstat(folder.fd, &folder.st) != 0) {
    err = errno;
    return nullptr;
  }
  folder.Classify();
  Opened o;
  if (OpenInFolder(name, folder, base, Use::kInput, O_RDONLY, o) < 0) {
    err = errno;
    return nullptr;
  }
  if (S_ISDIR(o.st.st_mode)) {
    ::close(o.fd);
    err = EISDIR;
    return nullptr;
  }
  if (origin) origin->plantedBy = PlantedBy(o, folder);
  return std::make_unique<FdInput>(o.fd, true);
}

OutputStream& PosixEnv::Out() {
  static FdOutput out(1);
  return out;
}

bool PosixEnv::OutIsTerminal() { return ::isatty(1) == 1; }
bool PosixEnv::InIsTerminal() { return ::isatty(0) == 1; }

OutputStream& PosixEnv::Err() {
  static FdOutput err(2);
  return err;
}

}  // namespace est
