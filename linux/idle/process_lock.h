#pragma once
// One watcher per session, and a mark of a running saver: each holds a lock
// on a file of its own in a folder of this user's, named after the session.
// The kernel lets a lock go with its process, however that ends, and tells
// who holds one.
//
// These are POSIX record locks: a process loses its lock on a file when it
// closes any descriptor of that file, so a process never asks LockHolder
// about a lock it holds itself.

#include <optional>
#include <string>
#include <sys/types.h>

namespace vantlume {

// What names the session: the Wayland socket, or else the X display.
struct SessionNames {
  std::string WaylandDisplay;  // $WAYLAND_DISPLAY
  std::string Display;         // $DISPLAY
  std::string RuntimeDir;      // $XDG_RUNTIME_DIR
};
SessionNames SessionNamesFromEnvironment();

// The session's name as part of a file name: "wayland-0", or ":0" for the
// X display ":0.0"; a socket outside the runtime folder by its whole path,
// its slashes made "_".
std::string SessionKey(const SessionNames& names);

// The folder of the locks, made when missing: $XDG_RUNTIME_DIR/vantlume, or
// /tmp/vantlume-UID without a runtime folder. A folder that is not this
// user's own is refused. Empty on failure, with the reason in `error`.
std::string LockFolder(const SessionNames& names, std::string& error);

// The lock files of the session in `folder`.
std::string WatcherLockPath(const std::string& folder, const std::string& key);
std::string SaverLockPath(const std::string& folder, const std::string& key);

// A lock held by this process; let go when the object goes.
class ProcessLock {
 public:
  ProcessLock() = default;
  // Owns `fd`, a descriptor whose file this process has locked.
  explicit ProcessLock(int fd) : fd_(fd) {}
  ProcessLock(ProcessLock&& other) noexcept;
  ProcessLock& operator=(ProcessLock&& other) noexcept;
  ProcessLock(const ProcessLock&) = delete;
  ProcessLock& operator=(const ProcessLock&) = delete;
  ~ProcessLock();

  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

struct LockAttempt {
  ProcessLock Lock;  // held when taken
  pid_t Holder = 0;  // the process that holds it instead
  std::string Error;  // why the file could not be locked at all
};
LockAttempt TakeLock(const std::string& path);

// The process holding the lock on `path`, if one does.
std::optional<pid_t> LockHolder(const std::string& path);

// Asks the holder of the lock on `path` to end (SIGTERM) and waits up to
// `waitMs` for the lock to go.
struct EndedHolder {
  pid_t Pid = 0;       // 0: nobody held it
  bool Ended = false;  // the lock went within the wait
};
EndedHolder EndLockHolder(const std::string& path, int waitMs);

}  // namespace vantlume
