#pragma once
// What the watcher does with what the desktop tells it: once the session has
// been idle for the set time it starts the saver, unless one runs already;
// while its saver runs it starts no other; when that saver ends it waits for
// the next idle stretch. The desktop says "idle" once per stretch, after
// input has ended the last one, so a saver that ends at once is not started
// again and again.

namespace vantlume {

// The watcher's hands.
class SaverLauncher {
 public:
  virtual ~SaverLauncher() = default;
  // A saver of this session that the watcher did not start: by hand, by
  // another idle manager, or a screen-saver host's module.
  virtual bool OtherSaverRunning() = 0;
  // Starts the full-screen saver as a child; false when it could not, the
  // reason said on stderr.
  virtual bool StartSaver() = 0;
};

class IdleWatch {
 public:
  explicit IdleWatch(SaverLauncher& launcher) : launcher_(launcher) {}

  // The session has had no input for the set time.
  void SessionIdle();
  // The saver the watcher started has ended.
  void SaverEnded();

  bool SaverRunning() const { return saverRunning_; }

 private:
  SaverLauncher& launcher_;
  bool saverRunning_ = false;
};

}  // namespace vantlume
