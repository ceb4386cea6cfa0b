#pragma once
// A lock file as Qt's QLockFile makes one (QSettings takes "<file>.lock"
// so): made new with O_EXCL, holding the maker's pid, program name and host
// name on lines, held with flock and a POSIX record lock while it stands,
// removed when let go. Another program's QLockFile and this one exclude
// each other. Taken without ever waiting on what stands at its place: a
// lock file there is opened without blocking and without following a
// link, read within a bound, and judged left over (its pid gone on this
// host, or old and empty) only when no process holds it; a pipe, a device,
// a folder or a link there is never opened for reading, nor removed.

#include <chrono>
#include <string>

namespace vantlume {

class LockFile {
 public:
  enum class State {
    Held,
    Busy,      // another process holds it
    Unusable,  // something other than a regular file stands at its place
    Failed,    // it cannot be made: Reason() says why
  };

  // Takes the lock at `path` when no other process holds it, or lets it go
  // within `patience`; never waits longer. A lock file that a process which
  // ended left is taken over.
  LockFile(std::string path, std::chrono::milliseconds patience);
  ~LockFile();
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  State Taken() const { return state_; }
  bool Held() const { return state_ == State::Held; }
  // The system's reason, or "not a regular file", when Unusable or Failed.
  const std::string& Reason() const { return reason_; }
  const std::string& Path() const { return path_; }

 private:
  // One try: made, found held, or found left over and removed (then true
  // in `again`).
  State TryOnce(bool& again);

  std::string path_;
  State state_ = State::Failed;
  std::string reason_;
  int fd_ = -1;
};

}  // namespace vantlume
