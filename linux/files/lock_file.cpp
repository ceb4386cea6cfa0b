#include "files/lock_file.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "files/own_file.h"

namespace vantlume {

namespace {

// More than the lines QLockFile writes (pid, program, host, machine and
// boot ids); a larger file is read no further.
constexpr std::size_t kMostLockBytes = 4096;
// A lock file with no pid in it (its maker killed between making it and
// writing its lines) is left over at this age, when no process holds it:
// QLockFile holds its own from the moment it makes it.
constexpr auto kEmptyLockAge = std::chrono::seconds(1);
// How often a held lock is looked at again while there is patience left.
constexpr auto kLookAgain = std::chrono::milliseconds(50);

std::string Host() {
  char name[HOST_NAME_MAX + 1] = {};
  return ::gethostname(name, sizeof name - 1) == 0 ? name : "";
}

// The name of the program process `pid` runs, as QLockFile writes it: its
// executable's file name. Empty when it cannot be told.
std::string ProgramOf(long pid) {
  char target[PATH_MAX];
  const ssize_t size = ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), target, sizeof target);
  if (size <= 0 || static_cast<std::size_t>(size) == sizeof target) return {};
  std::string program(target, static_cast<std::size_t>(size));
  const std::string deleted = " (deleted)";
  if (program.size() > deleted.size() && program.compare(program.size() - deleted.size(), deleted.size(), deleted) == 0) {
    program.resize(program.size() - deleted.size());
  }
  return program.substr(program.rfind('/') + 1);
}

// Line `index` of `text`, counted from 0, without its break.
std::string Line(const std::string& text, int index) {
  std::size_t start = 0;
  for (int n = 0; n < index; ++n) {
    start = text.find('\n', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  const std::size_t end = text.find('\n', start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Whether the lock file `info` describes, holding `text`, was left by a
// process that no longer holds it: its pid gone on this host (or running
// another program now), or, with no pid in it, old.
bool LeftOver(const std::string& text, const struct stat& info) {
  const std::string pidLine = Line(text, 0);
  char* end = nullptr;
  const long pid = std::strtol(pidLine.c_str(), &end, 10);
  if (pidLine.empty() || *end != '\0' || pid <= 0) {
    const auto age = std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(info.st_mtime);
    return age > kEmptyLockAge;
  }
  const std::string host = Line(text, 2);
  if (!host.empty() && host != Host()) return false;
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return true;
  const std::string program = Line(text, 1);
  const std::string running = ProgramOf(pid);
  return !program.empty() && !running.empty() && running != program;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Both locks QLockFile takes on its file: flock, and a record lock for
// network file systems.
bool LockWhole(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  return ::fcntl(fd, F_SETLK, &whole) == 0;
}

}  // namespace

LockFile::LockFile(std::string path, std::chrono::milliseconds patience) : path_(std::move(path)) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // A left-over file removed is followed at once by another try; a few
  // rounds settle a race with another writer.
  for (int round = 0;; ++round) {
    bool again = false;
    state_ = TryOnce(again);
    if (state_ != State::Busy) return;
    if (again && round < 5) continue;
    if (std::chrono::steady_clock::now() + kLookAgain > deadline) return;
    std::this_thread::sleep_for(kLookAgain);
  }
}

LockFile::~LockFile() {
  if (fd_ < 0) return;
  struct stat held {};
  struct stat there {};
  if (::fstat(fd_, &held) == 0 && ::lstat(path_.c_str(), &there) == 0 && SameFile(held, there)) {
    ::unlink(path_.c_str());
  }
  ::close(fd_);
}

LockFile::State LockFile::TryOnce(bool& again) {
  const int made = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (made >= 0) {
    const std::string text = std::to_string(::getpid()) + "\n" + ProgramOf(::getpid()) + "\n" + Host() + "\n";
    int error = LockWhole(made) ? 0 : errno;
    for (std::size_t written = 0; error == 0 && written < text.size();) {
      const ssize_t n = ::write(made, text.data() + written, text.size() - written);
      if (n < 0 && errno != EINTR) error = errno;
      if (n == 0) error = ENOSPC;
      if (n > 0) written += static_cast<std::size_t>(n);
    }
    if (error != 0) {
      ::unlink(path_.c_str());
      ::close(made);
      reason_ = std::strerror(error);
      return State::Failed;
    }
    fd_ = made;
    return State::Held;
  }
  if (errno != EEXIST) {
    reason_ = std::strerror(errno);
    return State::Failed;
  }
  // Looked at before it is opened: only a regular file is.
  struct stat there {};
  if (::lstat(path_.c_str(), &there) != 0) {
    again = errno == ENOENT;
    if (!again) reason_ = std::strerror(errno);
    return again ? State::Busy : State::Failed;
  }
  if (!S_ISREG(there.st_mode)) {
    reason_ = "not a regular file";
    return State::Unusable;
  }
  const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  struct stat opened {};
  if (fd < 0 || ::fstat(fd, &opened) != 0 || !SameFile(opened, there)) {
    // Gone or put back since: another try. One that cannot be read (another
    // user's) cannot be judged, and counts as held.
    again = fd >= 0 || errno == ENOENT || errno == ELOOP;
    if (fd >= 0) ::close(fd);
    return State::Busy;
  }
  std::string text;
  int error = 0;
  const bool read = ReadAt(fd, 0, kMostLockBytes, text, error);
  // Removed only while this process holds it, so that no live holder's is.
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  const bool leftOver = read && LeftOver(text, opened) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                        ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type == F_UNLCK &&
                        ::lstat(path_.c_str(), &there) == 0 && SameFile(opened, there);
  if (leftOver) again = ::unlink(path_.c_str()) == 0;
  ::close(fd);
  return State::Busy;
}

}  // namespace vantlume
