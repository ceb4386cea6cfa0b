#include "idle/process_lock.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "files/own_file.h"

namespace vantlume {

namespace {

std::string EnvironmentText(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string FileNamePart(std::string text) {
  for (char& c : text) {
    if (c == '/') c = '_';
  }
  return text;
}

// A folder that is a real folder (not a link to one), this user's, and
// closed to others.
bool OwnFolder(const std::string& path, std::string& error) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 077) != 0) {
    error = path + " is not a folder of this user's alone";
    return false;
  }
  return true;
}

struct flock WholeFile(short type) {
  struct flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return lock;
}

}  // namespace

SessionNames SessionNamesFromEnvironment() {
  return {EnvironmentText("WAYLAND_DISPLAY"), EnvironmentText("DISPLAY"),
          EnvironmentText("XDG_RUNTIME_DIR")};
}

std::string SessionKey(const SessionNames& names) {
  if (!names.WaylandDisplay.empty()) {
    std::string socket = names.WaylandDisplay;
    // A path in the runtime folder names the same socket as its bare name.
    if (!names.RuntimeDir.empty()) {
      std::string folder = names.RuntimeDir;
      while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
      if (socket.size() > folder.size() + 1 && socket.compare(0, folder.size(), folder) == 0 &&
          socket[folder.size()] == '/' && socket.find('/', folder.size() + 1) == std::string::npos) {
        socket.erase(0, folder.size() + 1);
      }
    }
    return FileNamePart(socket);
  }
  if (!names.Display.empty()) {
    std::string display = names.Display;
    // ":0" and ":0.0" are one server; the screen number does not matter.
    const std::size_t colon = display.rfind(':');
    const std::size_t dot = display.find('.', colon == std::string::npos ? 0 : colon);
    if (colon != std::string::npos && dot != std::string::npos) display.erase(dot);
    return FileNamePart(display);
  }
  return "no-display";
}

std::string LockFolder(const SessionNames& names, std::string& error) {
  std::string folder;
  if (!names.RuntimeDir.empty()) {
    folder = names.RuntimeDir + "/vantlume";
  } else {
    folder = "/tmp/vantlume-" + std::to_string(::getuid());
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = folder + ": " + std::strerror(errno);
    return {};
  }
  if (!OwnFolder(folder, error)) return {};
  return folder;
}

std::string WatcherLockPath(const std::string& folder, const std::string& key) {
  return folder + "/watcher." + key + ".lock";
}

std::string SaverLockPath(const std::string& folder, const std::string& key) {
  return folder + "/saver." + key + ".lock";
}

ProcessLock::ProcessLock(ProcessLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

ProcessLock& ProcessLock::operator=(ProcessLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

ProcessLock::~ProcessLock() {
  if (fd_ >= 0) ::close(fd_);
}

LockAttempt TakeLock(const std::string& path) {
  LockAttempt attempt;
  const int fd = OpenOwnFile(path, O_RDWR | O_CREAT, attempt.Error);
  if (fd < 0) return attempt;
  // The holder may let go between the two calls; a second round settles it.
  for (int round = 0; round < 2; ++round) {
    struct flock lock = WholeFile(F_WRLCK);
    if (::fcntl(fd, F_SETLK, &lock) == 0) {
      attempt.Lock = ProcessLock(fd);
      return attempt;
    }
    if (errno != EAGAIN && errno != EACCES) break;
    struct flock probe = WholeFile(F_WRLCK);
    if (::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) {
      attempt.Holder = probe.l_pid;
      ::close(fd);
      return attempt;
    }
  }
  attempt.Error = path + ": " + std::strerror(errno);
  ::close(fd);
  return attempt;
}

std::optional<pid_t> LockHolder(const std::string& path) {
  std::string error;
  const int fd = OpenOwnFile(path, O_RDWR, error);
  if (fd < 0) return std::nullopt;
  struct flock probe = WholeFile(F_WRLCK);
  std::optional<pid_t> holder;
  if (::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) holder = probe.l_pid;
  ::close(fd);
  return holder;
}

EndedHolder EndLockHolder(const std::string& path, int waitMs) {
  EndedHolder result;
  const std::optional<pid_t> holder = LockHolder(path);
  if (!holder) return result;
  result.Pid = *holder;
  ::kill(*holder, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (LockHolder(path) != holder) {
      result.Ended = true;
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return result;
}

}  // namespace vantlume
